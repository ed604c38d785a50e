#include "store/queries/Stock.h"

#include "store/Store.h"
#include "store/queries/sqlite/Sqlite.h"

namespace korivano::queries {

qint64 lowStockCount(Store& store) {
    return sqlite::lowStockCount(store.db());
}

void lowStockProducts(Store& store, const std::function<void(qint64 id, std::string_view record)>& visit) {
    sqlite::lowStockProducts(store.db(), visit);
}

void productRecords(Store& store, const std::function<void(qint64 id, std::string_view record)>& visit) {
    sqlite::productRecords(store.db(), visit);
}

qint64 runningMachineCount(Store& store) {
    return sqlite::runningMachineCount(store.db());
}

} // namespace korivano::queries
