#pragma once

#include "store/Backend.h"
#include "store/Sqlite.h"

#include <map>
#include <string>
#include <vector>

namespace korivano {

// The local database: one SQLite file, each table's key in its own column and
// the record as JSON text, with copies of the lookup fields in columns beside
// it (store/Lookups.h).
class SqliteBackend final : public StoreBackend {
public:
    // Opens (creating when missing) and upgrades the database at path. A
    // database written by a later version is left untouched and refused.
    explicit SqliteBackend(const QString& path);
    ~SqliteBackend() override;

    int schemaVersion() override;
    QString filePath() const override;
    SqliteDb* sqlite() override { return &m_db; }

    void begin(int depth) override;
    void commit(int depth, const QSet<QString>& touched, const std::set<std::string, std::less<>>& rewritten,
                const WriteId& id) override;
    void rollback(int depth) override;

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
    bool ordersByTextStart(std::string_view table, std::string_view field) const override;
    bool remove(std::string_view table, const StoreKey& key) override;
    void clear(std::string_view table) override;
    int64_t insertJournal(const JournalLine& line) override;
    void putJournalRun(int64_t entryId, int64_t count, const std::string& lastAt) override;
    void deferIndexes(std::string_view table) override;

private:
    SqliteStatement& cached(const std::string& sql);
    void rebuildIndexes();
    void readRows(SqliteStatement& st, const RowReader& row);

    SqliteDb m_db;
    std::map<std::string, int64_t, std::less<>> m_nextKeys; // valid inside the current group only
    std::map<std::string, SqliteStatement, std::less<>> m_statements;
    // Indexes deferred for the rest of the current group: name and creating SQL, by table.
    std::map<std::string, std::vector<std::pair<std::string, std::string>>, std::less<>> m_suspendedIndexes;
};

} // namespace korivano
