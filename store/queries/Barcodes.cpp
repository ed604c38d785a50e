/*
 * Looks up barcode keys through the store's backend: PostgreSQL when store.pg() gives a
 * connection, SQLite otherwise.
 */
#include "store/queries/Barcodes.h"

#include "store/Store.h"
#include "store/pg/PgConnection.h"
#include "store/queries/pg/Pg.h"
#include "store/queries/sqlite/Sqlite.h"

namespace korivano::queries {

// The key is passed as given; std::nullopt when no item holds it.
std::optional<BarcodeHolder> barcodeHolder(Store& store, std::string_view key) {
    if (PgConnection* pg = store.pg())
        return pg::barcodeHolder(*pg, key);
    return sqlite::barcodeHolder(store.db(), key);
}

void barcodeKeys(Store& store, const std::function<void(std::string_view key)>& visit) {
    if (PgConnection* pg = store.pg())
        return pg::barcodeKeys(*pg, visit);
    sqlite::barcodeKeys(store.db(), visit);
}

} // namespace korivano::queries
