#include "store/Keys.h"
#include "store/queries/pg/Pg.h"

namespace korivano::queries::pg {

namespace {

// The local start of a day as stored text. startOfDay, not 00:00: where
// summer time begins at midnight the day has no 00:00.
std::string isoStart(const QDate& day) {
    return *param(day.startOfDay(Qt::LocalTime));
}

QDate readDay(std::string_view text) {
    return QDate::fromString(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())),
                             Qt::ISODate);
}

// The buckets as array parameters: $1 their first days, $2 their UTC starts;
// then $3 and $4 the whole span (first start, end), for the planner: one range
// of the date index. The local time zone is the process's, so the bounds are
// worked out here. The texts are the program's own dates, without a comma nor
// a brace.
PgParams buckets(const std::vector<QDate>& starts, const QDateTime& end) {
    std::string days = "{", lo = "{";
    for (size_t i = 0; i < starts.size(); ++i) {
        const char* comma = i ? "," : "";
        days += comma + starts[i].toString(Qt::ISODate).toStdString();
        lo += comma + isoStart(starts[i]);
    }
    return {days + "}", lo + "}", isoStart(starts.front()), *param(end)};
}

// The records of the span, each with the first day of its bucket (d) and its
// record (doc). The buckets follow each other, so a record's bucket is the
// last whose start is not after its date: a binary search (width_bucket) over
// the date read once per record, not a comparison with every bucket.
std::string bucketed(const char* table) {
    return "SELECT ($1::text[])[width_bucket(x.dt, $2::text[])] AS d, x.doc FROM (SELECT doc, " +
           sortText(key::kDate) + " AS dt FROM " + table + " WHERE " + textBetween(key::kDate, 3, 4) +
           ") AS x";
}

} // namespace

void receiptsByTypeAndBucket(
    PgConnection& db, const std::vector<QDate>& starts, const QDateTime& end,
    const std::function<void(const Cell& type, const QDate& bucket, double amount)>& visit) {
    if (starts.empty())
        return;
    const PgResult r =
        db.execPrepared("SELECT jsonb_typeof(t), t #>> '{}', d, " + amountSums() +
                            " FROM (SELECT d, doc, nullif(doc->'type', 'null'::jsonb) AS t FROM (" +
                            bucketed("transactions") + ") AS y) AS r GROUP BY t, d",
                        buckets(starts, end));
    for (int i = 0; i < r.rows(); ++i)
        visit(cell(r, i, 0), readDay(r.text(i, 2)), amountSum(r, i, 3, &amountOf));
}

void expensesByBucket(PgConnection& db, const std::vector<QDate>& starts, const QDateTime& end,
                      const std::function<void(const QDate& bucket, double amount)>& visit) {
    if (starts.empty())
        return;
    const PgResult r =
        db.execPrepared("SELECT d, " + amountSums() + " FROM (" + bucketed("expenses") + ") AS r GROUP BY d",
                        buckets(starts, end));
    for (int i = 0; i < r.rows(); ++i)
        visit(readDay(r.text(i, 0)), amountSum(r, i, 1, &amountOf));
}

void receiptsByLocalDay(PgConnection& db, const QDate& first, const QDate& end,
                        const std::function<void(const QDate& day, double amount)>& visit) {
    // Every local day a bucket of its own; summed as the dashboard's total.
    std::vector<QDate> days;
    for (QDate d = first; d < end; d = d.addDays(1))
        days.push_back(d);
    if (days.empty())
        return;
    const PgResult r = db.execPrepared("SELECT d, " + amountSums() + " FROM (" + bucketed("transactions") +
                                           ") AS r GROUP BY d",
                                       buckets(days, end.startOfDay(Qt::LocalTime)));
    for (int i = 0; i < r.rows(); ++i)
        visit(readDay(r.text(i, 0)), amountSum(r, i, 1, &numericOf));
}

} // namespace korivano::queries::pg
