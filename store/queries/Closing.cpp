#include "store/queries/Closing.h"

#include "store/Store.h"
#include "store/queries/sqlite/Sqlite.h"

namespace korivano::queries {

std::optional<std::string> lastClosing(Store& store, const QString& day) {
    return sqlite::lastClosing(store.db(), day);
}

void closingsNewestFirst(Store& store, const std::function<void(std::string_view record)>& visit) {
    sqlite::closingsNewestFirst(store.db(), visit);
}

} // namespace korivano::queries
