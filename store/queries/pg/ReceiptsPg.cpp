#include "store/Keys.h"
#include "store/queries/pg/Pg.h"

namespace korivano::queries::pg {

namespace {

std::string receiptColumns() {
    return "SELECT id, " + cellColumns(key::kDate) + ", " + cellColumns(key::kType) + ", " +
           cellColumns(key::kCustomerId) + ", " + cellColumns(key::kCustomerName) + ", " +
           cellColumns(key::kDescription) + ", " + cellColumns(key::kAmount) + " FROM transactions ";
}

void readReceipts(const PgResult& r, const ReceiptVisitor& visit) {
    ReceiptCells row;
    for (int i = 0; i < r.rows(); ++i) {
        row.id = r.toInt64(i, 0);
        row.date = cell(r, i, 1);
        row.type = cell(r, i, 3);
        row.customerId = cell(r, i, 5);
        row.customerName = cell(r, i, 7);
        row.description = cell(r, i, 9);
        row.amount = cell(r, i, 11);
        visit(row);
    }
}

// The sum of the amounts as SQLite's TOTAL() takes them: numbers as they are,
// a text by the number it starts with (read here, by numericOf).
double total(const PgResult& r) {
    return amountSum(r, 0, 0, &numericOf);
}

std::string typeSums() {
    return "SELECT jsonb_typeof(t), t #>> '{}', min(id), count(*), " + amountSums() +
           " FROM (SELECT id, doc, nullif(doc->'type', 'null'::jsonb) AS t FROM transactions ";
}

void readTypeSums(const PgResult& r, const std::function<void(const TypeSums&)>& visit) {
    TypeSums sums;
    for (int i = 0; i < r.rows(); ++i) {
        sums.type = cell(r, i, 0);
        sums.firstKey = r.toInt64(i, 2);
        sums.count = r.toInt64(i, 3);
        sums.amount = amountSum(r, i, 4, &amountOf);
        visit(sums);
    }
}

// The sums the server keeps per type, when every amount is stored as a
// number (false otherwise, nothing visited). A smallest key that was deleted
// is looked for again, and kept.
bool keptTypeSums(PgConnection& db, const std::function<void(const TypeSums&)>& visit) {
    const PgResult r = db.execPrepared("SELECT jsonb_typeof(nullif(t::jsonb, 'null')), nullif(t::jsonb, "
                                       "'null') #>> '{}', firstKey, records, "
                                       "numbers::float8, others, t FROM \"korivanoTypeSums\"",
                                       {});
    for (int i = 0; i < r.rows(); ++i)
        if (r.toInt64(i, 5) != 0)
            return false;
    TypeSums sums;
    for (int i = 0; i < r.rows(); ++i) {
        sums.type = cell(r, i, 0);
        sums.firstKey = r.isNull(i, 2) ? 0 : r.toInt64(i, 2);
        if (r.isNull(i, 2)) {
            const PgResult found = db.execPrepared(
                "UPDATE \"korivanoTypeSums\" SET firstKey = (SELECT min(id) FROM transactions WHERE "
                "coalesce((doc->'type')::text, 'null') = $1) WHERE t = $1 RETURNING firstKey",
                {std::string(r.text(i, 6))});
            if (found.rows() == 1 && !found.isNull(0, 0))
                sums.firstKey = found.toInt64(0, 0);
        }
        sums.count = r.toInt64(i, 3);
        sums.amount = r.toDouble(i, 4);
        visit(sums);
    }
    return true;
}

} // namespace

void receiptPage(PgConnection& db, qint64 limit, qint64 offset, const ReceiptVisitor& visit) {
    // Served by the date order index: only the page's rows are read.
    readReceipts(
        db.execPrepared(receiptColumns() + "ORDER BY " + newestFirst(key::kDate) + " LIMIT $1 OFFSET $2",
                        {param(limit), param(offset)}),
        visit);
}

void receiptsAbove(PgConnection& db, qint64 key, const ReceiptVisitor& visit) {
    readReceipts(db.execPrepared(receiptColumns() + "WHERE id > $1", {param(key)}), visit);
}

void receiptsOfCustomer(PgConnection& db, qint64 customerId, const ReceiptVisitor& visit) {
    // jsonb equality: 5 and 5.0 are the same number, "5" is not.
    readReceipts(db.execPrepared(receiptColumns() + "WHERE doc->'customerId' = $1::jsonb ORDER BY " +
                                     newestFirst(key::kDate),
                                 {param(customerId)}),
                 visit);
}

double receiptTotal(PgConnection& db, std::optional<qint64> above) {
    if (!above) {
        // Kept by the server as receipts come and go (see the shared schema),
        // unless an amount is stored otherwise than as a number.
        const PgResult kept = db.execPrepared(
            "SELECT coalesce(sum(numbers), 0)::float8, coalesce(sum(others), 0) FROM \"korivanoTypeSums\"",
            {});
        if (kept.toInt64(0, 1) == 0)
            return kept.toDouble(0, 0);
        // The whole table: a sum and a count the server may spread over parallel workers (a
        // jsonb_agg would keep it on one); the amounts stored as text, rare, are read after.
        const PgResult r = db.execPrepared(
            "SELECT coalesce(sum(CASE jsonb_typeof(doc->'amount') WHEN 'number' THEN (doc->'amount')::float8 "
            "WHEN 'boolean' THEN (CASE WHEN (doc->'amount')::boolean THEN 1 ELSE 0 END) END), 0), "
            "count(*) FILTER (WHERE jsonb_typeof(doc->'amount') = 'string') FROM transactions",
            {});
        double sum = r.toDouble(0, 0);
        if (r.toInt64(0, 1) > 0)
            sum +=
                total(db.execPrepared("SELECT 0, " + amountSums().substr(amountSums().find("jsonb_agg")) +
                                          " FROM transactions WHERE jsonb_typeof(doc->'amount') = 'string'",
                                      {}));
        return sum;
    }
    return total(
        db.execPrepared("SELECT " + amountSums() + " FROM transactions WHERE id > $1", {param(*above)}));
}

double receiptTotalBetween(PgConnection& db, const QDateTime& from, const QDateTime& to) {
    return total(db.execPrepared("SELECT " + amountSums() + " FROM transactions WHERE " +
                                     textBetween(key::kDate, 1, 2),
                                 {param(from), param(to)}));
}

void receiptsByType(PgConnection& db, std::optional<qint64> above,
                    const std::function<void(const TypeSums&)>& visit) {
    if (above) {
        readTypeSums(db.execPrepared(typeSums() + "WHERE id > $1) AS r GROUP BY t", {param(*above)}), visit);
        return;
    }
    if (keptTypeSums(db, visit))
        return;
    readTypeSums(db.execPrepared(typeSums() + ") AS r GROUP BY t", {}), visit);
}

void receiptsByTypeBetween(PgConnection& db, const QDateTime& from, const QDateTime& to,
                           const std::function<void(const TypeSums&)>& visit) {
    readTypeSums(db.execPrepared(typeSums() + "WHERE " + textBetween(key::kDate, 1, 2) + ") AS r GROUP BY t",
                                 {param(from), param(to)}),
                 visit);
}

void newestReceipts(PgConnection& db, int count,
                    const std::function<void(qint64 id, std::string_view record)>& visit) {
    const PgResult r =
        db.execPrepared("SELECT id, data FROM transactions ORDER BY " + newestFirst(key::kDate) + " LIMIT $1",
                        {param(count)});
    for (int i = 0; i < r.rows(); ++i)
        visit(r.toInt64(i, 0), r.text(i, 1));
}

void shopLineLabelsNewestFirst(PgConnection& db,
                               const std::function<bool(const Cell& date, const Cell& label)>& visit) {
    // Read a slice of sales at a time: the reader usually stops after a few.
    constexpr qint64 kSlice = 200;
    const std::string sql =
        "SELECT " + cellColumns(key::kDate, "s.doc") + ", " + cellColumns("label", "l.v") +
        " FROM (SELECT id, doc FROM transactions WHERE doc->'type' = '\"boutique\"'::jsonb "
        "ORDER BY " +
        newestFirst(key::kDate) +
        " LIMIT $1 OFFSET $2) AS s, jsonb_array_elements(CASE WHEN "
        "jsonb_typeof(s.doc->'lines') = 'array' THEN s.doc->'lines' END) WITH ORDINALITY "
        "AS l(v, n) ORDER BY " +
        newestFirst(key::kDate) + ", n";
    for (qint64 offset = 0;; offset += kSlice) {
        const PgResult r = db.execPrepared(sql, {param(kSlice), param(offset)});
        for (int i = 0; i < r.rows(); ++i)
            if (!visit(cell(r, i, 0), cell(r, i, 2)))
                return;
        if (r.rows() == 0) {
            // A slice of sales without lines is not the end: look whether any sale is left.
            const PgResult more = db.execPrepared(
                "SELECT 1 FROM transactions WHERE doc->'type' = '\"boutique\"'::jsonb OFFSET $1 LIMIT 1",
                {param(offset + kSlice)});
            if (more.rows() == 0)
                return;
        }
    }
}

} // namespace korivano::queries::pg
