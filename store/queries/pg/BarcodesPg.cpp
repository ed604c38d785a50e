#include "store/queries/pg/Pg.h"

namespace korivano::queries::pg {

// Both read through the barcode indexes of the shared schema (doc->>'barcode').
void barcodeHolders(PgConnection& db, std::string_view table, std::string_view code,
                    const std::function<bool(qint64 id)>& visit) {
    const PgResult r = db.execPrepared("SELECT id FROM " + PgConnection::quoteIdentifier(table) +
                                           " WHERE doc->>'barcode' = $1 AND jsonb_typeof(doc->'barcode') = "
                                           "'string' ORDER BY id",
                                       {param(code)});
    for (int i = 0; i < r.rows(); ++i)
        if (!visit(r.toInt64(i, 0)))
            return;
}

void barcodesOf(PgConnection& db, std::string_view table,
                const std::function<void(std::string_view code)>& visit) {
    const PgResult r = db.execPrepared("SELECT doc->>'barcode' FROM " + PgConnection::quoteIdentifier(table) +
                                           " WHERE jsonb_typeof(doc->'barcode') = 'string'",
                                       {});
    for (int i = 0; i < r.rows(); ++i)
        visit(r.text(i, 0));
}

} // namespace korivano::queries::pg
