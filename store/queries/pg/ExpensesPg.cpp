/*
 * Reads expenses from the jsonb doc column: whole rows as cells in id order, the rows after a key,
 * totals per category, and the amounts of one day. Whole rows go through readExpenses, which
 * reuses a single ExpenseCells for every row, so a visitor must copy whatever it keeps.
 */
#include "store/Keys.h"
#include "store/queries/pg/Pg.h"

namespace korivano::queries::pg {

namespace {

std::string expenseColumns() {
    return "SELECT id, " + cellColumns(key::kDate) + ", " + cellColumns(key::kCategory) + ", " +
           cellColumns(key::kDescription) + ", " + cellColumns(key::kAmount) + " FROM expenses ";
}

void readExpenses(const PgResult& r, const ExpenseVisitor& visit) {
    ExpenseCells row;
    for (int i = 0; i < r.rows(); ++i) {
        row.id = r.toInt64(i, 0);
        // Each cell takes two columns, so the members start at 1, 3, 5 and 7, in expenseColumns'
        // order.
        row.date = cell(r, i, 1);
        row.category = cell(r, i, 3);
        row.description = cell(r, i, 5);
        row.amount = cell(r, i, 7);
        visit(row);
    }
}

} // namespace

void allExpenses(PgConnection& db, const ExpenseVisitor& visit) {
    readExpenses(db.execPrepared(expenseColumns() + "ORDER BY id", {}), visit);
}

void expensesAbove(PgConnection& db, qint64 key, const ExpenseVisitor& visit) {
    readExpenses(db.execPrepared(expenseColumns() + "WHERE id > $1 ORDER BY id", {param(key)}), visit);
}

void expensesByCategory(
    PgConnection& db,
    const std::function<void(const Cell& category, qint64 firstKey, double amount)>& visit) {
    const PgResult r =
        db.execPrepared("SELECT jsonb_typeof(c), c #>> '{}', min(id), " + amountSums() +
                            " FROM (SELECT id, doc, nullif(doc->'category', 'null'::jsonb) AS c "
                            "FROM expenses) AS e GROUP BY c",
                        {});
    for (int i = 0; i < r.rows(); ++i)
        visit(cell(r, i, 0), r.toInt64(i, 2), amountSum(r, i, 3, &amountOf));
}

void expensesOfDay(PgConnection& db, const QDate& day, qint64 above,
                   const std::function<void(qint64 id, const Cell& amount)>& visit) {
    // The date must be a text equal to the day's midnight UTC text; the same day with any other
    // time does not match.
    const PgResult r = db.execPrepared("SELECT id, " + cellColumns(key::kAmount) + " FROM expenses WHERE " +
                                           sortRank(key::kDate) + " = 2 AND " + sortText(key::kDate) +
                                           " = $1 AND id > $2 ORDER BY id",
                                       {param(QDateTime(day, QTime(0, 0), Qt::UTC)), param(above)});
    for (int i = 0; i < r.rows(); ++i)
        visit(r.toInt64(i, 0), cell(r, i, 1));
}

} // namespace korivano::queries::pg
