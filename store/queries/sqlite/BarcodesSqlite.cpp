#include "store/Keys.h"
#include "store/Lookups.h"
#include "store/queries/sqlite/Cells.h"
#include "store/queries/sqlite/Sqlite.h"

namespace korivano::queries::sqlite {

namespace {
// The code can stand for itself inside the stored JSON only when writing it as
// JSON text changes nothing.
bool plainInJson(std::string_view code) {
    for (const char c : code)
        if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
            return false;
    return true;
}
} // namespace

void barcodeHolders(SqliteDb& db, std::string_view table, std::string_view code,
                    const std::function<bool(qint64 id)>& visit) {
    // The media records carry their posters: instr() skips the parsing of
    // every record whose text does not even hold the code.
    const bool prefilter = plainInJson(code);
    std::string sql = "SELECT id FROM " + quoted(table) + " WHERE ";
    if (prefilter)
        sql += "instr(data, ?2) > 0 AND ";
    sql += std::string(sql::extract(key::kBarcode).view()) + " = ?1 ORDER BY id";
    SqliteStatement st = db.prepare(sql);
    st.bind(1, code);
    if (prefilter)
        st.bind(2, code);
    while (st.step())
        if (!visit(st.columnInt(0)))
            return;
}

void barcodesOf(SqliteDb& db, std::string_view table,
                const std::function<void(std::string_view code)>& visit) {
    SqliteStatement st = db.prepare("SELECT " + std::string(sql::extract(key::kBarcode).view()) + " FROM " +
                                    quoted(table) + " WHERE instr(data, '\"" + key::kBarcode + "\":') > 0");
    while (st.step())
        if (st.columnType(0) == SQLITE_TEXT)
            visit(st.columnText(0));
}

} // namespace korivano::queries::sqlite
