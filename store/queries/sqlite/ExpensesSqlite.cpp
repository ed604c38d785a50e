/*
 * Reads expenses from SQLite as cells: all of them, those above an id, totals per category, or one
 * day's ids and amounts. allExpenses and expensesAbove share kExpenseColumns and readExpenses,
 * which depend on the columns coming in the order id, date, category, description, amount.
 */
#include "host/Clock.h"
#include "store/Keys.h"
#include "store/queries/sqlite/Cells.h"
#include "store/queries/sqlite/Sqlite.h"

namespace korivano::queries::sqlite {

namespace {

void readExpenses(SqliteStatement& st, const ExpenseVisitor& visit) {
    // row is reused, so the visitor may rely on its contents only during the call.
    ExpenseCells row;
    while (st.step()) {
        row.id = st.columnInt(0);
        row.date = cell(st, 1);
        row.category = cell(st, 2);
        row.description = cell(st, 3);
        row.amount = cell(st, 4);
        visit(row);
    }
}

// The column order must match the indexes 0 to 4 in readExpenses. The trailing space lets a WHERE
// clause be appended.
constexpr auto kExpenseColumns = joinText("SELECT id, date, category, ", sql::extract(key::kDescription),
                                          ", ", sql::extract(key::kAmount), " FROM ", table::kExpenses, " ");

} // namespace

void allExpenses(SqliteDb& db, const ExpenseVisitor& visit) {
    SqliteStatement st = db.prepare(kExpenseColumns.str());
    readExpenses(st, visit);
}

void expensesAbove(SqliteDb& db, qint64 key, const ExpenseVisitor& visit) {
    SqliteStatement st = db.prepare(kExpenseColumns.str() + "WHERE id > ?");
    st.bind(1, static_cast<int64_t>(key));
    readExpenses(st, visit);
}

void expensesByCategory(
    SqliteDb& db, const std::function<void(const Cell& category, qint64 firstKey, double amount)>& visit) {
    // SQLite sorts numbers and NULL below any text, so "a < ''" picks stored numbers for TOTAL
    // while texts are gathered as JSON. For example, amounts 5 and 2.5 total 7.5, and
    // sumOfTextAmounts then adds the amounts stored as text.
    SqliteStatement st = db.prepare(joinText(
        "SELECT category, MIN(id), TOTAL(a) FILTER (WHERE a < ''), json_group_array(a) FILTER (WHERE a "
        ">= '') FROM (SELECT id, category, ",
        sql::extract(key::kAmount), " AS a FROM ", table::kExpenses, ") GROUP BY category"));
    while (st.step())
        visit(cell(st, 0), st.columnInt(1), st.columnDouble(2) + sumOfTextAmounts(st, 3));
}

void expensesOfDay(SqliteDb& db, const QDate& day, qint64 above,
                   const std::function<void(qint64 id, const Cell& amount)>& visit) {
    SqliteStatement st = db.prepare(
        "SELECT id, json_extract(data, '$.amount') FROM expenses WHERE date = ? AND id > ? ORDER BY id");
    // The day is written as midnight UTC and compared for equality, so only dates stored at
    // exactly that instant match.
    const QDateTime dayUtc(day, QTime(0, 0), Qt::UTC);
    st.bind(1, toIsoUtc(dayUtc).toStdString()).bind(2, static_cast<int64_t>(above));
    while (st.step())
        visit(st.columnInt(0), cell(st, 1));
}

} // namespace korivano::queries::sqlite
