/*
 * Answers stock questions over the products table and one count over the cyber machines table. The
 * low-stock count and the low-stock list share one WHERE clause, so the count always matches the
 * number of rows the list yields. Product rows come back as id and whole record text, in no set
 * order.
 */
#include "store/Keys.h"
#include "store/queries/sqlite/Sqlite.h"

namespace korivano::queries::sqlite {

namespace {
// An absent stock reads as 0 and a stock written as text counts by its value.
constexpr char kLowStock[] =
    " WHERE stock IS NULL OR stock < 5 OR (typeof(stock) = 'text' AND CAST(stock AS REAL) < 5)";
} // namespace

qint64 lowStockCount(SqliteDb& db) {
    return db.scalarInt(joinText("SELECT COUNT(*) FROM ", table::kProducts, kLowStock));
}

void lowStockProducts(SqliteDb& db, const std::function<void(qint64 id, std::string_view record)>& visit) {
    SqliteStatement st = db.prepare(joinText("SELECT id, data FROM ", table::kProducts, kLowStock));
    while (st.step())
        visit(st.columnInt(0), st.columnText(1));
}

void productRecords(SqliteDb& db, const std::function<void(qint64 id, std::string_view record)>& visit) {
    SqliteStatement st = db.prepare(joinText("SELECT id, data FROM ", table::kProducts));
    while (st.step())
        visit(st.columnInt(0), st.columnText(1));
}

qint64 runningMachineCount(SqliteDb& db) {
    // Only an isRunning of exactly 1 counts; 0, NULL or any other value does not.
    return db.scalarInt(joinText("SELECT COUNT(*) FROM ", table::kCyberMachines, " WHERE isRunning = 1"));
}

} // namespace korivano::queries::sqlite
