/*
 * Looks up barcodes in the SQLite store. It either finds the table and item id that hold one code,
 * or visits every stored code.
 */
#include "store/queries/sqlite/Sqlite.h"

namespace korivano::queries::sqlite {

std::optional<BarcodeHolder> barcodeHolder(SqliteDb& db, std::string_view key) {
    SqliteStatement st = db.prepare("SELECT tableName, itemId FROM barcodes WHERE code = ?");
    st.bind(1, key);
    // No row for the code gives nullopt. If several rows match, only the first one is used.
    if (!st.step())
        return std::nullopt;
    return BarcodeHolder{std::string(st.columnText(0)), st.columnInt(1)};
}

void barcodeKeys(SqliteDb& db, const std::function<void(std::string_view key)>& visit) {
    SqliteStatement st = db.prepare("SELECT code FROM barcodes");
    while (st.step())
        visit(st.columnText(0));
}

} // namespace korivano::queries::sqlite
