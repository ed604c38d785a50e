#include "host/Clock.h"
#include "store/Keys.h"
#include "store/queries/sqlite/Cells.h"
#include "store/queries/sqlite/Sqlite.h"

namespace korivano::queries::sqlite {

namespace {

std::string isoStart(const QDate& day) {
    // startOfDay, not 00:00: where summer time begins at midnight the day has no 00:00.
    return toIsoUtc(day.startOfDay(Qt::LocalTime)).toStdString();
}

QDate readDay(std::string_view text) {
    return QDate::fromString(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())),
                             Qt::ISODate);
}

// Stored numbers are summed by SQLite, texts read as the totals read them.
constexpr char kAmountSum[] = "TOTAL(a) FILTER (WHERE a < ''), json_group_array(a) FILTER (WHERE a >= '')";

// The buckets as an SQL table of their first day and their UTC bounds, so that
// each one is a range over the date index: a row is never converted to local
// time one by one. The texts are the program's own dates.
std::string bucketTable(const std::vector<QDate>& starts, const QDateTime& end) {
    std::string sql = "WITH b(d, lo, hi) AS (VALUES ";
    for (size_t i = 0; i < starts.size(); ++i) {
        const std::string hi = i + 1 < starts.size() ? isoStart(starts[i + 1]) : toIsoUtc(end).toStdString();
        sql += (i ? ", ('" : "('") + starts[i].toString(Qt::ISODate).toStdString() + "', '" +
               isoStart(starts[i]) + "', '" + hi + "')";
    }
    return sql + ") ";
}

} // namespace

void receiptsByTypeAndBucket(
    SqliteDb& db, const std::vector<QDate>& starts, const QDateTime& end,
    const std::function<void(const Cell& type, const QDate& bucket, double amount)>& visit) {
    SqliteStatement st = db.prepare(
        bucketTable(starts, end) + "SELECT t.type, b.d, TOTAL(t.amount) FILTER (WHERE t.amount < ''), " +
        "json_group_array(t.amount) FILTER (WHERE t.amount >= '') FROM b JOIN " + table::kTransactions +
        " AS t ON t.date >= b.lo AND t.date < b.hi GROUP BY t.type, b.d");
    while (st.step())
        visit(cell(st, 0), readDay(st.columnText(1)), st.columnDouble(2) + sumOfTextAmounts(st, 3));
}

void expensesByBucket(SqliteDb& db, const std::vector<QDate>& starts, const QDateTime& end,
                      const std::function<void(const QDate& bucket, double amount)>& visit) {
    SqliteStatement st =
        db.prepare(bucketTable(starts, end) + "SELECT d, " + kAmountSum + " FROM (SELECT b.d, " +
                   sql::extract(key::kAmount).str() + " AS a FROM b JOIN " + table::kExpenses +
                   " ON date >= b.lo AND date < b.hi) GROUP BY d");
    while (st.step())
        visit(readDay(st.columnText(0)), st.columnDouble(1) + sumOfTextAmounts(st, 2));
}

void receiptsByLocalDay(SqliteDb& db, const QDate& first, const QDate& end,
                        const std::function<void(const QDate& day, double amount)>& visit) {
    // Read as the dashboard's receipts of today are, over the (date, amount) index alone.
    SqliteStatement st =
        db.prepare(joinText("SELECT date(date, 'localtime') AS d, TOTAL(amount) FROM ", table::kTransactions,
                            " WHERE date >= ? AND date < ? GROUP BY d"));
    st.bind(1, isoStart(first)).bind(2, isoStart(end));
    while (st.step())
        visit(readDay(st.columnText(0)), st.columnDouble(1));
}

} // namespace korivano::queries::sqlite
