#include "modules/accounting/logic/PeriodFigures.h"

#include "core/TransactionTypes.h"
#include "host/Clock.h"
#include "modules/accounting/logic/JournalRows.h"
#include "store/Keys.h"
#include "store/Store.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace korivano {

namespace {

// The modules in the order of the navigation; any other type follows.
constexpr const char* kModuleOrder[] = {"service", "boutique", "videoclub", "cyber"};
// Beyond this many days a chart by day has bars too thin to read.
constexpr qint64 kMostDays = 62;

std::string isoStart(const QDate& day) {
    // startOfDay, not 00:00: where summer time begins at midnight the day has no 00:00.
    return toIsoUtc(day.startOfDay(Qt::LocalTime)).toStdString();
}

QDate readDay(std::string_view text) {
    return QDate::fromString(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())),
                             Qt::ISODate);
}

int typeRank(const QString& type) {
    for (int i = 0; i < 4; ++i)
        if (type == QLatin1String(kModuleOrder[i]))
            return i;
    return 4;
}

// The amounts stored as text, in a column of json_group_array, read as the
// totals of the accounting screen read them: a number written as text by its
// value, anything else 0 (SQLite would count "12abc" as 12).
double sumOfTextAmounts(const SqliteStatement& st, int column) {
    if (st.columnType(column) != SQLITE_TEXT)
        return 0;
    const Json list = Json::parse(st.columnText(column), nullptr, false);
    double sum = 0;
    if (list.is_array())
        for (const Json& value : list) {
            const double v = readNumber(value);
            sum += std::isnan(v) ? 0 : v;
        }
    return sum;
}

// Stored numbers are summed by SQLite, texts read as the totals read them.
constexpr char kAmountSum[] = "TOTAL(a) FILTER (WHERE a < ''), json_group_array(a) FILTER (WHERE a >= '')";

// The buckets as an SQL table of their first day and their UTC bounds, so that
// each one is a range over the date index: a row is never converted to local
// time one by one. The texts are the program's own dates.
std::string bucketTable(const std::vector<QDate>& starts, const QDate& end) {
    std::string sql = "WITH b(d, lo, hi) AS (VALUES ";
    for (size_t i = 0; i < starts.size(); ++i) {
        const QDate next = i + 1 < starts.size() ? starts[i + 1] : end;
        sql += (i ? ", ('" : "('") + starts[i].toString(Qt::ISODate).toStdString() + "', '" +
               isoStart(starts[i]) + "', '" + isoStart(next) + "')";
    }
    return sql + ") ";
}

// Receipts per type and bucket; starts holds the first day of each bucket, end
// the day after the last.
struct Rows {
    std::map<QString, std::map<QDate, double>> byType;
};

Rows receiptRows(Store& store, const std::vector<QDate>& starts, const QDate& end) {
    SqliteStatement st = store.db().prepare(
        bucketTable(starts, end) + "SELECT t.type, b.d, TOTAL(t.amount) FILTER (WHERE t.amount < ''), " +
        "json_group_array(t.amount) FILTER (WHERE t.amount >= '') FROM b JOIN " + table::kTransactions +
        " AS t ON t.date >= b.lo AND t.date < b.hi GROUP BY t.type, b.d");
    Rows rows;
    while (st.step())
        rows.byType[textColumn(st, 0)][readDay(st.columnText(1))] +=
            st.columnDouble(2) + sumOfTextAmounts(st, 3);
    return rows;
}

std::map<QDate, double> expenseRows(Store& store, const std::vector<QDate>& starts, const QDate& end) {
    SqliteStatement st =
        store.db().prepare(bucketTable(starts, end) + "SELECT d, " + kAmountSum + " FROM (SELECT b.d, " +
                           sql::extract(key::kAmount).str() + " AS a FROM b JOIN " + table::kExpenses +
                           " ON date >= b.lo AND date < b.hi) GROUP BY d");
    std::map<QDate, double> rows;
    while (st.step())
        rows[readDay(st.columnText(0))] += st.columnDouble(1) + sumOfTextAmounts(st, 2);
    return rows;
}

QString day(const QDate& d) {
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

QByteArray csvField(const QString& text) {
    QByteArray bytes = text.toUtf8();
    if (bytes.contains(';') || bytes.contains('"') || bytes.contains('\n') || bytes.contains('\r'))
        bytes = '"' + bytes.replace('"', "\"\"") + '"';
    return bytes;
}

QByteArray csvAmount(double value) {
    return QByteArray::number(static_cast<qint64>(std::llround(value)));
}

// A percent as a French spreadsheet reads it (comma), empty without a base.
QByteArray csvChange(double now, double before) {
    if (before == 0)
        return {};
    return QByteArray::number((now - before) / std::fabs(before) * 100, 'f', 1).replace('.', ',');
}

} // namespace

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
        const QDate monday = today.addDays(1 - today.dayOfWeek());
        return {monday, monday.addDays(6)};
    }
    case PeriodKind::ThisMonth:
        return {monthStart, monthStart.addMonths(1).addDays(-1)};
    case PeriodKind::LastMonth:
        return {monthStart.addMonths(-1), monthStart.addDays(-1)};
    case PeriodKind::ThisYear:
        return {QDate(today.year(), 1, 1), QDate(today.year(), 12, 31)};
    case PeriodKind::Custom:
        break;
    }
    const QDate a = from.isValid() ? from : today;
    const QDate b = to.isValid() ? to : a;
    return a <= b ? Period{a, b} : Period{b, a};
}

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

