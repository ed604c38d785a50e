/*
 * Reads what a closing needs: the latest closing, of one day or of any, every closing newest
 * first, the earliest text receipt date, and the expenses, deleted sales and withdrawals that fall
 * after a key or between two instants. Each function runs one prepared query. It either returns a
 * single value or hands each row to visit in the order the SQL sets.
 */
#include "store/queries/pg/Pg.h"

namespace korivano::queries::pg {

std::optional<std::string> lastClosing(PgConnection& db, const QString& day) {
    // An empty day means any day. Otherwise the day is compared as a jsonb string, so a day stored
    // as a number never matches, and the highest id counts as the latest.
    const PgResult r =
        day.isEmpty()
            ? db.execPrepared("SELECT data FROM closings ORDER BY id DESC LIMIT 1", {})
            : db.execPrepared(
                  "SELECT data FROM closings WHERE doc->'day' = to_jsonb($1::text) ORDER BY id DESC "
                  "LIMIT 1",
                  {day.toStdString()});
    if (r.rows() == 0)
        return std::nullopt;
    return std::string(r.text(0, 0));
}

void closingsNewestFirst(PgConnection& db, const std::function<void(std::string_view record)>& visit) {
    const PgResult r = db.execPrepared("SELECT data FROM closings ORDER BY id DESC", {});
    for (int i = 0; i < r.rows(); ++i)
        visit(r.text(i, 0));
}

} // namespace korivano::queries::pg

namespace korivano::queries::pg {

std::optional<QString> firstReceiptDate(PgConnection& db) {
    // The very order of the transactions' date index, so that its first text is read alone.
    const PgResult r =
        db.execPrepared("SELECT doc->>'date' FROM transactions WHERE " + sortRank("date") + " = 2 ORDER BY " +
                            sortRank("date") + ", " + sortText("date") + " LIMIT 1",
                        {});
    // An empty table, or one with no text date, gives no row.
    if (r.rows() == 0 || r.isNull(0, 0))
        return std::nullopt;
    return r.string(0, 0);
}

void expensesForClosing(PgConnection& db, qint64 above, const std::optional<QDate>& fromDay,
                        const std::function<void(qint64 id, const Cell& amount)>& visit) {
    PgParams params{param(above)};
    std::string sql = "SELECT id, " + cellColumns("amount") + " FROM expenses WHERE id > $1";
    if (fromDay) {
        // Only text dates are kept, compared byte by byte with the start of fromDay at 00:00 UTC;
        // numeric dates never pass.
        sql += " AND " + sortRank("date") + " = 2 AND " + sortText("date") + " >= $2";
        params.push_back(param(QDateTime(*fromDay, QTime(0, 0), Qt::UTC)));
    }
    // Without fromDay only $1 is bound. With it, $2 is appended in the same order as it appears in
    // the SQL.
    const PgResult r = db.execPrepared(sql + " ORDER BY id", params);
    for (int i = 0; i < r.rows(); ++i)
        visit(r.toInt64(i, 0), cell(r, i, 1));
}

void deletedSalesBetween(PgConnection& db, const QDateTime& from, const QDateTime& to,
                         const std::function<void(std::string_view record)>& visit) {
    // The journal's day is the local one: a day of margin before, whatever the zone did since.
    const PgResult r = db.execPrepared(
        "SELECT record FROM journal WHERE day >= $1 AND at >= $2 AND at < $3 AND action = 'deletion' AND "
        "tableName = 'transactions' ORDER BY id",
        {from.toLocalTime().date().addDays(-1).toString(Qt::ISODate).toStdString(), param(from), param(to)});
    // A row whose record is null is visited with an empty view, not skipped.
    for (int i = 0; i < r.rows(); ++i)
        visit(r.isNull(i, 0) ? std::string_view() : r.text(i, 0));
}

void withdrawalsBetween(PgConnection& db, const QDateTime& from, const QDateTime& to,
                        const std::function<void(qint64 id, const Cell& amount)>& visit) {
    // Only text "at" values pass, from $1 inclusive to $2 exclusive.
    const PgResult r = db.execPrepared("SELECT id, " + cellColumns("amount") + " FROM withdrawals WHERE " +
                                           textBetween("at", 1, 2) + " ORDER BY id",
                                       {param(from), param(to)});
    for (int i = 0; i < r.rows(); ++i)
        visit(r.toInt64(i, 0), cell(r, i, 1));
}

} // namespace korivano::queries::pg
