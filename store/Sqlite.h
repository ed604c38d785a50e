#pragma once

#include <sqlite3.h>

#include <QString>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace korivano {

// A failure of the local store. what() is technical (for the diagnostic log);
// userMessage(), when set, is the French text the user must see.
class StoreError : public std::runtime_error {
public:
    explicit StoreError(const std::string& what, QString userMessage = {})
        : std::runtime_error(what)
        , m_userMessage(std::move(userMessage)) {}
    const QString& userMessage() const { return m_userMessage; }
    // True when a shared database's link was lost: nothing of the write was kept.
    virtual bool isConnectionLost() const { return false; }
    // True when a shared database refused to wait longer for a record another
    // counter holds in a group of its own: nothing of the write was kept.
    virtual bool isLockRefused() const { return false; }

private:
    QString m_userMessage;
};

class SqliteStatement;

// The one RAII wrapper around a SQLite connection.
class SqliteDb {
public:
    SqliteDb() = default;
    explicit SqliteDb(const QString& path, bool readOnly = false);
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;
    SqliteDb(SqliteDb&& other) noexcept;
    SqliteDb& operator=(SqliteDb&& other) noexcept;

    sqlite3* handle() const { return m_db; }
    void exec(std::string_view sql);
    SqliteStatement prepare(std::string_view sql);
    int64_t scalarInt(std::string_view sql);
    int64_t lastInsertRowId() const { return sqlite3_last_insert_rowid(m_db); }
    int changes() const { return sqlite3_changes(m_db); }
    [[noreturn]] void fail(std::string_view context) const;

private:
    sqlite3* m_db = nullptr;
};

// A prepared statement; bind indexes start at 1, column indexes at 0.
class SqliteStatement {
public:
    SqliteStatement(SqliteDb& db, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    SqliteStatement(SqliteStatement&& other) noexcept;

    SqliteStatement& bind(int index, int64_t value);
    SqliteStatement& bind(int index, double value);
    SqliteStatement& bind(int index, std::string_view text);
    // bind() without SQLite's own copy: text must stay as it is until the statement is reset.
    SqliteStatement& bindStatic(int index, std::string_view text);
    SqliteStatement& bindNull(int index);
    // true while a row is available.
    bool step();
    void reset();
    void run() {
        step();
        reset();
    }

    bool isNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }
    int64_t columnInt(int column) const { return sqlite3_column_int64(m_stmt, column); }
    double columnDouble(int column) const { return sqlite3_column_double(m_stmt, column); }
    std::string_view columnText(int column) const;
    int columnType(int column) const { return sqlite3_column_type(m_stmt, column); }

private:
    SqliteDb* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

} // namespace korivano
