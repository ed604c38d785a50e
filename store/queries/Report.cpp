#include "store/queries/Report.h"

#include "store/Store.h"
#include "store/queries/sqlite/Sqlite.h"

namespace korivano::queries {

void recordMembers(Store& store, const char* table, const std::vector<std::string>& members,
                   const std::optional<DateRange>& range,
                   const std::function<void(const StoredFields&)>& visit) {
    sqlite::recordMembers(store.db(), table, members, range, visit);
}

} // namespace korivano::queries
