#pragma once

#include "store/Backend.h"
#include "store/JournalEntry.h"
#include "store/Json.h"
#include "store/Sqlite.h"
#include "store/WriteGroup.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korivano {

class Clock;

// The database "KorivanoDB": twelve tables of JSON records, by default in one
// local SQLite file (store/sqlite), or on a PostgreSQL server that several
// counters share (store/pg). The rules common to both live here; what differs
// is the backend's (store/Backend.h).
//
// Every table keeps its key in its own column and the record as JSON. Writes outside a group
// commit on their own; a group (transaction()) commits all of its writes or none.
// After each commit, changed() names the tables the commit touched.
//
// Failures throw StoreError.
class Store : public QObject {
    Q_OBJECT
public:
    // Opens (creating when missing) and upgrades the database at path. A database
    // written by a later version is left untouched and refused with a French message.
    explicit Store(const QString& path, QObject* parent = nullptr);
    // A store over an opened backend (a shared server's, say).
    explicit Store(std::unique_ptr<StoreBackend> backend, QObject* parent = nullptr);
    ~Store() override;

    static QString defaultPath(); // "KorivanoDB.sqlite" in the user's data folder
    int schemaVersion();

    // Adds a record and returns its key. Auto-numbered tables ignore no key: a
    // record that carries an "id" keeps it (restore) and later keys continue above it.
    Json add(std::string_view table, Record record);
    std::vector<Json> addMany(std::string_view table, std::vector<Record> records);
    // add() for a record already written as the store writes it: text is the
    // compact JSON of an object without an "id" member. The key is put first.
    Json addText(std::string_view table, std::string text);
    // addText() for many records, keyed in their order (in place), all or none. A run of
    // them goes into one statement, which spares the work each statement costs
    // on its own (the key counter's upkeep above all): an import stores
    // thousands at once.
    void addTexts(std::string_view table, std::vector<std::string>& texts);
    // Inserts or replaces the whole record under record["id"].
    void put(std::string_view table, Record record);
    // put() for a record already written as the store writes it: text is the
    // compact JSON of an object whose "id" member is key.
    void putText(std::string_view table, const Json& key, const std::string& text);
    // Sets the given fields of the record with this key, leaving the others. False when there is no such
    // record.
    bool update(std::string_view table, const Json& key, const Record& fields);

    std::optional<Record> get(std::string_view table, const Json& key);
    std::vector<Record> all(std::string_view table);
    int64_t count(std::string_view table);
    // Records whose field equals value, in key order.
    std::vector<Record> where(std::string_view table, std::string_view field, const Json& value);
    // The whole table ordered by a field, comparing character codes; equal values keep key order.
    std::vector<Record> orderedBy(std::string_view table, std::string_view field, bool descending = false);
    // The account whose user name matches, ignoring case.
    std::optional<Record> findUsername(const QString& username);

    bool remove(std::string_view table, const Json& key);
    int removeMany(std::string_view table, const std::vector<Json>& keys);
    void clear(std::string_view table);

    // Runs body as one atomic group: all its writes are stored, or none when it throws.
    // Each outermost group runs under an identity of its own (store/WriteGroup.h).
    void transaction(const std::function<void()>& body);
    // The same under an identity the caller keeps until the group is stored (a
    // sale's, kept by its basket across a retry). A commit whose answer was lost
    // throws CommitInDoubt; the next run under that identity first asks the
    // database whether it was stored, and throws AlreadyStored without running
    // body if it was.
    void transaction(const std::function<void()>& body, const WriteId& id);
    // Inside a group: drops the indexes of table and builds them again, each in
    // one sorted pass, just before the group commits. For a group that
    // rewrites a whole table (a restore): keeping an index up to date row by
    // row costs about as much as writing the rows.
    void deferIndexes(std::string_view table);

    // Takes a document number (an invoice's) for this counter: false when
    // another counter sharing the database already has it.
    bool claimNumber(const QString& number) { return m_backend->claimNumber(number.toStdString()); }

