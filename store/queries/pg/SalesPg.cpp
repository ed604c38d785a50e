/*
 * Builds parameterised queries over the transactions table, scoped by type and an optional
 * category. textIs matches a member only when its JSON type is string. scopeSql and scopeParams
 * must agree: the type is always $1 and the category is $2 only when set. Every later placeholder
 * is numbered from params.size() after its push. salesPage reads a page of sales newest first by
 * date. The other functions count or list ids within the same scope.
 */
#include "store/Keys.h"
#include "store/queries/pg/Pg.h"

namespace korivano::queries::pg {

namespace {

// A text member equal to the parameter: a number stored as "5" is not the text "5".
std::string textIs(std::string_view member, int n) {
    return "(CASE WHEN jsonb_typeof(doc->'" + std::string(member) + "') = 'string' THEN doc->>'" +
           std::string(member) + "' END) = $" + std::to_string(n);
}

// Ends with a space so that callers can append "AND ..." directly. The placeholders here must
// match the order in which scopeParams pushes values.
std::string scopeSql(const SalesScope& scope) {
    return " FROM transactions WHERE " + textIs(key::kType, 1) +
           (scope.category.empty() ? std::string() : " AND " + textIs(key::kCategory, 2)) + " ";
}

PgParams scopeParams(const SalesScope& scope) {
    PgParams params{scope.type};
    if (!scope.category.empty())
        params.push_back(scope.category);
    return params;
}

} // namespace

void salesPage(PgConnection& db, const SalesScope& scope, std::optional<qint64> above, qint64 limit,
               qint64 offset, const SaleVisitor& visit) {
    PgParams params = scopeParams(scope);
    std::string sql = "SELECT id, " + cellColumns(key::kDate) + ", " + cellColumns(key::kCustomerName) +
                      ", " + cellColumns(key::kDescription) + ", " + cellColumns(key::kAmount) + ", " +
                      cellColumns(key::kInvoiceNumber) + scopeSql(scope);
    if (above) {
        params.push_back(param(*above));
        // The placeholder number is taken after the push. With a category this gives type $1,
        // category $2 and above $3, so only ids above that key are read.
        sql += "AND id > $" + std::to_string(params.size()) + " ";
    }
    // A negative limit is none: LIMIT NULL reads them all.
    params.push_back(limit < 0 ? PgParam() : param(limit));
    params.push_back(param(offset));
    // LIMIT takes the second-to-last parameter and OFFSET the last. With no category and no above,
    // this gives type $1, limit $2 and offset $3.
    sql += "ORDER BY " + newestFirst(key::kDate) + " LIMIT $" + std::to_string(params.size() - 1) +
           "::bigint OFFSET $" + std::to_string(params.size()) + "::bigint";
    const PgResult r = db.execPrepared(sql, params);
    SaleCells row;
    for (int i = 0; i < r.rows(); ++i) {
        row.id = r.toInt64(i, 0);
        row.date = cell(r, i, 1);
        // Each cellColumns adds two columns, so the five members begin at columns 1, 3, 5, 7 and
        // 9. row is reused for every visit.
        row.customerName = cell(r, i, 3);
        row.description = cell(r, i, 5);
        row.amount = cell(r, i, 7);
        row.invoiceNumber = cell(r, i, 9);
        visit(row);
    }
}

// Counts the scoped rows whose id is at most key. The key is pushed after the scope parameters, so
// it takes the next number.
qint64 salesCountUpTo(PgConnection& db, const SalesScope& scope, qint64 key) {
    PgParams params = scopeParams(scope);
    params.push_back(param(key));
    return db
        .execPrepared("SELECT count(*)" + scopeSql(scope) + "AND id <= $" + std::to_string(params.size()),
                      params)
        .toInt64(0, 0);
}

// There is no ORDER BY, so ids arrive in whatever order the server returns them.
void saleKeys(PgConnection& db, const SalesScope& scope, const std::function<void(qint64)>& visit) {
    const PgResult r = db.execPrepared("SELECT id" + scopeSql(scope), scopeParams(scope));
    for (int i = 0; i < r.rows(); ++i)
        visit(r.toInt64(i, 0));
}

void saleKeysAmong(PgConnection& db, const SalesScope& scope, const std::vector<qint64>& keys,
                   const std::function<void(qint64)>& visit) {
    // Builds a Postgres array literal such as {3,7,12}. An empty keys vector gives {}, which
    // matches no row.
    std::string list = "{";
    for (size_t i = 0; i < keys.size(); ++i)
        list += (i ? "," : "") + std::to_string(keys[i]);
    PgParams params = scopeParams(scope);
    params.push_back(list + "}");
    const PgResult r = db.execPrepared("SELECT id" + scopeSql(scope) + "AND id = ANY($" +
                                           std::to_string(params.size()) + "::bigint[])",
                                       params);
    for (int i = 0; i < r.rows(); ++i)
        visit(r.toInt64(i, 0));
}

} // namespace korivano::queries::pg
