/*
 * Sends the period sums (receipts by type and bucket, expenses by bucket, receipts by local day)
 * to the shared database or the local file. The bucket starts and the end instant go to the
 * backend unchanged. The inline QDate forms in the header reach these functions with end already
 * turned into that day's local start.
 */
#include "store/queries/Periods.h"

#include "store/Store.h"
#include "store/pg/PgConnection.h"
#include "store/queries/pg/Pg.h"
#include "store/queries/sqlite/Sqlite.h"

namespace korivano::queries {

void receiptsByTypeAndBucket(
    Store& store, const std::vector<QDate>& starts, const QDateTime& end,
    const std::function<void(const Cell& type, const QDate& bucket, double amount)>& visit) {
    // For example, starts 1 and 8 March with end at the local start of 15 March make two week
    // buckets. A receipt at the local start of 8 March falls in the second bucket.
    if (PgConnection* pg = store.pg())
        return pg::receiptsByTypeAndBucket(*pg, starts, end, visit);
    sqlite::receiptsByTypeAndBucket(store.db(), starts, end, visit);
}

void expensesByBucket(Store& store, const std::vector<QDate>& starts, const QDateTime& end,
                      const std::function<void(const QDate& bucket, double amount)>& visit) {
    if (PgConnection* pg = store.pg())
        return pg::expensesByBucket(*pg, starts, end, visit);
    sqlite::expensesByBucket(store.db(), starts, end, visit);
}

// first and end are whole days, and the backend turns them into local starts itself.
void receiptsByLocalDay(Store& store, const QDate& first, const QDate& end,
                        const std::function<void(const QDate& day, double amount)>& visit) {
    if (PgConnection* pg = store.pg())
        return pg::receiptsByLocalDay(*pg, first, end, visit);
    sqlite::receiptsByLocalDay(store.db(), first, end, visit);
}

} // namespace korivano::queries
