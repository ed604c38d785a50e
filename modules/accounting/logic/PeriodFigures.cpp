/*
 * Turns a period choice into calendar dates and a comparison window, then reads receipts per
 * transaction type and expenses per day or per month from the store for both windows. periodOf and
 * previousPeriod fix the dates, and comparedUntil cuts the previous window at the same elapsed
 * instant; computePeriodFigures takes all three. It lays the results out as parallel vectors:
 * receipts, typeTotals and previousTypeTotals hold one entry per element of types, and each series
 * holds one entry per bucket. periodText, changeText and periodCsv only format a finished
 * PeriodFigures and depend on those matching sizes.
 */
#include "modules/accounting/logic/PeriodFigures.h"

#include "core/TransactionTypes.h"
#include "host/Clock.h"
#include "modules/accounting/logic/JournalRows.h"
#include "store/Keys.h"
#include "store/Store.h"
#include "store/queries/Periods.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace korivano {

namespace {

// The modules in the order of the navigation; any other type follows.
constexpr const char* kModuleOrder[] = {"service", "boutique", "videoclub", "cyber"};
// Beyond this many days a chart by day has bars too thin to read.
constexpr qint64 kMostDays = 62;

// Index in kModuleOrder, or 4 for any other type, so the stable sort below puts unknown types
// after the four modules and keeps them in the order they were added.
int typeRank(const QString& type) {
    for (int i = 0; i < 4; ++i)
        if (type == QLatin1String(kModuleOrder[i]))
            return i;
    return 4;
}

// Receipts per type and bucket; starts holds the first day of each bucket, end
// the day after the last.
struct Rows {
    // Keyed by the type text as textOf reads it, then by the bucket date the query reports;
    // amounts reported twice for one pair are summed.
    std::map<QString, std::map<QDate, double>> byType;
};

// Both row readers pass the query half-open bounds: each start in starts begins a bucket, and end
// is excluded.
Rows receiptRows(Store& store, const std::vector<QDate>& starts, const QDateTime& end) {
    Rows rows;
    queries::receiptsByTypeAndBucket(store, starts, end,
                                     [&](const queries::Cell& type, const QDate& bucket, double amount) {
                                         rows.byType[queries::textOf(type)][bucket] += amount;
                                     });
    return rows;
}

std::map<QDate, double> expenseRows(Store& store, const std::vector<QDate>& starts, const QDateTime& end) {
    std::map<QDate, double> rows;
    queries::expensesByBucket(store, starts, end,
                              [&](const QDate& bucket, double amount) { rows[bucket] += amount; });
    return rows;
}

QString day(const QDate& d) {
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

// Quotes only when the text holds the separator, a quote or a line break, doubling inner quotes:
// Dupont; "Jo" becomes "Dupont; ""Jo""".
QByteArray csvField(const QString& text) {
    QByteArray bytes = text.toUtf8();
    if (bytes.contains(';') || bytes.contains('"') || bytes.contains('\n') || bytes.contains('\r'))
        bytes = '"' + bytes.replace('"', "\"\"") + '"';
    return bytes;
}

// Rounds to the nearest whole number with halves away from zero: 12.5 gives 13, -12.5 gives -13.
QByteArray csvAmount(double value) {
    return QByteArray::number(static_cast<qint64>(std::llround(value)));
}

// A percent as a French spreadsheet reads it (comma), empty without a base.
QByteArray csvChange(double now, double before) {
    // No base gives an empty cell rather than a division by zero. The divisor is the absolute
    // base, so now 150 against before -100 gives 250,0 and reads as a rise.
    if (before == 0)
        return {};
    return QByteArray::number((now - before) / std::fabs(before) * 100, 'f', 1).replace('.', ',');
}

} // namespace

// Custom and any value outside the switch fall through to the custom label.
QString periodKindLabel(PeriodKind kind) {
    switch (kind) {
    case PeriodKind::Today:
        return QStringLiteral("Aujourd’hui");
    case PeriodKind::Yesterday:
        return QStringLiteral("Hier");
    case PeriodKind::ThisWeek:
        return QStringLiteral("Cette semaine");
    case PeriodKind::ThisMonth:
        return QStringLiteral("Ce mois");
    case PeriodKind::LastMonth:
        return QStringLiteral("Mois dernier");
    case PeriodKind::ThisYear:
        return QStringLiteral("Cette année");
    case PeriodKind::Custom:
        break;
    }
    return QStringLiteral("Période personnalisée");
}

Period periodOf(PeriodKind kind, const QDate& today, const QDate& from, const QDate& to) {
    const QDate monthStart(today.year(), today.month(), 1);
    switch (kind) {
    case PeriodKind::Today:
        return {today, today};
    case PeriodKind::Yesterday:
        return {today.addDays(-1), today.addDays(-1)};
    case PeriodKind::ThisWeek: {
        // dayOfWeek counts Monday as 1, so a Wednesday (3) steps back 2 days to its Monday.
        const QDate monday = today.addDays(1 - today.dayOfWeek());
        return {monday, monday.addDays(6)};
    }
    case PeriodKind::ThisMonth:
        return {monthStart, monthStart.addMonths(1).addDays(-1)};
    case PeriodKind::LastMonth:
        // From any day in March this gives 1 February to the last day of February.
        return {monthStart.addMonths(-1), monthStart.addDays(-1)};
    case PeriodKind::ThisYear:
        return {QDate(today.year(), 1, 1), QDate(today.year(), 12, 31)};
    case PeriodKind::Custom:
        break;
    }
    // Custom: an invalid from becomes today and an invalid to becomes from, so both missing give
    // today alone; reversed dates are swapped.
    const QDate a = from.isValid() ? from : today;
    const QDate b = to.isValid() ? to : a;
    return a <= b ? Period{a, b} : Period{b, a};
}

// Month and year periods start on the 1st, so stepping first back one month or year lands on the
// previous calendar unit's first day. Every other kind, including a custom span of whole months,
// takes as many days just before: 8 to 14 compares with 1 to 7.
Period previousPeriod(const Period& period, PeriodKind kind) {
    switch (kind) {
    case PeriodKind::ThisMonth:
    case PeriodKind::LastMonth:
        return {period.first.addMonths(-1), period.first.addDays(-1)};
    case PeriodKind::ThisYear:
        return {period.first.addYears(-1), period.first.addDays(-1)};
    default:
        return {period.first.addDays(-period.days()), period.first.addDays(-1)};
    }
}

// Invalid whenever local today lies outside the period. For LastMonth built from the same today,
// the period has already ended, so this always returns invalid.
QDateTime comparedUntil(const Period& period, PeriodKind kind, const QDateTime& now) {
    const QDateTime local = now.toLocalTime();
    const QDate today = local.date();
    if (today < period.first || today > period.last)
        return {};
    QDate same;
    switch (kind) {
    case PeriodKind::ThisMonth:
    case PeriodKind::LastMonth:
        // 31 March gives 28 or 29 February.
        same = today.addMonths(-1); // Qt keeps within the month: its last day
        break;
    case PeriodKind::ThisYear:
        same = today.addYears(-1);
        break;
    default:
        // Under ThisWeek a Thursday maps to the Thursday seven days earlier.
        same = today.addDays(-period.days());
    }
    // The cut keeps now's local clock time, so both windows end at the same hour of their day.
    return QDateTime(same, local.time(), Qt::LocalTime);
}

QString previousPeriodText(const Period& previous, const QDateTime& until) {
    if (!until.isValid())
        return periodText(previous);
    const QDateTime local = until.toLocalTime();
    // The shown end is the cut's date and time, not previous.last.
    return QStringLiteral("du %1 au %2 à %3")
        .arg(day(previous.first), day(local.date()), local.toString(QStringLiteral("HH:mm")));
}

QString periodText(const Period& period) {
    if (period.first == period.last)
        return QStringLiteral("du ") + day(period.first);
    return QStringLiteral("du %1 au %2").arg(day(period.first), day(period.last));
}

// The result always echoes the three inputs, even when the store holds nothing for them.
PeriodFigures computePeriodFigures(Store& store, const Period& period, const Period& previous,
                                   const QDateTime& previousUntil) {
    PeriodFigures f;
    f.period = period;
    f.previous = previous;
    f.previousUntil = previousUntil;
    const QDateTime previousEnd =
        previousUntil.isValid() ? previousUntil : previous.last.addDays(1).startOfDay(Qt::LocalTime);
    // A whole year (365 days) goes by month; a whole month (at most 31 days) goes by day.
    f.byMonth = period.days() > kMostDays;
    // The first bucket of a period by month starts with the period, not with its month.
    std::vector<QDate> starts;
    // For 15 January to 20 April, buckets are 1 Jan, 1 Feb, 1 Mar and 1 Apr, while starts hold 15
    // Jan, 1 Feb, 1 Mar and 1 Apr, so no receipt before the period is read.
    for (QDate d = f.byMonth ? QDate(period.first.year(), period.first.month(), 1) : period.first;
         d <= period.last; d = f.byMonth ? d.addMonths(1) : d.addDays(1)) {
        f.buckets.push_back(d);
        starts.push_back(std::max(d, period.first));
    }
    // Midnight after the last day, so the last day is read whole.
    const QDateTime end = period.last.addDays(1).startOfDay(Qt::LocalTime);

    const Rows now = receiptRows(store, starts, end);
    // The previous period is only summed: one bucket.
    const Rows before = receiptRows(store, {previous.first}, previousEnd);
    // Types with receipts now come first in map order, then types found only before, then each
    // module still missing. This keeps all four modules present even at zero before the stable
    // sort ranks them.
    for (const auto& [type, days] : now.byType)
        f.types.push_back(type);
    for (const auto& [type, days] : before.byType)
        if (!now.byType.count(type))
            f.types.push_back(type);
    for (const char* known : kModuleOrder)
        if (std::find(f.types.begin(), f.types.end(), QLatin1String(known)) == f.types.end())
            f.types.push_back(QString::fromLatin1(known));
    std::stable_sort(f.types.begin(), f.types.end(),
                     [](const QString& a, const QString& b) { return typeRank(a) < typeRank(b); });

    // Index of the last start not after d. With starts {15 Jan, 1 Feb}, 20 Jan gives 0; a date
    // before every start also gives 0.
    const auto bucketOf = [&](const QDate& d) {
        const auto it = std::upper_bound(starts.begin(), starts.end(), d);
        return it == starts.begin() ? 0 : static_cast<size_t>(it - starts.begin() - 1);
    };
    for (const QString& type : f.types) {
        std::vector<double> series(f.buckets.size(), 0);
        double total = 0;
        if (const auto it = now.byType.find(type); it != now.byType.end())
            for (const auto& [d, amount] : it->second) {
                series[bucketOf(d)] += amount;
                total += amount;
            }
        double old = 0;
        if (const auto it = before.byType.find(type); it != before.byType.end())
            for (const auto& [d, amount] : it->second)
                old += amount;
        f.receipts.push_back(std::move(series));
        f.typeTotals.push_back(total);
        f.previousTypeTotals.push_back(old);
        f.receiptTotal += total;
        f.previousReceipts += old;
    }
    // Expenses follow the same bucketing, with no split by type.
    f.expenses.assign(f.buckets.size(), 0);
    for (const auto& [d, amount] : expenseRows(store, starts, end)) {
        f.expenses[bucketOf(d)] += amount;
        f.expenseTotal += amount;
    }
    for (const auto& [d, amount] : expenseRows(store, {previous.first}, previousEnd))
        f.previousExpenses += amount;
    return f;
}

std::vector<double> dailyReceipts(Store& store, const QDate& today, int days) {
    // With days 7 and today the 10th, first is the 4th and the read ends at midnight starting the
    // 11th. Dates outside 0..days-1 are dropped, and a negative days gives an empty vector.
    const QDate first = today.addDays(1 - days);
    std::vector<double> out(static_cast<size_t>(std::max(days, 0)), 0);
    queries::receiptsByLocalDay(store, first, today.addDays(1), [&](const QDate& day, double amount) {
        const qint64 at = first.daysTo(day);
        if (at >= 0 && at < days)
            out[static_cast<size_t>(at)] += amount;
    });
    return out;
}

// 110 against 100 gives "10,0", chopped to "+10 %". -0.04 % rounds to "-0,0", becomes "-0", then
// "0 %". +0.04 % also shows "0 %", since the plus is withheld from a zero text.
QString changeText(double now, double before) {
    if (before == 0)
        return QStringLiteral("—");
    const double change = (now - before) / std::fabs(before) * 100;
    QString text = QString::number(change, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
    if (text.endsWith(QLatin1String(",0")))
        text.chop(2);
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return (change > 0 && text != QLatin1String("0") ? QStringLiteral("+") : QString()) + text +
           QStringLiteral(" %");
}

QByteArray periodCsv(const PeriodFigures& f) {
    // Starts with the UTF-8 mark the header describes.
    QByteArray out("\xEF\xBB\xBF");
    // Joins fields with ';' and ends each line with CRLF; an empty list writes a blank line.
    const auto line = [&out](std::initializer_list<QByteArray> fields) {
        bool first = true;
        for (const QByteArray& field : fields) {
            if (!first)
                out += ';';
            out += field;
            first = false;
        }
        out += "\r\n";
    };
    line({csvField(QStringLiteral("Période")), csvField(periodText(f.period))});
    line({csvField(QStringLiteral("Période précédente")),
          csvField(previousPeriodText(f.previous, f.previousUntil))});
    line({});
    line({csvField(QStringLiteral("Rubrique")), csvField(QStringLiteral("Période")),
          csvField(QStringLiteral("Période précédente")), csvField(QStringLiteral("Évolution (%)"))});
    // Uses the same index i into types and both total vectors, relying on computePeriodFigures
    // having filled them together.
    for (size_t i = 0; i < f.types.size(); ++i)
        line({csvField(transactionTypeTitle(f.types[i])), csvAmount(f.typeTotals[i]),
              csvAmount(f.previousTypeTotals[i]), csvChange(f.typeTotals[i], f.previousTypeTotals[i])});
    line({csvField(QStringLiteral("Recettes")), csvAmount(f.receiptTotal), csvAmount(f.previousReceipts),
          csvChange(f.receiptTotal, f.previousReceipts)});
    line({csvField(QStringLiteral("Dépenses")), csvAmount(f.expenseTotal), csvAmount(f.previousExpenses),
          csvChange(f.expenseTotal, f.previousExpenses)});
    // Profit is receipts minus expenses for each side, with its change against the previous
    // profit.
    line({csvField(QStringLiteral("Bénéfice")), csvAmount(f.profit()), csvAmount(f.previousProfit()),
          csvChange(f.profit(), f.previousProfit())});
    line({});

    // The bucket table has one column per type in types order, then the expenses.
    QByteArray head = csvField(f.byMonth ? QStringLiteral("Mois") : QStringLiteral("Jour"));
    for (const QString& type : f.types)
        head += ';' + csvField(transactionTypeTitle(type));
    head += ';' + csvField(QStringLiteral("Dépenses"));
    out += head + "\r\n";
    for (size_t b = 0; b < f.buckets.size(); ++b) {
        // Month buckets read MM/yyyy even when the first one starts mid-month; day buckets read
        // dd/MM/yyyy.
        QByteArray row =
            csvField(f.byMonth ? f.buckets[b].toString(QStringLiteral("MM/yyyy")) : day(f.buckets[b]));
        for (size_t t = 0; t < f.types.size(); ++t)
            row += ';' + csvAmount(f.receipts[t][b]);
        row += ';' + csvAmount(f.expenses[b]);
        out += row + "\r\n";
    }
    return out;
}

// Dates as yyyyMMdd, so file names sort in date order.
QString periodCsvFileName(const Period& period) {
    return QStringLiteral("Chiffres_%1_%2.csv")
        .arg(period.first.toString(QStringLiteral("yyyyMMdd")),
             period.last.toString(QStringLiteral("yyyyMMdd")));
}

} // namespace korivano
