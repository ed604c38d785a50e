#pragma once

#include "store/queries/Cells.h"

#include <QDate>
#include <QtGlobal>

#include <functional>

namespace korivano {

class Store;

namespace queries {

// The expenses. Amount sums as for the receipts: numbers as stored, text
// amounts by amountOf, a missing amount 0.

// The fields the expense list shows: date and category as stored,
// description and amount members of the record (Null when absent).
struct ExpenseCells {
    qint64 id = 0;
    Cell date;
    Cell category;
    Cell description;
    Cell amount;
};
using ExpenseVisitor = std::function<void(const ExpenseCells&)>;

// Every expense in key order.
void allExpenses(Store& store, const ExpenseVisitor& visit);
// The expenses keyed above `key`, in key order.
void expensesAbove(Store& store, qint64 key, const ExpenseVisitor& visit);

// Expenses grouped by stored category (null is a group of its own), with the
// smallest key of the group and its amount sum; groups in no particular order.
void expensesByCategory(
    Store& store, const std::function<void(const Cell& category, qint64 firstKey, double amount)>& visit);

// The expenses stored under this calendar day (the date member is the day's
// UTC midnight, "yyyy-MM-ddT00:00:00.000Z") and keyed above `above`, in key
// order, with their amount member.
void expensesOfDay(Store& store, const QDate& day, qint64 above,
                   const std::function<void(qint64 id, const Cell& amount)>& visit);

} // namespace queries
} // namespace korivano
