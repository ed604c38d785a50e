/*
 * Sends the report's member reading to the server or the local SQLite implementation. Table,
 * members and the optional date range go through unchanged, and without a range every record of
 * the table is read.
 */
#include "store/queries/Report.h"

#include "store/Store.h"
#include "store/pg/PgConnection.h"
#include "store/queries/pg/Pg.h"
#include "store/queries/sqlite/Sqlite.h"

namespace korivano::queries {

void recordMembers(Store& store, const char* table, const std::vector<std::string>& members,
                   const std::optional<DateRange>& range,
                   const std::function<void(const StoredFields&)>& visit) {
    if (PgConnection* pg = store.pg())
        return pg::recordMembers(*pg, table, members, range, visit);
    sqlite::recordMembers(store.db(), table, members, range, visit);
}

} // namespace korivano::queries
