#include "store/queries/Barcodes.h"

#include "store/Store.h"
#include "store/pg/PgConnection.h"
#include "store/queries/pg/Pg.h"
#include "store/queries/sqlite/Sqlite.h"

namespace korivano::queries {

void barcodeHolders(Store& store, std::string_view table, std::string_view code,
                    const std::function<bool(qint64 id)>& visit) {
    if (PgConnection* pg = store.pg())
        return pg::barcodeHolders(*pg, table, code, visit);
    sqlite::barcodeHolders(store.db(), table, code, visit);
}

void barcodesOf(Store& store, std::string_view table,
                const std::function<void(std::string_view code)>& visit) {
    if (PgConnection* pg = store.pg())
        return pg::barcodesOf(*pg, table, visit);
    sqlite::barcodesOf(store.db(), table, visit);
}

} // namespace korivano::queries
