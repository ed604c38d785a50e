/*
 * Visits every record of a table in id order, or only those whose date falls between the bounds of
 * an optional range, and hands each one to the visitor through one reused StoredFields. The data
 * text is read locally first. When fields.read rejects it, the members are fetched from the server
 * for that id alone, using a second query that the server reads itself.
 */
#include "store/Keys.h"
#include "store/queries/pg/Pg.h"

namespace korivano::queries::pg {

void recordMembers(PgConnection& db, const char* table, const std::vector<std::string>& members,
                   const std::optional<DateRange>& range,
                   const std::function<void(const StoredFields&)>& visit) {
    // This is the per-record fallback query. Each member adds two columns, so member m starts at
    // column 2*m.
    std::string one = "SELECT ";
    for (size_t i = 0; i < members.size(); ++i)
        one += (i ? ", " : "") + cellColumns(members[i]);
    one += " FROM " + PgConnection::quoteIdentifier(table) + " WHERE id = $1";
    // With a range, $1 and $2 are bound to its from and to. Without a range, the query has no
    // parameters.
    const std::string all = "SELECT id, data FROM " + PgConnection::quoteIdentifier(table) +
                            (range ? " WHERE " + textBetween(key::kDate, 1, 2) : std::string()) +
                            " ORDER BY id";
    const PgResult r =
        db.execPrepared(all, range ? PgParams{param(range->from), param(range->to)} : PgParams{});
    // fields and values are reused across rows, so the visitor sees each row's contents only while
    // its call lasts.
    StoredFields fields(members);
    std::vector<StoredFields::Value> values(members.size());
    for (int i = 0; i < r.rows(); ++i) {
        if (!fields.read(r.text(i, 1))) {
            // The server's reading of the record's members (it holds only records it could read).
            const PgResult odd = db.execPrepared(one, {std::string(r.text(i, 0))});
            // If the fallback finds no row for that id, the record is skipped and the visitor is
            // not called for it.
            if (odd.rows() == 0)
                continue;
            for (size_t m = 0; m < members.size(); ++m)
                values[m] = storedValue(odd, 0, static_cast<int>(2 * m));
            fields.assign(values);
        }
        visit(fields);
    }
}

} // namespace korivano::queries::pg
