#pragma once

#include "store/queries/Cells.h"

#include <QDate>
#include <QDateTime>

#include <functional>
#include <vector>

namespace korivano {

class Store;

namespace queries {

// Sums over calendar days of the local time zone (the process's). A bucket
// runs from the local start of its first day to the local start of the next
// bucket's first day; the last one up to the instant `end` (the local start of
// the day after it, or the same elapsed time of a period still going on in the
// period before). Starts are in increasing order. Amount sums: numbers as
// stored, text amounts by amountOf.

// Receipts summed by stored type and bucket; a (type, bucket) pair without
// receipts is not visited. Pairs in no particular order.
void receiptsByTypeAndBucket(
    Store& store, const std::vector<QDate>& starts, const QDateTime& end,
    const std::function<void(const Cell& type, const QDate& bucket, double amount)>& visit);
// Expenses summed by bucket; an empty bucket is not visited.
void expensesByBucket(Store& store, const std::vector<QDate>& starts, const QDateTime& end,
                      const std::function<void(const QDate& bucket, double amount)>& visit);
// The same, the last bucket ending at the local start of `end`.
inline void receiptsByTypeAndBucket(
    Store& store, const std::vector<QDate>& starts, const QDate& end,
    const std::function<void(const Cell& type, const QDate& bucket, double amount)>& visit) {
    receiptsByTypeAndBucket(store, starts, end.startOfDay(Qt::LocalTime), visit);
}
inline void expensesByBucket(Store& store, const std::vector<QDate>& starts, const QDate& end,
                             const std::function<void(const QDate& bucket, double amount)>& visit) {
    expensesByBucket(store, starts, end.startOfDay(Qt::LocalTime), visit);
}
// Receipts dated from the local start of `first` to that of `end` summed by
// local day, summed as receiptTotal sums them (the dashboard's chart); a day without receipts is not visited.
void receiptsByLocalDay(Store& store, const QDate& first, const QDate& end,
                        const std::function<void(const QDate& day, double amount)>& visit);

} // namespace queries
} // namespace korivano
