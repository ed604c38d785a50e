#include "store/Keys.h"
#include "store/queries/pg/Pg.h"

namespace korivano::queries::pg {

namespace {

// A stock that is none, a number below 5, or a record's JSON read as text
// (which reads as 0) is low on the server's side; a stock written as text is
// read here, by the number it starts with.
constexpr char kLowOrText[] =
    " WHERE CASE WHEN jsonb_typeof(doc->'stock') = 'number' THEN (doc->'stock')::numeric < 5 ELSE true END";

bool low(const PgResult& r, int row, int first) {
    const Cell stock = cell(r, row, first);
    return stock.kind != Cell::Kind::Text || r.text(row, first) != "string" || numericOf(stock) < 5;
}

} // namespace

qint64 lowStockCount(PgConnection& db) {
    const PgResult r = db.execPrepared(
        "SELECT count(*) FILTER (WHERE jsonb_typeof(doc->'stock') IS DISTINCT FROM 'string'), "
        "jsonb_agg(doc->'stock') FILTER (WHERE jsonb_typeof(doc->'stock') = 'string') FROM products" +
            std::string(kLowOrText),
        {});
    qint64 count = r.toInt64(0, 0);
    if (!r.isNull(0, 1)) {
        const Json texts = Json::parse(r.text(0, 1), nullptr, false);
        for (const Json& t : texts)
            if (t.is_string() && numericOf(Cell{Cell::Kind::Text, t.get_ref<const std::string&>(), 0}) < 5)
                ++count;
    }
    return count;
}

void lowStockProducts(PgConnection& db,
                      const std::function<void(qint64 id, std::string_view record)>& visit) {
    const PgResult r =
        db.execPrepared("SELECT id, data, " + cellColumns(key::kStock) + " FROM products" + kLowOrText, {});
    for (int i = 0; i < r.rows(); ++i)
        if (low(r, i, 2))
            visit(r.toInt64(i, 0), r.text(i, 1));
}

void productRecords(PgConnection& db, const std::function<void(qint64 id, std::string_view record)>& visit) {
    const PgResult r = db.execPrepared("SELECT id, data FROM products", {});
    for (int i = 0; i < r.rows(); ++i)
        visit(r.toInt64(i, 0), r.text(i, 1));
}

qint64 runningMachineCount(PgConnection& db) {
    return db
        .execPrepared(
            "SELECT count(*) FROM \"cyberMachines\" WHERE doc->'isRunning' IN ('1'::jsonb, 'true'::jsonb)",
            {})
        .toInt64(0, 0);
}

} // namespace korivano::queries::pg
