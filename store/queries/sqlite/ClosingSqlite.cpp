/*
 * Reads what a day's closing needs from SQLite: the latest closing record, the first receipt date,
 * and the expenses, deleted sales and withdrawals in a period. Each reader steps a prepared
 * statement and passes rows to a visitor, mostly in id order. Instants are bound as UTC ISO text
 * from toIsoUtc, so time ranges become text ranges. Ranges are half-open: from is included and to
 * is excluded.
 */
#include "host/Clock.h"
#include "store/queries/sqlite/Cells.h"
#include "store/queries/sqlite/Sqlite.h"

namespace korivano::queries::sqlite {

std::optional<std::string> lastClosing(SqliteDb& db, const QString& day) {
    // An empty day selects the newest closing of any day. Otherwise the newest closing of that day
    // is chosen. A value is bound only when the placeholder exists.
    SqliteStatement st =
        db.prepare(day.isEmpty() ? "SELECT data FROM closings ORDER BY id DESC LIMIT 1"
                                 : "SELECT data FROM closings WHERE day = ? ORDER BY id DESC LIMIT 1");
    if (!day.isEmpty())
        st.bind(1, day.toStdString());
    if (!st.step())
        return std::nullopt;
    return std::string(st.columnText(0));
}

void closingsNewestFirst(SqliteDb& db, const std::function<void(std::string_view record)>& visit) {
    SqliteStatement st = db.prepare("SELECT data FROM closings ORDER BY id DESC");
    while (st.step())
        visit(st.columnText(0));
}

} // namespace korivano::queries::sqlite

namespace korivano::queries::sqlite {

namespace {
// The journal's day is the local one: a day of margin before, whatever the zone did since.
std::string dayBefore(const QDateTime& instant) {
    // Goes back one local calendar day, so journal rows filed under the previous local day are
    // still scanned.
    return instant.toLocalTime().date().addDays(-1).toString(Qt::ISODate).toStdString();
}
} // namespace

std::optional<QString> firstReceiptDate(SqliteDb& db) {
    // Texts sort above numbers and none: the (date, amount) index's first text.
    SqliteStatement st = db.prepare("SELECT min(date) FROM transactions WHERE date >= ''");
    // An empty table, or no text date, gives a NULL min, and then nullopt is returned.
    if (!st.step() || st.columnType(0) != SQLITE_TEXT)
        return std::nullopt;
    return QString::fromUtf8(st.columnText(0).data(), static_cast<qsizetype>(st.columnText(0).size()));
}

void expensesForClosing(SqliteDb& db, qint64 above, const std::optional<QDate>& fromDay,
                        const std::function<void(qint64 id, const Cell& amount)>& visit) {
    // The second placeholder exists only when fromDay is set, so parameter 2 is bound only then.
    // fromDay is taken as midnight UTC.
    SqliteStatement st =
        db.prepare(std::string("SELECT id, json_extract(data, '$.amount') FROM expenses WHERE id > ?") +
                   (fromDay ? " AND date >= ?" : "") + " ORDER BY id");
    st.bind(1, static_cast<int64_t>(above));
    if (fromDay)
        st.bind(2, toIsoUtc(QDateTime(*fromDay, QTime(0, 0), Qt::UTC)).toStdString());
    while (st.step())
        visit(st.columnInt(0), cell(st, 1));
}

void deletedSalesBetween(SqliteDb& db, const QDateTime& from, const QDateTime& to,
                         const std::function<void(std::string_view record)>& visit) {
    // The day test narrows the scan with a margin of one day. The at range then makes the exact
    // half-open cut, and only deletions of transactions are kept.
    SqliteStatement st = db.prepare("SELECT record FROM journal WHERE day >= ? AND at >= ? AND at < ? AND "
                                    "action = 'deletion' AND tableName = 'transactions' ORDER BY id");
    st.bind(1, dayBefore(from)).bind(2, toIsoUtc(from).toStdString()).bind(3, toIsoUtc(to).toStdString());
    while (st.step())
        visit(st.columnType(0) == SQLITE_TEXT ? st.columnText(0) : std::string_view());
}

void withdrawalsBetween(SqliteDb& db, const QDateTime& from, const QDateTime& to,
                        const std::function<void(qint64 id, const Cell& amount)>& visit) {
    // Stored instants are UTC text of one width, so a text range is a time range.
    SqliteStatement st = db.prepare(
        "SELECT id, json_extract(data, '$.amount') FROM withdrawals WHERE at >= ? AND at < ? ORDER BY id");
    // The lower bound is inclusive and the upper bound exclusive, so adjacent periods never share
    // a withdrawal.
    st.bind(1, toIsoUtc(from).toStdString()).bind(2, toIsoUtc(to).toStdString());
    while (st.step())
        visit(st.columnInt(0), cell(st, 1));
}

} // namespace korivano::queries::sqlite
