#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <vector>

namespace korivano {

class Store;

// The periods the accounting screen offers, in the order of its chooser.
enum class PeriodKind { Today, Yesterday, ThisWeek, ThisMonth, LastMonth, ThisYear, Custom };

// Local calendar days, both included.
struct Period {
    QDate first;
    QDate last;

    qint64 days() const { return first.daysTo(last) + 1; }
    bool operator==(const Period&) const = default;
};

// The chooser's label of each kind ("Aujourd’hui" … "Période personnalisée").
QString periodKindLabel(PeriodKind kind);
// The period of a kind around today. Weeks start on Monday; a month or a year
// is the whole calendar one. Custom takes from and to, swapped when reversed.
Period periodOf(PeriodKind kind, const QDate& today, const QDate& from = {}, const QDate& to = {});
// What the period is compared with: the calendar unit before for a week, a
// month or a year, else as many days just before.
Period previousPeriod(const Period& period, PeriodKind kind);
// While `now` falls inside the period, only the same elapsed part of the
// previous one is comparable: the instant there with the same day (of the week,
// the month or the year, or as many days in) and the same local time. A day the
// previous month or year lacks (31 March → 28 February, 29 February → 28
// February) is its last day. Invalid when the period is over or not begun: the
// whole previous period counts.
QDateTime comparedUntil(const Period& period, PeriodKind kind, const QDateTime& now);
// "du 01/12/2026 au 31/12/2026", or "du 16/12/2026" for one day.
QString periodText(const Period& period);
// The previous period as compared: periodText, or "du 01/11/2026 au
// 16/11/2026 à 10:42" when cut at the same elapsed time.
QString previousPeriodText(const Period& previous, const QDateTime& until);

// Over a period: receipts per module and per day (per month beyond two months),
// expenses per day, and the totals of the previous period.
struct PeriodFigures {
    Period period;
    Period previous;
    QDateTime previousUntil; // when valid, the previous period is summed up to this instant only
    bool byMonth = false;
    std::vector<QDate> buckets;                // the first day of each day or month
    std::vector<QString> types;                // raw transaction types, the known modules first
    std::vector<std::vector<double>> receipts; // [type][bucket]
    std::vector<double> expenses;              // [bucket]
    std::vector<double> typeTotals;            // [type]
    std::vector<double> previousTypeTotals;    // [type]
    double receiptTotal = 0;
    double expenseTotal = 0;
    double previousReceipts = 0;
    double previousExpenses = 0;

    double profit() const { return receiptTotal - expenseTotal; }
    double previousProfit() const { return previousReceipts - previousExpenses; }
};

// The figures in SQL over the indexed date column; a day is a local calendar
// day of the machine. Amounts are read as the totals read them. Throws StoreError.
// The previous period is summed up to previousUntil when it is valid.
PeriodFigures computePeriodFigures(Store& store, const Period& period, const Period& previous,
                                   const QDateTime& previousUntil = {});

// The receipts of each of the last days up to today, oldest first.
std::vector<double> dailyReceipts(Store& store, const QDate& today, int days);

// The change from before to now in percent, "+12,5 %" or "-3 %"; "—" when
// there was nothing before.
QString changeText(double now, double before);

// The figures as a CSV file for French spreadsheets: UTF-8 with its mark, ";"
// between fields, amounts as whole numbers.
QByteArray periodCsv(const PeriodFigures& figures);
// "Chiffres_20261201_20261231.csv"
QString periodCsvFileName(const Period& period);

} // namespace korivano
