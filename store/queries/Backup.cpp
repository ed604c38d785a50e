#include "store/queries/Backup.h"

#include "store/Store.h"
#include "store/queries/sqlite/Sqlite.h"

namespace korivano::queries {

qint64 storedRecordBytes(Store& store, const std::vector<std::string_view>& tables) {
    return sqlite::storedRecordBytes(store.db(), tables);
}

void recordTextsInKeyOrder(Store& store, std::string_view table,
                           const std::function<void(std::string_view record)>& visit) {
    sqlite::recordTextsInKeyOrder(store.db(), table, visit);
}

QString databaseFolder(Store& store) {
    return sqlite::databaseFolder(store.db());
}

} // namespace korivano::queries
