/*
 * Sends each expense query to the shared database's implementation when the store has a server
 * session, and to the local SQLite file's otherwise. Arguments and visitor are passed on
 * unchanged, and every call chooses its backend afresh. Callers therefore work the same way on
 * either store.
 */
#include "store/queries/Expenses.h"

#include "store/Store.h"
#include "store/pg/PgConnection.h"
#include "store/queries/pg/Pg.h"
#include "store/queries/sqlite/Sqlite.h"

namespace korivano::queries {

void allExpenses(Store& store, const ExpenseVisitor& visit) {
    // A non-null server session takes precedence, and the local database is read only when there
    // is none.
    if (PgConnection* pg = store.pg())
        return pg::allExpenses(*pg, visit);
    sqlite::allExpenses(store.db(), visit);
}

void expensesAbove(Store& store, qint64 key, const ExpenseVisitor& visit) {
    if (PgConnection* pg = store.pg())
        return pg::expensesAbove(*pg, key, visit);
    sqlite::expensesAbove(store.db(), key, visit);
}

void expensesByCategory(
    Store& store, const std::function<void(const Cell& category, qint64 firstKey, double amount)>& visit) {
    if (PgConnection* pg = store.pg())
        return pg::expensesByCategory(*pg, visit);
    sqlite::expensesByCategory(store.db(), visit);
}

// day and above go on together, so only expenses of that day keyed above it are visited. For
// example, with above 40, expense 38 of the day is skipped.
void expensesOfDay(Store& store, const QDate& day, qint64 above,
                   const std::function<void(qint64 id, const Cell& amount)>& visit) {
    if (PgConnection* pg = store.pg())
        return pg::expensesOfDay(*pg, day, above, visit);
    sqlite::expensesOfDay(store.db(), day, above, visit);
}

} // namespace korivano::queries
