/*
 * Sends the stock and machine queries to the shared database or to the local file. The low-stock
 * count and the low-stock list use the same rule from the header, so the count matches the number
 * of products listed.
 */
#include "store/queries/Stock.h"

#include "store/Store.h"
#include "store/pg/PgConnection.h"
#include "store/queries/pg/Pg.h"
#include "store/queries/sqlite/Sqlite.h"

namespace korivano::queries {

// For example, a stock of "4 boxes" reads as 4 and counts as low, and "ten" reads as 0 and counts
// as low too. A stock of 5 does not.
qint64 lowStockCount(Store& store) {
    if (PgConnection* pg = store.pg())
        return pg::lowStockCount(*pg);
    return sqlite::lowStockCount(store.db());
}

void lowStockProducts(Store& store, const std::function<void(qint64 id, std::string_view record)>& visit) {
    if (PgConnection* pg = store.pg())
        return pg::lowStockProducts(*pg, visit);
    sqlite::lowStockProducts(store.db(), visit);
}

void productRecords(Store& store, const std::function<void(qint64 id, std::string_view record)>& visit) {
    if (PgConnection* pg = store.pg())
        return pg::productRecords(*pg, visit);
    sqlite::productRecords(store.db(), visit);
}

// Only a stored true counts, so a text "true" is not counted as running.
qint64 runningMachineCount(Store& store) {
    if (PgConnection* pg = store.pg())
        return pg::runningMachineCount(*pg);
    return sqlite::runningMachineCount(store.db());
}

} // namespace korivano::queries
