#pragma once

#include "store/JournalEntry.h"
#include "store/Json.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korivano {

class Store;

// The journal of operations: what was deleted, corrected, restored, reset,
// changed in the settings, who logged in and who closed the drawer. It belongs
// to this machine: no backup carries it, no restore or reset empties it, and the
// application offers no way to change or delete an entry.
//
// An entry is written in the same store group as the change it records: a
// deletion through Store::remove() writes its own (with the record as it was
// stored) whenever a journal user is set; the other changes call Store::journal().

// One stored entry, as the journal screen reads it.
struct JournalRow {
    qint64 id = 0;
    QString at;  // ISO-8601 UTC
    QString day; // local yyyy-MM-dd
    qint64 userId = 0;
    // The name recorded with the entry. Empty for a failed login under a name
    // that is no account's: what was typed there may well be a password, so
    // the older entries that kept it are read without it.
    QString userName;
    QString action;
    QString table;
    QString key;
    QString summary;
    QString record;    // JSON text, empty when none
    int64_t count = 1; // how many times it happened (a run of failed logins)
    QString lastAt;    // the last of them, when more than one
};

// Empty fields filter nothing. search: a text found in the user name (as
// recorded, or the account's current name), the summary or the record,
// ignoring the case of ASCII letters.
struct JournalFilter {
    QString action;
    qint64 userId = 0; // 0: every user; journal::kUnknownName: failed logins under no account's name
    QString day;       // yyyy-MM-dd
    QString search;
};

namespace journal {

inline constexpr qint64 kUnknownName = -1;

// How many entries are kept: the newest, counted by key. The keys grow with
// every entry whatever the clock says, so a clock set years ahead (or behind)
// never empties the journal; the count bounds the file. A busy counter writes
// a few hundred entries a day: this is years of them.
inline constexpr int64_t kKeptEntries = 200000;

// The tables whose deletions the store journals by itself.
bool journalsDeletionsOf(std::string_view table);

// Newest first, at most limit rows with keys below beforeId (0: from the newest).
std::vector<JournalRow> read(Store& store, const JournalFilter& filter, int limit, qint64 beforeId = 0);
// How many entries match, counting no further than upTo: a count of a long
// journal would cost more than the page shown.
int64_t count(Store& store, const JournalFilter& filter, int64_t upTo = INT64_MAX);
std::optional<JournalRow> entry(Store& store, qint64 id);

// An account as the journal's filter offers it.
struct Account {
    qint64 id = 0;
    QString name;
};
// Every account, once, under its current name (its full name, else its user
// name), then the accounts the journal names that no longer exist, under the
// last name recorded; in alphabetical order.
std::vector<Account> accounts(Store& store);
// The name the journal gives an account: its full name, else its user name.
QString accountName(const QString& fullName, const QString& username);

// Keeps the newest `keep` entries and removes the older ones; gives how many went.
int prune(Store& store, int64_t keep = kKeptEntries);

} // namespace journal
} // namespace korivano
