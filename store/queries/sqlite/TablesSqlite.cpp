/*
 * Answers key and count questions about any table named by the caller, each with one statement.
 * The table name is wrapped by quoted before it enters the SQL. Each count returns 0 when no row
 * is stepped.
 */
#include "store/queries/sqlite/Cells.h"
#include "store/queries/sqlite/Sqlite.h"

namespace korivano::queries::sqlite {

// max(id) is the end of the key tree and a plain count(*) walks the smallest
// index; asked in one statement, SQLite would read every record.

std::optional<qint64> highestKey(SqliteDb& db, std::string_view table) {
    // max(id) over an empty table is NULL, which gives nullopt, so an empty table is told apart
    // from one whose highest key is 0.
    SqliteStatement st = db.prepare("SELECT max(id) FROM " + quoted(table));
    if (st.step() && st.columnType(0) != SQLITE_NULL)
        return st.columnInt(0);
    return std::nullopt;
}

qint64 recordCount(SqliteDb& db, std::string_view table) {
    SqliteStatement st = db.prepare("SELECT count(*) FROM " + quoted(table));
    return st.step() ? st.columnInt(0) : 0;
}

qint64 countAbove(SqliteDb& db, std::string_view table, qint64 key) {
    SqliteStatement st = db.prepare("SELECT count(*) FROM " + quoted(table) + " WHERE id > ?");
    st.bind(1, static_cast<int64_t>(key));
    return st.step() ? st.columnInt(0) : 0;
}

qint64 countUpTo(SqliteDb& db, std::string_view table, qint64 key) {
    SqliteStatement st = db.prepare("SELECT count(*) FROM " + quoted(table) + " WHERE id <= ?");
    st.bind(1, static_cast<int64_t>(key));
    return st.step() ? st.columnInt(0) : 0;
}

void keysUpTo(SqliteDb& db, std::string_view table, qint64 key, const std::function<bool(qint64)>& visit) {
    // There is no ORDER BY, so keys come in the order SQLite picks; a false return from the
    // visitor ends the walk.
    SqliteStatement st = db.prepare("SELECT id FROM " + quoted(table) + " WHERE id <= ?");
    st.bind(1, static_cast<int64_t>(key));
    while (st.step())
        if (!visit(st.columnInt(0)))
            return;
}

} // namespace korivano::queries::sqlite
