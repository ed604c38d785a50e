#include "store/queries/Tables.h"

#include "store/Store.h"
#include "store/queries/sqlite/Sqlite.h"

namespace korivano::queries {

std::optional<qint64> highestKey(Store& store, std::string_view table) {
    return sqlite::highestKey(store.db(), table);
}

qint64 recordCount(Store& store, std::string_view table) {
    return sqlite::recordCount(store.db(), table);
}

qint64 countAbove(Store& store, std::string_view table, qint64 key) {
    return sqlite::countAbove(store.db(), table, key);
}

qint64 countUpTo(Store& store, std::string_view table, qint64 key) {
    return sqlite::countUpTo(store.db(), table, key);
}

void keysUpTo(Store& store, std::string_view table, qint64 key, const std::function<bool(qint64)>& visit) {
    sqlite::keysUpTo(store.db(), table, key, visit);
}

} // namespace korivano::queries
