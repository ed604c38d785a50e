#pragma once

#include "store/JournalEntry.h"
#include "store/Json.h"

#include <QDateTime>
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
    QString userName;
    QString action;
    QString table;
    QString key;
    QString summary;
    QString record; // JSON text, empty when none
};

// Empty fields filter nothing. search: a text found in the user name, the summary
// or the record, ignoring the case of ASCII letters.
struct JournalFilter {
    QString action;
    QString userName;
    QString day; // yyyy-MM-dd
    QString search;
};

namespace journal {

// At least two years are kept; older entries are pruned when the store opens.
inline constexpr int kKeptDays = 2 * 366;

// The tables whose deletions the store journals by itself.
bool journalsDeletionsOf(std::string_view table);

// Newest first, at most limit rows with keys below beforeId (0: from the newest).
std::vector<JournalRow> read(Store& store, const JournalFilter& filter, int limit, qint64 beforeId = 0);
// How many entries match, counting no further than upTo: a count of a long
// journal would cost more than the page shown.
int64_t count(Store& store, const JournalFilter& filter, int64_t upTo = INT64_MAX);
std::optional<JournalRow> entry(Store& store, qint64 id);
// The names that appear in the journal, in alphabetical order.
QStringList userNames(Store& store);
// Removes the entries older than kKeptDays before now; gives how many.
int prune(Store& store, const QDateTime& now);

} // namespace journal
} // namespace korivano
