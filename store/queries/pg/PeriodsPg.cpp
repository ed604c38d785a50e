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

// The buckets as three array parameters (first day, UTC start, UTC end): the
// local time zone is the process's, so the bounds are worked out here and each
// bucket is a range over the date index. The texts are the program's own dates,
// without a comma nor a brace.
PgParams buckets(const std::vector<QDate>& starts, const QDate& end) {
    std::string days = "{", lo = "{", hi = "{";
    for (size_t i = 0; i < starts.size(); ++i) {
        const QDate next = i + 1 < starts.size() ? starts[i + 1] : end;
        const char* comma = i ? "," : "";
        days += comma + starts[i].toString(Qt::ISODate).toStdString();
        lo += comma + isoStart(starts[i]);
        hi += comma + isoStart(next);
    }
    // And the whole span, for the planner: one range of the date index, then the buckets.
    return {days + "}", lo + "}", hi + "}", isoStart(starts.front()), isoStart(end)};
}

constexpr char kBuckets[] = "unnest($1::text[], $2::text[], $3::text[]) AS b(d, lo, hi) JOIN ";

std::string inBucket() {
    return textBetween(key::kDate, 4, 5) + " AND " + sortText(key::kDate) + " >= b.lo AND " +
           sortText(key::kDate) + " < b.hi";
}

} // namespace

void receiptsByTypeAndBucket(
    PgConnection& db, const std::vector<QDate>& starts, const QDate& end,
    const std::function<void(const Cell& type, const QDate& bucket, double amount)>& visit) {
    if (starts.empty())
        return;
    const PgResult r =
        db.execPrepared("SELECT jsonb_typeof(t), t #>> '{}', d, " + amountSums() +
                            " FROM (SELECT b.d, doc, nullif(doc->'type', 'null'::jsonb) AS t FROM " +
                            kBuckets + "transactions ON " + inBucket() + ") AS r GROUP BY t, d",
                        buckets(starts, end));
    for (int i = 0; i < r.rows(); ++i)
        visit(cell(r, i, 0), readDay(r.text(i, 2)), amountSum(r, i, 3, &amountOf));
}

void expensesByBucket(PgConnection& db, const std::vector<QDate>& starts, const QDate& end,
                      const std::function<void(const QDate& bucket, double amount)>& visit) {
    if (starts.empty())
        return;
    const PgResult r = db.execPrepared("SELECT b.d, " + amountSums() + " FROM " + kBuckets + "expenses ON " +
                                           inBucket() + " GROUP BY b.d",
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
    const PgResult r = db.execPrepared("SELECT b.d, " + amountSums() + " FROM " + kBuckets +
                                           "transactions ON " + inBucket() + " GROUP BY b.d",
                                       buckets(days, end));
    for (int i = 0; i < r.rows(); ++i)
        visit(readDay(r.text(i, 0)), amountSum(r, i, 1, &numericOf));
}

} // namespace korivano::queries::pg
