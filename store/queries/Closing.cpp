#include "store/queries/Closing.h"

#include "store/Store.h"
#include "store/pg/PgConnection.h"
#include "store/queries/pg/Pg.h"
#include "store/queries/sqlite/Sqlite.h"

namespace korivano::queries {

std::optional<std::string> lastClosing(Store& store, const QString& day) {
    if (PgConnection* pg = store.pg())
        return pg::lastClosing(*pg, day);
    return sqlite::lastClosing(store.db(), day);
}

void closingsNewestFirst(Store& store, const std::function<void(std::string_view record)>& visit) {
    if (PgConnection* pg = store.pg())
        return pg::closingsNewestFirst(*pg, visit);
    sqlite::closingsNewestFirst(store.db(), visit);
}

} // namespace korivano::queries
