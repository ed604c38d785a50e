/*
 * Queries over the sales in the transactions table, limited by a SalesScope to one type and, when
 * the category is not empty, to one category. scopeSql and bindScope must agree: the scope's one
 * or two placeholders always come first in the WHERE. bindScope returns the index of the next free
 * placeholder, so every later condition is bound from that index. Any other condition is appended
 * after the scope with AND.
 */
#include "store/Json.h"
#include "store/Keys.h"
#include "store/queries/sqlite/Cells.h"
#include "store/queries/sqlite/Sqlite.h"

namespace korivano::queries::sqlite {

namespace {

constexpr auto kFromSalesWhere = joinText(" FROM ", table::kTransactions, " WHERE ");

std::string scopeSql(const SalesScope& scope) {
    // The trailing space lets an "AND ..." condition follow directly.
    return scope.category.empty() ? "type = ? " : "type = ? AND category = ? ";
}

// Binds the scope; gives the next bind index.
int bindScope(const SalesScope& scope, SqliteStatement& st) {
    st.bind(1, std::string_view(scope.type));
    if (scope.category.empty())
        return 2;
    st.bind(2, std::string_view(scope.category));
    return 3;
}

} // namespace

// Placeholder indexes follow the scope. With a category and a key given, type is 1, category 2,
// the key 3, limit 4 and offset 5. With neither, limit is 2 and offset 3.
void salesPage(SqliteDb& db, const SalesScope& scope, std::optional<qint64> above, qint64 limit,
               qint64 offset, const SaleVisitor& visit) {
    // The order of the stored dates (ISO text in UTC, so the order of the
    // instants), equal dates in key order; the (type, date) index serves it.
    SqliteStatement st = db.prepare(
        joinText("SELECT id, date, ", sql::extract(key::kCustomerName), ", ", sql::extract(key::kDescription),
                 ", ", sql::extract(key::kAmount), ", ", sql::extract(key::kInvoiceNumber), kFromSalesWhere)
            .str() +
        scopeSql(scope) + (above ? "AND id > ?" : "") + " ORDER BY date DESC, id LIMIT ? OFFSET ?");
    int next = bindScope(scope, st);
    if (above)
        st.bind(next++, static_cast<int64_t>(*above));
    st.bind(next, static_cast<int64_t>(limit)).bind(next + 1, static_cast<int64_t>(offset));
    SaleCells row;
    while (st.step()) {
        row.id = st.columnInt(0);
        row.date = cell(st, 1);
        row.customerName = cell(st, 2);
        row.description = cell(st, 3);
        row.amount = cell(st, 4);
        row.invoiceNumber = cell(st, 5);
        visit(row);
    }
}

// The scope's placeholders are bound first, and their returned index places the key right after
// them. The count is 0 when no row is stepped.
qint64 salesCountUpTo(SqliteDb& db, const SalesScope& scope, qint64 key) {
    SqliteStatement st =
        db.prepare("SELECT count(*)" + kFromSalesWhere.str() + scopeSql(scope) + "AND id <= ?");
    st.bind(bindScope(scope, st), static_cast<int64_t>(key));
    return st.step() ? st.columnInt(0) : 0;
}

void saleKeys(SqliteDb& db, const SalesScope& scope, const std::function<void(qint64)>& visit) {
    // Keys come in no set order, since there is no ORDER BY.
    SqliteStatement st = db.prepare("SELECT id" + kFromSalesWhere.str() + scopeSql(scope));
    bindScope(scope, st);
    while (st.step())
        visit(st.columnInt(0));
}

void saleKeysAmong(SqliteDb& db, const SalesScope& scope, const std::vector<qint64>& keys,
                   const std::function<void(qint64)>& visit) {
    // The keys travel as one JSON array bound to a single placeholder and are expanded by
    // json_each, so any number fits one statement. An empty vector gives "[]" and matches nothing,
    // and a repeated key still yields its sale once.
    Json ids = Json::array();
    for (qint64 id : keys)
        ids.push_back(id);
    SqliteStatement st = db.prepare("SELECT id" + kFromSalesWhere.str() + scopeSql(scope) +
                                    "AND id IN (SELECT value FROM json_each(?))");
    st.bind(bindScope(scope, st), ids.dump());
    while (st.step())
        visit(st.columnInt(0));
}

} // namespace korivano::queries::sqlite
