/*
 * Builds SQL over the transactions table, runs it on the given connection and hands the rows to
 * caller visitors, or returns a sum. Row queries share the column list kReceiptColumns and, where
 * order matters, the ordering kInOrder, then add their own WHERE, ORDER BY or LIMIT tail. Each
 * function prepares its own statement. readReceipts and readTypeSums turn each row into one reused
 * struct before calling the visitor. Totals come back as 0 when no row is stepped. Type sums add
 * numeric amounts in SQL and text amounts through sumOfTextAmounts.
 */
#include "host/Clock.h"
#include "store/Keys.h"
#include "store/queries/sqlite/Cells.h"
#include "store/queries/sqlite/Sqlite.h"

namespace korivano::queries::sqlite {

namespace {

// readReceipts reads the columns by position 0 to 6 in this order, so a column added here shifts
// those indexes. The trailing space lets a WHERE or ORDER BY be appended directly.
constexpr auto kReceiptColumns =
    joinText("SELECT id, date, type, customerId, ", sql::extract(key::kCustomerName), ", ",
             sql::extract(key::kDescription), ", amount FROM ", table::kTransactions, " ");
// Newest date first; equal dates fall back to ascending id, so rows with the same date keep one
// order from page to page. The trailing space lets LIMIT follow.
constexpr std::string_view kInOrder = "ORDER BY date DESC, id ";

void readReceipts(SqliteStatement& st, const ReceiptVisitor& visit) {
    // The same row object is overwritten on every step, so a visitor that keeps anything must copy
    // it.
    ReceiptCells row;
    while (st.step()) {
        row.id = st.columnInt(0);
        row.date = cell(st, 1);
        row.type = cell(st, 2);
        row.customerId = cell(st, 3);
        row.customerName = cell(st, 4);
        row.description = cell(st, 5);
        row.amount = cell(st, 6);
        visit(row);
    }
}

} // namespace

void receiptPage(SqliteDb& db, qint64 limit, qint64 offset, const ReceiptVisitor& visit) {
    // A zero offset leaves OFFSET out and binds only the limit. For example, limit 50 and offset 0
    // binds index 1, while offset 100 also binds index 2.
    SqliteStatement st =
        db.prepare(kReceiptColumns.str() + std::string(kInOrder) + (offset ? "LIMIT ? OFFSET ?" : "LIMIT ?"));
    st.bind(1, static_cast<int64_t>(limit));
    if (offset)
        st.bind(2, static_cast<int64_t>(offset));
    readReceipts(st, visit);
}

// Only records whose key is above the given one are read, and in no set order, because there is no
// ORDER BY.
void receiptsAbove(SqliteDb& db, qint64 key, const ReceiptVisitor& visit) {
    SqliteStatement st = db.prepare(kReceiptColumns.str() + "WHERE id > ?");
    st.bind(1, static_cast<int64_t>(key));
    readReceipts(st, visit);
}

void receiptsOfCustomer(SqliteDb& db, qint64 customerId, const ReceiptVisitor& visit) {
    SqliteStatement st = db.prepare(kReceiptColumns.str() + "WHERE customerId = ? " + std::string(kInOrder));
    st.bind(1, static_cast<int64_t>(customerId));
    readReceipts(st, visit);
}

// SQLite's TOTAL gives 0.0 rather than NULL over no rows, so an empty table sums to 0. With a key
// given, only records above it count; for example, above 120 sums ids 121 and up.
double receiptTotal(SqliteDb& db, std::optional<qint64> above) {
    if (!above) {
        // Ordered by date so that the (date, amount) index answers alone, without parsing every record.
        SqliteStatement st = db.prepare(joinText("SELECT TOTAL(amount) FROM (SELECT amount FROM ",
                                                 table::kTransactions, " ORDER BY date)"));
        return st.step() ? st.columnDouble(0) : 0;
    }
    SqliteStatement st =
        db.prepare(joinText("SELECT TOTAL(amount) FROM ", table::kTransactions, " WHERE id > ?"));
    st.bind(1, static_cast<int64_t>(*above));
    return st.step() ? st.columnDouble(0) : 0;
}

// The range is half-open: an instant equal to from counts and one equal to to does not.
double receiptTotalBetween(SqliteDb& db, const QDateTime& from, const QDateTime& to) {
    // Stored instants are UTC text of one width, so a text range is a time range.
    SqliteStatement st = db.prepare(
        joinText("SELECT TOTAL(amount) FROM ", table::kTransactions, " WHERE date >= ? AND date < ?"));
    st.bind(1, toIsoUtc(from).toStdString()).bind(2, toIsoUtc(to).toStdString());
    return st.step() ? st.columnDouble(0) : 0;
}

namespace {
// Column 3 is the SQL sum of the numeric amounts, and column 4 is a JSON array of the text
// amounts, which sumOfTextAmounts adds. The two are summed into one amount for each type, and
// firstKey is the type's smallest id.
void readTypeSums(SqliteStatement& st, const std::function<void(const TypeSums&)>& visit) {
    TypeSums sums;
    while (st.step()) {
        sums.type = cell(st, 0);
        sums.firstKey = st.columnInt(1);
        sums.count = st.columnInt(2);
        sums.amount = st.columnDouble(3) + sumOfTextAmounts(st, 4);
        visit(sums);
    }
}
// In SQLite's ordering every number sorts below any text, so "amount < ''" keeps numeric amounts
// and "amount >= ''" keeps text ones. A NULL amount matches neither filter, so it adds nothing but
// still counts in COUNT(*).
constexpr auto kTypeSums =
    joinText("SELECT type, MIN(id), COUNT(*), TOTAL(amount) FILTER (WHERE amount < ''), "
             "json_group_array(amount) FILTER (WHERE amount >= '') FROM ",
             table::kTransactions);
} // namespace

void receiptsByType(SqliteDb& db, std::optional<qint64> above,
                    const std::function<void(const TypeSums&)>& visit) {
    // Whole, the (type, amount) index answers alone; the new records are a short range of keys.
    SqliteStatement st = db.prepare(kTypeSums.str() + (above ? " WHERE id > ?" : "") + " GROUP BY type");
    if (above)
        st.bind(1, static_cast<int64_t>(*above));
    readTypeSums(st, visit);
}

void receiptsByTypeBetween(SqliteDb& db, const QDateTime& from, const QDateTime& to,
                           const std::function<void(const TypeSums&)>& visit) {
    // Stored instants are UTC text of one width, so a text range is a time range.
    SqliteStatement st = db.prepare(kTypeSums.str() + " WHERE date >= ? AND date < ? GROUP BY type");
    st.bind(1, toIsoUtc(from).toStdString()).bind(2, toIsoUtc(to).toStdString());
    readTypeSums(st, visit);
}

// The count is written into the SQL as a number. SQLite reads a negative LIMIT as no limit, so a
// negative count returns every record.
void newestReceipts(SqliteDb& db, int count,
                    const std::function<void(qint64 id, std::string_view record)>& visit) {
    // The limit written out, so that the planner sees a constant.
    SqliteStatement st = db.prepare(
        joinText("SELECT id, data FROM ", table::kTransactions, " ORDER BY date DESC, id ASC LIMIT ").str() +
        std::to_string(count));
    while (st.step())
        visit(st.columnInt(0), st.columnText(1));
}

// Each line of every 'boutique' record's lines array gives one row. Returning false from the
// visitor stops the walk, and rows that share a date come in no set order.
void shopLineLabelsNewestFirst(SqliteDb& db,
                               const std::function<bool(const Cell& date, const Cell& label)>& visit) {
    // Newest first over the (type, date) index.
    SqliteStatement st =
        db.prepare(joinText("SELECT t.date, json_extract(l.value, '$.label') FROM ", table::kTransactions,
                            " AS t, json_each(t.data, '$.lines') AS l WHERE t.type = 'boutique' "
                            "ORDER BY t.date DESC"));
    while (st.step())
        if (!visit(cell(st, 0), cell(st, 1)))
            return;
}

} // namespace korivano::queries::sqlite
