/*
 * Looks up which table and item a barcode code belongs to, and lists every stored code. Each
 * function runs one prepared query on the barcodes table.
 */
#include "store/queries/pg/Pg.h"

namespace korivano::queries::pg {

std::optional<BarcodeHolder> barcodeHolder(PgConnection& db, std::string_view key) {
    const PgResult r =
        db.execPrepared("SELECT tableName, itemId FROM barcodes WHERE code = $1", {param(key)});
    if (r.rows() == 0)
        return std::nullopt;
    // Only the first row is read: column 0 is the table name and column 1 the item id.
    return BarcodeHolder{std::string(r.text(0, 0)), r.toInt64(0, 1)};
}

void barcodeKeys(PgConnection& db, const std::function<void(std::string_view key)>& visit) {
    const PgResult r = db.execPrepared("SELECT code FROM barcodes", {});
    for (int i = 0; i < r.rows(); ++i)
        visit(r.text(i, 0));
}

} // namespace korivano::queries::pg
