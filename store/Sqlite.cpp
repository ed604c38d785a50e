/*
 * Wraps a SQLite connection and its prepared statements, turning every failing call into a
 * StoreError that carries SQLite's message. SqliteDb owns the connection handle and can only be
 * moved; SqliteStatement owns its statement handle and keeps a pointer to its SqliteDb to read
 * error texts, so the SqliteDb must outlive every statement prepared on it. A statement is bound
 * (indexes from 1), stepped until step returns false, then reset before it is bound again; run
 * does one step and a reset for statements that return no rows.
 */
#include "store/Sqlite.h"

#include <QFile>

#include <utility>

namespace korivano {

SqliteDb::SqliteDb(const QString& path, bool readOnly) {
    const QByteArray name = QFile::encodeName(path);
    // A read-only open never creates the file; a writable open creates it when missing. NOMUTEX
    // drops SQLite's own locking of the connection, so a connection must be used by one thread at
    // a time.
    const int flags = readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (sqlite3_open_v2(name.constData(), &m_db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 can hand back a handle even when it fails; that handle holds the message
        // and must still be closed. A null handle means SQLite could not allocate one.
        const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        m_db = nullptr;
        throw StoreError("cannot open database " + name.toStdString() + ": " + message);
    }
    // Return codes carry the extended sub-codes, and a locked database is retried for up to 5000
    // ms before a call reports it busy.
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, 5000);
}

SqliteDb::~SqliteDb() {
    // close_v2 puts off the real close until statements still open are finalized, instead of
    // failing as sqlite3_close would.
    if (m_db)
        sqlite3_close_v2(m_db);
}

SqliteDb::SqliteDb(SqliteDb&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)) {}

SqliteDb& SqliteDb::operator=(SqliteDb&& other) noexcept {
    if (this != &other) {
        // The connection held before is closed first; the other object is left empty, so its
        // destructor closes nothing.
        if (m_db)
            sqlite3_close_v2(m_db);
        m_db = std::exchange(other.m_db, nullptr);
    }
    return *this;
}

void SqliteDb::fail(std::string_view context) const {
    // Always throws; a default-built or moved-from SqliteDb reports "no database" instead of
    // reading a message.
    throw StoreError(std::string(context) + ": " + (m_db ? sqlite3_errmsg(m_db) : "no database"));
}

void SqliteDb::exec(std::string_view sql) {
    char* error = nullptr;
    const std::string text(sql);
    // sqlite3_exec can run several statements separated by semicolons. Its own error text is
    // copied and then released with sqlite3_free, and the SQL is appended to the exception so the
    // failing script can be seen.
    if (sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : sqlite3_errmsg(m_db);
        sqlite3_free(error);
        throw StoreError(message + " in: " + text);
    }
}

SqliteStatement SqliteDb::prepare(std::string_view sql) {
    return SqliteStatement(*this, sql);
}

int64_t SqliteDb::scalarInt(std::string_view sql) {
    SqliteStatement st(*this, sql);
    // Reads the first column of the first row; a query that gives no row returns 0, the same as a
    // row that holds 0.
    return st.step() ? st.columnInt(0) : 0;
}

SqliteStatement::SqliteStatement(SqliteDb& db, std::string_view sql)
    : m_db(&db) {
    // Passing the length lets sql be a view with no terminating null. If preparing fails, fail
    // throws before the object is complete, so the destructor never runs for it.
    if (sqlite3_prepare_v2(db.handle(), sql.data(), static_cast<int>(sql.size()), &m_stmt, nullptr) !=
        SQLITE_OK)
        db.fail("prepare " + std::string(sql));
}

SqliteStatement::~SqliteStatement() {
    // sqlite3_finalize accepts a null handle, so destroying a moved-from statement has no effect.
    sqlite3_finalize(m_stmt);
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : m_db(other.m_db)
    , m_stmt(std::exchange(other.m_stmt, nullptr)) {}

SqliteStatement& SqliteStatement::bind(int index, int64_t value) {
    // Each bind returns *this so calls can be chained. SQLite refuses an index out of range, or a
    // bind on a statement that was stepped and not reset, and fail then throws.
    if (sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK)
        m_db->fail("bind");
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, double value) {
    if (sqlite3_bind_double(m_stmt, index, value) != SQLITE_OK)
        m_db->fail("bind");
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text at once, so a temporary string can be passed.
    if (sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) !=
        SQLITE_OK)
        m_db->fail("bind");
    return *this;
}

SqliteStatement& SqliteStatement::bindStatic(int index, std::string_view text) {
    if (sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC) !=
        SQLITE_OK)
        m_db->fail("bind");
    return *this;
}

SqliteStatement& SqliteStatement::bindNull(int index) {
    if (sqlite3_bind_null(m_stmt, index) != SQLITE_OK)
        m_db->fail("bind");
    return *this;
}

bool SqliteStatement::step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The message is read before the reset, so it is the step's own text; any code other than ROW
    // or DONE throws, and the reset leaves the statement usable again.
    const std::string message = sqlite3_errmsg(m_db->handle());
    sqlite3_reset(m_stmt);
    throw StoreError("step: " + message);
}

void SqliteStatement::reset() {
    sqlite3_reset(m_stmt);
    // clear_bindings sets every parameter back to NULL, so a statement reused after reset needs
    // all of its values bound again.
    sqlite3_clear_bindings(m_stmt);
}

std::string_view SqliteStatement::columnText(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    // A NULL column gives an empty view. The length is read after the text, so it is the byte
    // count of that same text. The view points into SQLite's buffer and holds only until the next
    // step or reset.
    return text ? std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(m_stmt, column)))
                : std::string_view();
}

} // namespace korivano
