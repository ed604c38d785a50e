#pragma once

#include "store/Json.h"
#include "store/WriteGroup.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace korivano {

class SqliteDb;
class PgConnection;

// A record's key as the database holds it: a whole number, or the text of the
// tables keyed by text. The store checks a key before a backend sees it.
using StoreKey = std::variant<int64_t, std::string_view>;

// Gives one stored record's text at a time, valid during the call only.
using RowReader = std::function<void(std::string_view data)>;

// One line of the journal of operations, as stored.
struct JournalLine {
    std::string at;
    std::string day;
    std::optional<int64_t> userId;
    std::string userName;
    std::string_view action;
    std::optional<std::string> table;
    std::optional<std::string> key;
    std::string summary;
    std::optional<std::string> record;
};

// What a database must do for the store (store/Store.h), which keeps the rules
// common to every database: keys checked, groups nested, the journal written,
// changes announced. One implementation per database: the local SQLite file
// (store/sqlite) and a shared PostgreSQL server (store/pg).
//
// Failures throw StoreError.
class StoreBackend {
public:
    virtual ~StoreBackend() = default;

    virtual int schemaVersion() = 0;
    // The local file, for a second read-only connection; empty otherwise.
    virtual QString filePath() const { return {}; }
    virtual SqliteDb* sqlite() { return nullptr; }
    virtual PgConnection* pg() { return nullptr; }

    // Groups. depth is the number of groups open before this call (begin) or
    // after it (commit, rollback): 0 is the outermost group.
    virtual void begin(int depth) = 0;
    // The outermost commit names the tables the group touched and those it
    // rewrote, for a database that tells other connections, and the group's
    // identity. A database shared over a network keeps the identity with the
    // group's writes, throws AlreadyStored when it holds it already, and
    // CommitInDoubt when the commit was sent but its answer lost.
    virtual void commit(int depth, const QSet<QString>& touched,
                        const std::set<std::string, std::less<>>& rewritten, const WriteId& id) = 0;
    virtual void rollback(int depth) = 0;
    // Whether the group of that identity was committed. A local file has no
    // lost answers: no group of it is ever in doubt.
    virtual bool committed(const WriteId& /*id*/) { return false; }
    // A failure after which the whole outermost group may run again (two
    // connections waiting on each other, say).
    virtual bool retryable(const std::exception&) const { return false; }

    // The next free key of an auto-numbered table.
    virtual int64_t nextKey(std::string_view table) = 0;
    virtual void insert(std::string_view table, const StoreKey& key, const std::string& data,
                        bool replace) = 0;
    // New records under the given keys, in their order, inside the caller's group.
    virtual void insertMany(std::string_view table, std::span<const int64_t> keys,
                            std::span<const std::string> texts) = 0;
    // Replaces the text of an existing record.
    virtual void replace(std::string_view table, const StoreKey& key, const std::string& data) = 0;
    // Reads the record under key; false when there is none. Inside a group, a
    // database shared by several connections keeps the record locked until
    // the group ends, so that what is read and then written stays consistent.
    virtual bool read(std::string_view table, const StoreKey& key, const RowReader& row) = 0;
    virtual void readAll(std::string_view table, const RowReader& row) = 0;
    virtual int64_t count(std::string_view table) = 0;
    // Records whose field equals value (null: missing or null), in key order.
    virtual void readWhere(std::string_view table, std::string_view field, const Json& value,
                           const RowReader& row) = 0;
    // Every record ordered by a field's value (missing first, then numbers,
    // then texts by character codes), equal values in key order.
    virtual void readOrdered(std::string_view table, std::string_view field, bool descending,
                             const RowReader& row) = 0;
    // True when readOrdered() compares long texts by their start only (the
    // store then puts those in order itself).
    virtual bool ordersByTextStart(std::string_view /*table*/, std::string_view /*field*/) const {
        return false;
    }
    virtual bool remove(std::string_view table, const StoreKey& key) = 0;
    virtual void clear(std::string_view table) = 0;
    // Gives the new entry's key.
    virtual int64_t insertJournal(const JournalLine& line) = 0;
    // How many times the entry under entryId happened, the last at lastAt (a
    // run of failed logins): the journal's own lines are never rewritten.
    virtual void putJournalRun(int64_t entryId, int64_t count, const std::string& lastAt) = 0;
    // Takes a number for this database's documents: false when another
    // connection took it first. A database with one connection has nothing to share.
    virtual bool claimNumber(const std::string& /*number*/) { return true; }
    // See Store::deferIndexes(); a database that needs no such help does nothing.
    virtual void deferIndexes(std::string_view /*table*/) {}

    // Changes made by other connections to the same database: tables, and
    // those of them rewritten. Called on the store's thread.
    std::function<void(const QSet<QString>& tables, const QSet<QString>& rewritten)> onOtherChanges;
    // The link to a database server was lost (false) or is back (true).
    std::function<void(bool connected)> onConnection;
    // A statement has waited more than a moment for a database server (true),
    // or its answer came (false). Called on the store's thread, while it waits.
    std::function<void(bool waiting)> onWaiting;
};

} // namespace korivano