QString periodText(const Period& period) {
    if (period.first == period.last)
        return QStringLiteral("du ") + day(period.first);
    return QStringLiteral("du %1 au %2").arg(day(period.first), day(period.last));
}

PeriodFigures computePeriodFigures(Store& store, const Period& period, const Period& previous) {
    PeriodFigures f;
    f.period = period;
    f.previous = previous;
    f.byMonth = period.days() > kMostDays;
    // The first bucket of a period by month starts with the period, not with its month.
    std::vector<QDate> starts;
    for (QDate d = f.byMonth ? QDate(period.first.year(), period.first.month(), 1) : period.first;
         d <= period.last; d = f.byMonth ? d.addMonths(1) : d.addDays(1)) {
        f.buckets.push_back(d);
        starts.push_back(std::max(d, period.first));
    }
    const QDate end = period.last.addDays(1);

    const Rows now = receiptRows(store, starts, end);
    // The previous period is only summed: one bucket.
    const Rows before = receiptRows(store, {previous.first}, previous.last.addDays(1));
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
    f.expenses.assign(f.buckets.size(), 0);
    for (const auto& [d, amount] : expenseRows(store, starts, end)) {
        f.expenses[bucketOf(d)] += amount;
        f.expenseTotal += amount;
    }
    for (const auto& [d, amount] : expenseRows(store, {previous.first}, previous.last.addDays(1)))
        f.previousExpenses += amount;
    return f;
}

std::vector<double> dailyReceipts(Store& store, const QDate& today, int days) {
    const QDate first = today.addDays(1 - days);
    // Read as the dashboard's receipts of today are, over the (date, amount) index alone.
    SqliteStatement st =
        store.db().prepare(joinText("SELECT date(date, 'localtime') AS d, TOTAL(amount) FROM ",
                                    table::kTransactions, " WHERE date >= ? AND date < ? GROUP BY d"));
    st.bind(1, isoStart(first)).bind(2, isoStart(today.addDays(1)));
    std::vector<double> out(static_cast<size_t>(std::max(days, 0)), 0);
    while (st.step()) {
        const qint64 at = first.daysTo(readDay(st.columnText(0)));
        if (at >= 0 && at < days)
            out[static_cast<size_t>(at)] += st.columnDouble(1);
    }
    return out;
}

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
    QByteArray out("\xEF\xBB\xBF");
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
    line({csvField(QStringLiteral("Période précédente")), csvField(periodText(f.previous))});
    line({});
    line({csvField(QStringLiteral("Rubrique")), csvField(QStringLiteral("Période")),
          csvField(QStringLiteral("Période précédente")), csvField(QStringLiteral("Évolution (%)"))});
    for (size_t i = 0; i < f.types.size(); ++i)
        line({csvField(transactionTypeTitle(f.types[i])), csvAmount(f.typeTotals[i]),
              csvAmount(f.previousTypeTotals[i]), csvChange(f.typeTotals[i], f.previousTypeTotals[i])});
    line({csvField(QStringLiteral("Recettes")), csvAmount(f.receiptTotal), csvAmount(f.previousReceipts),
          csvChange(f.receiptTotal, f.previousReceipts)});
    line({csvField(QStringLiteral("Dépenses")), csvAmount(f.expenseTotal), csvAmount(f.previousExpenses),
          csvChange(f.expenseTotal, f.previousExpenses)});
    line({csvField(QStringLiteral("Bénéfice")), csvAmount(f.profit()), csvAmount(f.previousProfit()),
          csvChange(f.profit(), f.previousProfit())});
    line({});

    QByteArray head = csvField(f.byMonth ? QStringLiteral("Mois") : QStringLiteral("Jour"));
    for (const QString& type : f.types)
        head += ';' + csvField(transactionTypeTitle(type));
    head += ';' + csvField(QStringLiteral("Dépenses"));
    out += head + "\r\n";
    for (size_t b = 0; b < f.buckets.size(); ++b) {
        QByteArray row =
            csvField(f.byMonth ? f.buckets[b].toString(QStringLiteral("MM/yyyy")) : day(f.buckets[b]));
        for (size_t t = 0; t < f.types.size(); ++t)
            row += ';' + csvAmount(f.receipts[t][b]);
        row += ';' + csvAmount(f.expenses[b]);
        out += row + "\r\n";
    }
    return out;
}

QString periodCsvFileName(const Period& period) {
    return QStringLiteral("Chiffres_%1_%2.csv")
        .arg(period.first.toString(QStringLiteral("yyyyMMdd")),
             period.last.toString(QStringLiteral("yyyyMMdd")));
}

} // namespace korivano
