/*
 * Runs generic queries on a table's id column: the highest key, exact and bounded counts, and a
 * walk over keys up to a bound. from() quotes each table name with quoteIdentifier before it
 * enters the SQL.
 */
#include "store/queries/pg/Pg.h"

namespace korivano::queries::pg {

namespace {
std::string from(std::string_view table) {
    return " FROM " + PgConnection::quoteIdentifier(table);
}
} // namespace

std::optional<qint64> highestKey(PgConnection& db, std::string_view table) {
    const PgResult r = db.execPrepared("SELECT max(id)" + from(table), {});
    // On an empty table max(id) yields one NULL row, which becomes nullopt.
    if (r.rows() == 0 || r.isNull(0, 0))
        return std::nullopt;
    return r.toInt64(0, 0);
}

qint64 recordCount(PgConnection& db, std::string_view table) {
    // Kept by the server's triggers (store/pg/PgBackend.cpp), exact and at once.
    const PgResult kept =
        db.execPrepared("SELECT records FROM \"korivanoCounts\" WHERE tableName = $1", {std::string(table)});
    // A stored count is used only when exactly one row matches. Otherwise the function falls back
    // to counting the whole table.
    if (kept.rows() == 1)
        return kept.toInt64(0, 0);
    return db.execPrepared("SELECT count(*)" + from(table), {}).toInt64(0, 0);
}

qint64 countAbove(PgConnection& db, std::string_view table, qint64 key) {
    return db.execPrepared("SELECT count(*)" + from(table) + " WHERE id > $1", {param(key)}).toInt64(0, 0);
}

qint64 countUpTo(PgConnection& db, std::string_view table, qint64 key) {
    return db.execPrepared("SELECT count(*)" + from(table) + " WHERE id <= $1", {param(key)}).toInt64(0, 0);
}

// The visitor returns false to stop the walk early. There is no ORDER BY, so keys are not
// guaranteed to arrive in id order.
void keysUpTo(PgConnection& db, std::string_view table, qint64 key,
              const std::function<bool(qint64)>& visit) {
    const PgResult r = db.execPrepared("SELECT id" + from(table) + " WHERE id <= $1", {param(key)});
    for (int i = 0; i < r.rows(); ++i)
        if (!visit(r.toInt64(i, 0)))
            return;
}

} // namespace korivano::queries::pg