    // The journal of operations (store/Journal.h). While a user is set, every
    // remove() from a journaled table and every change of the settings records
    // itself in the same group; clock stamps the entries (none: the system's).
    void setJournalUser(std::optional<JournalUser> user, const Clock* clock = nullptr);
    const std::optional<JournalUser>& journalUser() const { return m_journalUser; }
    // Writes one entry, in the caller's group when there is one, and gives its
    // key. as: who it names when it is not the journal user (a failed login).
    qint64 journal(const JournalEntry& entry, const std::optional<JournalUser>& as = std::nullopt);
    // Records that the entry under entryId has now happened count times, the
    // last one now (a run of failed logins kept as one entry).
    void journalRepeated(qint64 entryId, int64_t count);
    // Runs body without the entries the store writes by itself: for a change
    // that records itself in one entry (a restore, a reset).
    void withoutAutomaticJournal(const std::function<void()>& body);

    // The database underneath, for the store layer's named queries
    // (store/queries): one of them is set.
    SqliteDb* sqlite() { return m_backend->sqlite(); }
    PgConnection* pg() { return m_backend->pg(); }
    // The SQLite connection; throws on another database.
    SqliteDb& db();
    // How many committed groups changed the table otherwise than by adding
    // records (a replacement, an update, a deletion, a clearing): a figure kept
    // up to date from the new records alone reads the table whole again when
    // this moves. Writes made through db() are not counted.
    quint64 rewrites(std::string_view table) const;
    // The database file, for a second, read-only connection; empty when the
    // database lives in memory or on a server.
    QString filePath() const;
    // True inside transaction(): writes made so far are not yet visible to
    // another connection.
    bool inGroup() const { return m_depth > 0; }

Q_SIGNALS:
    // After a commit of this store or, on a shared database, of another counter.
    void changed(const QSet<QString>& tables);
    // A shared database's server was lost (false) or is back (true).
    void connectionChanged(bool connected);
    // A shared database's server takes more than a moment to answer (true), or
    // answered (false). Emitted while the statement waits, the event loop held:
    // a receiver shows the wait at once (a wait cursor, a text repainted), and
    // must not touch the store.
    void waiting(bool waiting);

private:
    void attach();
    void runGroup(const std::function<void()>& body, const WriteId* id);
    void begin(const WriteId* id = nullptr);
    void commit();
    void rollback();
    void touched(std::string_view table);
    void rewritten(std::string_view table) { m_rewritten.insert(std::string(table)); }
    void requireTable(std::string_view table) const;
    bool journaling() const { return m_journalUser.has_value() && m_journalPaused == 0; }
    // The record under key as stored, or nothing.
    std::optional<std::string> storedText(std::string_view table, const Json& key);
    void journalSettingsChange(std::string_view table, const std::optional<std::string>& before,
                               const std::string& after);
    // Gives text, a record without a key, the next key of table, first.
    int64_t keyText(std::string_view table, std::string& text);
    void insertOrReplace(std::string_view table, const Json& key, const std::string& data, bool replace);
    std::vector<Record> readRecords(const std::function<void(const RowReader&)>& read);
    template <typename F> auto write(std::string_view table, F&& body);

    std::unique_ptr<StoreBackend> m_backend;
    int m_depth = 0;
    WriteId m_groupId;           // of the outermost group under way
    std::set<WriteId> m_inDoubt; // groups whose commit was sent and never answered
    QSet<QString> m_touched;
    std::set<std::string, std::less<>> m_rewritten; // in the current group
    std::map<std::string, quint64, std::less<>> m_rewrites;
    bool m_inCallerGroup = false; // a write runs inside a group its caller opened
    std::optional<JournalUser> m_journalUser;
    const Clock* m_journalClock = nullptr;
    int m_journalPaused = 0;
};

// Thrown messages that the user sees.
namespace storeMessages {
inline const QString laterVersion = QStringLiteral(
    "Ces données ont été enregistrées par une version plus récente de KORIVANO. Installez cette version plus "
    "récente pour les ouvrir. Vos données n’ont pas été modifiées.");
inline const QString cannotOpen =
    QStringLiteral("Impossible d’ouvrir la base de données locale. Redémarrez l’application.");
} // namespace storeMessages

} // namespace korivano
