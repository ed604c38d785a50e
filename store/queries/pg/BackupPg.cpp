/*
 * Reads on the shared database. It can sum the stored byte length of the record texts over several
 * tables in one query, or hand a table's record texts to a visitor in key order. Table names are
 * quoted as identifiers before they enter the SQL.
 */
#include "store/Schema.h"
#include "store/queries/pg/Pg.h"

namespace korivano::queries::pg {

qint64 storedRecordBytes(PgConnection& db, const std::vector<std::string_view>& tables) {
    // Starting from "SELECT 0" keeps the query valid with no tables, which then gives 0. coalesce
    // turns an empty table's null sum into 0, so two tables of 100 and 0 bytes sum to 100.
    std::string sum = "SELECT 0";
    for (std::string_view table : tables)
        sum += " + (SELECT coalesce(sum(octet_length(data)), 0) FROM " +
               PgConnection::quoteIdentifier(table) + ")";
    // The single result row holds the total in its first column.
    return db.execPrepared(sum, {}).toInt64(0, 0);
}

void recordTextsInKeyOrder(PgConnection& db, std::string_view table,
                           const std::function<void(std::string_view record)>& visit) {
    // Text keys in byte order, as the local file sorts them.
    const PgResult r =
        db.execPrepared("SELECT data FROM " + PgConnection::quoteIdentifier(table) + " ORDER BY id" +
                            (schema::hasTextKey(table) ? " COLLATE \"C\"" : ""),
                        {});
    // Rows are visited in the order the query sorted them.
    for (int i = 0; i < r.rows(); ++i)
        visit(r.text(i, 0));
}

} // namespace korivano::queries::pg
