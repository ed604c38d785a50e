#include "store/queries/Expenses.h"

#include "store/Store.h"
#include "store/queries/sqlite/Sqlite.h"

namespace korivano::queries {

void allExpenses(Store& store, const ExpenseVisitor& visit) {
    sqlite::allExpenses(store.db(), visit);
}

void expensesAbove(Store& store, qint64 key, const ExpenseVisitor& visit) {
    sqlite::expensesAbove(store.db(), key, visit);
}

void expensesByCategory(
    Store& store, const std::function<void(const Cell& category, qint64 firstKey, double amount)>& visit) {
    sqlite::expensesByCategory(store.db(), visit);
}

void expensesOfDay(Store& store, const QDate& day, qint64 above,
                   const std::function<void(qint64 id, const Cell& amount)>& visit) {
    sqlite::expensesOfDay(store.db(), day, above, visit);
}

} // namespace korivano::queries
