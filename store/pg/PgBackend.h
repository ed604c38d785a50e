#pragma once

#include "store/Backend.h"
#include "store/pg/PgConnection.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <map>
#include <memory>

namespace korivano {

class Store;

// The shared database of a shop with several counters, on a PostgreSQL server.
//
// The same tables as the local file: each record's text as the store wrote it
// (its members' order and bytes kept, as the local file keeps them) and, beside
// it, the same record as jsonb, which the lookups, the figures and their
// indexes read. Keys come from one sequence per table. Every group is one transaction; a record
// read inside a group stays locked (SELECT … FOR UPDATE) until it ends, so two
// counters that check a stock or a PC and then change it do so one after the
// other. A commit announces its tables on the channel "korivano"; every other
// connection hears it and reports them through onOtherChanges. A lost link is
// reported through onConnection and mended by itself every few seconds, in the
// background: the event loop never waits for a server that does not answer, and
// meanwhile every statement fails at once with the connection-lost error.
class PgBackend final : public QObject, public StoreBackend {
    Q_OBJECT
public:
    // Connects and brings the database to the current version (creating the
    // tables on an empty one); throws StoreError with a French message.
    explicit PgBackend(const PgTarget& target);
    ~PgBackend() override;

    int schemaVersion() override;
    PgConnection* pg() override { return &m_conn; }

    void begin(int depth) override;
    void commit(int depth, const QSet<QString>& touched, const std::set<std::string, std::less<>>& rewritten,
                const WriteId& id) override;
    void rollback(int depth) override;
    bool committed(const WriteId& id) override;
    bool retryable(const std::exception& e) const override;

    int64_t nextKey(std::string_view table) override;
    void insert(std::string_view table, const StoreKey& key, const std::string& data, bool replace) override;
    void insertMany(std::string_view table, std::span<const int64_t> keys,
                    std::span<const std::string> texts) override;
    void replace(std::string_view table, const StoreKey& key, const std::string& data) override;
    bool read(std::string_view table, const StoreKey& key, const RowReader& row) override;
    void readAll(std::string_view table, const RowReader& row) override;
    int64_t count(std::string_view table) override;
    void readWhere(std::string_view table, std::string_view field, const Json& value,
                   const RowReader& row) override;
    void readOrdered(std::string_view table, std::string_view field, bool descending,
                     const RowReader& row) override;
    bool remove(std::string_view table, const StoreKey& key) override;
    void clear(std::string_view table) override;
    int64_t insertJournal(const JournalLine& line) override;
    void putJournalRun(int64_t entryId, int64_t count, const std::string& lastAt) override;
    bool claimNumber(const std::string& number) override;

    // How long after a failed attempt a lost link is tried again.
    static constexpr int kReconnectMs = 2000;

private:
    // Runs one statement, reporting a lost link; refuses at once while it is lost.
    PgResult run(const std::string& sql, const PgParams& params = {});
    // Moves the table's sequence above the keys this group wrote itself.
    void raiseSequence(std::string_view table);
    void lost();
    // One reconnection attempt, driven by the event loop.
    void startAttempt();
    void stepAttempt();
    void followAttempt(PgConnection::Step step);
    void attemptFailed();
    void stopWatchingAttempt();
    void reconnected();
    void watchSocket();
    void readNotifications();
    void deliver();

    PgConnection m_conn;
    int m_depth = 0;
    bool m_connected = true;
    // Explicit keys written in this group: each sequence moves above them at commit.
    std::map<std::string, int64_t, std::less<>> m_highestKeys;
    std::map<std::string, int64_t, std::less<>> m_issued; // the last key each sequence gave
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_reconnect;
    // The socket of an attempt, watched for what libpq waits for, and its time limit.
    QSocketNotifier m_attemptRead{QSocketNotifier::Read};
    QSocketNotifier m_attemptWrite{QSocketNotifier::Write};
    QTimer m_attemptDeadline;
    QTimer m_listen; // catches what libpq read off the socket during a statement
    // What others changed, kept while a group of this connection is open.
    QSet<QString> m_pendingTables;
    QSet<QString> m_pendingRewritten;
};

// Opens the shared database as a store (see PgBackend).
std::unique_ptr<Store> openSharedStore(const PgTarget& target);

} // namespace korivano
