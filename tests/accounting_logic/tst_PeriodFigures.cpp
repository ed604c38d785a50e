/*
 * Checks the accounting period figures against sums the test works out itself, in the Paris zone
 * so that a 23-hour day occurs. initTestCase fills one shared store with seeded pseudo-random
 * sales, sales on either side of local midnights and an expense every third day, and keeps its own
 * copies in m_sales and m_expenses. The data-driven slots then rebuild the expected totals from
 * those copies by local day, so initTestCase must run first. Other slots check how periods,
 * previous periods and the cut-off of a period under way are chosen, and the percent and CSV
 * texts, some against a fresh TempStore of their own.
 */
#include "host/Clock.h"
#include "modules/accounting/logic/PeriodFigures.h"
#include "store/Records.h"
#include "support/TempStore.h"

#include <QtTest>

#include <ctime>
#include <map>
#include <random>

using namespace korivano;
using namespace korivano::test;

namespace {

// One generated sale as the test knows it; ms is milliseconds since the epoch in UTC, turned into
// a local day only when sums are checked.
struct Sale {
    QString type;
    double amount;
    qint64 ms;
};

// Paris changes to summer time on 29 March 2026 (02:00 → 03:00): that day has 23 hours.
const QDateTime kFrom(QDate(2026, 3, 1), QTime(0, 0), Qt::UTC);
// End of the generated sales, left out by the loop in initTestCase; both bounds are in UTC, so the
// time zone set later does not move them.
const QDateTime kTo(QDate(2026, 7, 31), QTime(0, 0), Qt::UTC);

// Gives the Paris calendar day of an instant, once initTestCase has set TZ; every expected sum
// groups sales with this.
QDate localDay(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toLocalTime().date();
}

} // namespace

class TestPeriodFigures : public QObject {
    Q_OBJECT

    TempStore m_store;
    std::vector<Sale> m_sales;
    // Keyed by the date passed to the store; += adds up should two expenses share a date.
    std::map<QDate, double> m_expenses; // by calendar date as entered

private Q_SLOTS:
    void initTestCase() {
        // A zone with summer time, so that a day is not always 24 hours.
        qputenv("TZ", "Europe/Paris");
        // Makes the C library read the new TZ, so local-time conversions from here on use Paris
        // rules.
        tzset();
        // A fixed seed gives the same sales on every run, so a failure can be reproduced.
        std::mt19937 random(26);
        const char* types[] = {"service", "boutique", "videoclub", "cyber", "atelier"};
        std::vector<Record> records;
        for (qint64 ms = kFrom.toMSecsSinceEpoch(); ms < kTo.toMSecsSinceEpoch();
             ms += 20 * 60'000 + random() % (90 * 60'000)) {
            // Amounts are whole numbers, as are every other amount here, so double sums stay exact
            // whatever the order of adding and QCOMPARE can match totals exactly.
            m_sales.push_back({QString::fromLatin1(types[random() % 5]), double(100 + random() % 5000), ms});
        }
        // Right on both sides of local midnights, around the change to summer time too.
        for (const QDate& d :
             {QDate(2026, 3, 29), QDate(2026, 3, 30), QDate(2026, 6, 29), QDate(2026, 7, 1)}) {
            // First local instant of the day: for 30 March that is 00:00 summer time, which is
            // 22:00 UTC on 29 March.
            const qint64 midnight = d.startOfDay(Qt::LocalTime).toMSecsSinceEpoch();
            m_sales.push_back({QStringLiteral("service"), 7, midnight});
            // One millisecond earlier still belongs to the day before, so a bound off by one shows
            // up here.
            m_sales.push_back({QStringLiteral("cyber"), 11, midnight - 1});
        }
        for (const Sale& s : m_sales) {
            Transaction t;
            t.type = s.type;
            t.amount = s.amount;
            t.date = toIsoUtc(QDateTime::fromMSecsSinceEpoch(s.ms, Qt::UTC));
            t.description = QStringLiteral("Vente");
            records.push_back(t.toJson());
        }
        // An amount written as text counts by its value, as in the totals.
        Record text = records.back();
        text["amount"] = "250";
        records.push_back(text);
        // The matching entry keeps the expected sums in step with the store, 250 included.
        m_sales.push_back({m_sales.back().type, 250, m_sales.back().ms});
        // All sales go in at once inside one store transaction.
        m_store->transaction([&] { m_store->addMany("transactions", std::move(records)); });
        // Every third day from 1 March; the amount depends on the day of the month, e.g. 28 March
        // gives 1000 + 28 × 10 = 1280.
        for (QDate d = kFrom.date(); d < kTo.date(); d = d.addDays(3)) {
            const double amount = 1000 + d.day() * 10;
            m_expenses[d] += amount;
            m_store->add("expenses", Json{{"category", "Loyer"},
                                          {"description", "Dépense"},
                                          {"amount", amount},
                                          {"date", toIsoUtc(d.startOfDay(Qt::UTC)).toStdString()}});
        }
    }

    void figuresMatchIndependentSums_data() {
        QTest::addColumn<Period>("period");
        QTest::addColumn<Period>("previous");
        const QDate today(2026, 5, 14);
        QTest::newRow("a day") << periodOf(PeriodKind::Today, today)
                               << previousPeriod(periodOf(PeriodKind::Today, today), PeriodKind::Today);
        // Monday 29 June to Sunday 5 July.
        const Period week = periodOf(PeriodKind::ThisWeek, QDate(2026, 7, 1));
        QTest::newRow("a week across a month") << week << previousPeriod(week, PeriodKind::ThisWeek);
        // The dates come latest first; the row only passes if periodOf orders them, since a
        // reversed period would hold no sale and expected > 0 would fail.
        const Period custom = periodOf(PeriodKind::Custom, today, QDate(2026, 4, 2), QDate(2026, 3, 25));
        QTest::newRow("across summer time") << custom << previousPeriod(custom, PeriodKind::Custom);
        // From 15 March to 10 June is 88 days, more than 62, so the figures are grouped by month.
        const Period months = periodOf(PeriodKind::Custom, today, QDate(2026, 3, 15), QDate(2026, 6, 10));
        QTest::newRow("by month") << months << previousPeriod(months, PeriodKind::Custom);
    }

    void figuresMatchIndependentSums() {
        QFETCH(Period, period);
        QFETCH(Period, previous);
        // With no cut-off passed, the whole previous period counts.
        const PeriodFigures f = computePeriodFigures(*m_store, period, previous);

        std::map<QString, std::map<QDate, double>> byTypeAndBucket;
        std::map<QString, double> before;
        double expected = 0;
        double expectedBefore = 0;
        // In month mode a date maps to the first of its month, the key that f.buckets is compared
        // with.
        const auto bucket = [&](const QDate& d) { return f.byMonth ? QDate(d.year(), d.month(), 1) : d; };
        for (const Sale& s : m_sales) {
            const QDate d = localDay(s.ms);
            if (d >= period.first && d <= period.last) {
                byTypeAndBucket[s.type][bucket(d)] += s.amount;
                expected += s.amount;
            }
            if (d >= previous.first && d <= previous.last) {
                before[s.type] += s.amount;
                expectedBefore += s.amount;
            }
        }
        // Makes sure the row covers sales at all, since zeros on both sides would pass every check
        // below.
        QVERIFY(expected > 0);
        QCOMPARE(f.receiptTotal, expected);
        QCOMPARE(f.previousReceipts, expectedBefore);
        QCOMPARE(f.byMonth, period.days() > 62);
        // In month mode, 15 March to 10 June spans March, April, May and June, hence 4 buckets;
        // otherwise one per day.
        QCOMPARE(qint64(f.buckets.size()), f.byMonth ? qint64(4) : period.days());
        QCOMPARE(f.types.front(), QStringLiteral("service"));
        for (size_t t = 0; t < f.types.size(); ++t) {
            double total = 0;
            for (size_t b = 0; b < f.buckets.size(); ++b) {
                // operator[] yields 0 for a type or bucket with no sale, so empty cells are
                // checked as well.
                QCOMPARE(f.receipts[t][b], byTypeAndBucket[f.types[t]][f.buckets[b]]);
                total += f.receipts[t][b];
            }
            QCOMPARE(f.typeTotals[t], total);
            QCOMPARE(f.previousTypeTotals[t], before[f.types[t]]);
        }

        // An expense's date is a calendar date stored at 00:00 UTC: in Paris
        // that is 01:00 or 02:00 of the same day.
        double expenses = 0;
        double expensesBefore = 0;
        for (const auto& [d, amount] : m_expenses) {
            if (d >= period.first && d <= period.last)
                expenses += amount;
            if (d >= previous.first && d <= previous.last)
                expensesBefore += amount;
        }
        QCOMPARE(f.expenseTotal, expenses);
        QCOMPARE(f.previousExpenses, expensesBefore);
        // Profit is the period's receipts less its expenses.
        QCOMPARE(f.profit(), expected - expenses);
    }

    void dstDayHasItsMidnights() {
        // The 23-hour day holds the sale at its first instant and not the one just before.
        const Period day{QDate(2026, 3, 29), QDate(2026, 3, 29)};
        const PeriodFigures f = computePeriodFigures(*m_store, day, day);
        double expected = 0;
        for (const Sale& s : m_sales)
            if (localDay(s.ms) == day.first)
                expected += s.amount;
        QCOMPARE(f.receiptTotal, expected);
        // 14 daily values; days[12] being 29 March means the list ends on the given date, 30
        // March, at index 13, with 17 March at index 0.
        const std::vector<double> days = dailyReceipts(*m_store, QDate(2026, 3, 30), 14);
        QCOMPARE(days.size(), size_t(14));
        QCOMPARE(days[12], expected);
    }

    void periodsOfTheChooser() {
        const QDate today(2026, 12, 16); // a Wednesday
        QCOMPARE(periodOf(PeriodKind::Yesterday, today), (Period{QDate(2026, 12, 15), QDate(2026, 12, 15)}));
        // The week runs Monday to Sunday.
        QCOMPARE(periodOf(PeriodKind::ThisWeek, today), (Period{QDate(2026, 12, 14), QDate(2026, 12, 20)}));
        QCOMPARE(periodOf(PeriodKind::LastMonth, today), (Period{QDate(2026, 11, 1), QDate(2026, 11, 30)}));
        const Period march = periodOf(PeriodKind::LastMonth, QDate(2024, 4, 2));
        // March 2024 goes back to February with its leap day.
        QCOMPARE(previousPeriod(march, PeriodKind::LastMonth),
                 (Period{QDate(2024, 2, 1), QDate(2024, 2, 29)}));
        const Period year = periodOf(PeriodKind::ThisYear, today);
        QCOMPARE(previousPeriod(year, PeriodKind::ThisYear),
                 (Period{QDate(2025, 1, 1), QDate(2025, 12, 31)}));
        const Period three{QDate(2026, 12, 1), QDate(2026, 12, 3)};
        // A custom period is followed back by one of the same length just before it: three days,
        // 28 to 30 November.
        QCOMPARE(previousPeriod(three, PeriodKind::Custom),
                 (Period{QDate(2026, 11, 28), QDate(2026, 11, 30)}));
        QCOMPARE(periodText(three), QStringLiteral("du 01/12/2026 au 03/12/2026"));
    }

    // A period under way is compared with the previous one up to the same day and time.
    void comparedUntilTheSameElapsedPart_data() {
        // The kind travels as an int and is cast back before use.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QDateTime>("until");
        const auto local = [](int y, int m, int d, int h, int min) {
            return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime);
        };
        const auto row = [&](const char* name, PeriodKind kind, const QDateTime& now, const QDateTime& until,
                             const QDate& from = {}, const QDate& to = {}) {
            QTest::newRow(name) << int(kind) << now << from << to << until;
        };
        row("Monday morning", PeriodKind::ThisWeek, local(2026, 12, 14, 10, 5), local(2026, 12, 7, 10, 5));
        row("Sunday night", PeriodKind::ThisWeek, local(2026, 12, 20, 23, 30), local(2026, 12, 13, 23, 30));
        row("1 March", PeriodKind::ThisMonth, local(2026, 3, 1, 9, 0), local(2026, 2, 1, 9, 0));
        // A month day missing from the month before is held at its last day: 31 March gives 28
        // February in 2026 and 29 February in 2024.
        row("31 March against February", PeriodKind::ThisMonth, local(2026, 3, 31, 15, 0),
            local(2026, 2, 28, 15, 0));
        row("31 March of a leap year", PeriodKind::ThisMonth, local(2024, 3, 31, 15, 0),
            local(2024, 2, 29, 15, 0));
        row("31 May against April", PeriodKind::ThisMonth, local(2026, 5, 31, 8, 0),
            local(2026, 4, 30, 8, 0));
        row("29 February", PeriodKind::ThisYear, local(2024, 2, 29, 10, 0), local(2023, 2, 28, 10, 0));
        row("the year's last minute", PeriodKind::ThisYear, local(2026, 12, 31, 23, 59),
            local(2025, 12, 31, 23, 59));
        row("today against yesterday", PeriodKind::Today, local(2026, 12, 16, 10, 0),
            local(2026, 12, 15, 10, 0));
        // Ten days from 10 to 19 December, so the cut-off is now minus ten days: 16 December 10:00
        // gives 6 December 10:00.
        row("custom under way", PeriodKind::Custom, local(2026, 12, 16, 10, 0), local(2026, 12, 6, 10, 0),
            QDate(2026, 12, 10), QDate(2026, 12, 19));
        // A period that is over, or a kind always in the past, gives an invalid date: no cut-off.
        row("custom over", PeriodKind::Custom, local(2026, 12, 16, 10, 0), QDateTime(), QDate(2026, 12, 1),
            QDate(2026, 12, 3));
        row("last month is over", PeriodKind::LastMonth, local(2026, 12, 16, 10, 0), QDateTime());
        row("yesterday is over", PeriodKind::Yesterday, local(2026, 12, 16, 10, 0), QDateTime());
    }
    void comparedUntilTheSameElapsedPart() {
        QFETCH(int, kind);
        QFETCH(QDateTime, now);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QDateTime, until);
        const auto k = PeriodKind(kind);
        const Period period = periodOf(k, now.date(), from, to);
        // now is passed in UTC and the result compared in epoch milliseconds, so the zone of got
        // does not matter.
        const QDateTime got = comparedUntil(period, k, now.toUTC());
        QCOMPARE(got.isValid(), until.isValid());
        if (!until.isValid())
            return;
        QCOMPARE(got.toMSecsSinceEpoch(), until.toMSecsSinceEpoch());
        const Period previous = previousPeriod(period, k);
        // The cut-off always falls inside the previous period.
        QVERIFY(got.date() >= previous.first && got.date() <= previous.last);
    }

    // On a Monday after one sale, the week is compared with last Monday up to
    // the same time, not with the whole of last week.
    void previousFiguresStopAtTheSameTime_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("in");
        QTest::addColumn<QDateTime>("out");
        QTest::addColumn<QString>("until");
        const auto local = [](int y, int m, int d, int h, int min) {
            return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime);
        };
        // In the week row, out is exactly the cut-off 10:05, so out is checked at the cut-off
        // itself, not only after it.
        QTest::newRow("week") << int(PeriodKind::ThisWeek) << local(2026, 12, 14, 10, 5)
                              << local(2026, 12, 7, 9, 30) << local(2026, 12, 7, 10, 5)
                              << "du 07/12/2026 au 07/12/2026 à 10:05";
        QTest::newRow("31 March") << int(PeriodKind::ThisMonth) << local(2026, 3, 31, 15, 0)
                                  << local(2026, 2, 28, 14, 59) << local(2026, 2, 28, 16, 0)
                                  << "du 01/02/2026 au 28/02/2026 à 15:00";
        QTest::newRow("leap year") << int(PeriodKind::ThisYear) << local(2024, 2, 29, 10, 0)
                                   << local(2023, 2, 28, 9, 0) << local(2023, 3, 1, 9, 0)
                                   << "du 01/01/2023 au 28/02/2023 à 10:00";
    }
    void previousFiguresStopAtTheSameTime() {
        QFETCH(int, kind);
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, in);
        QFETCH(QDateTime, out);
        QFETCH(QString, until);
        // A store of its own, so the shared sales do not enter the totals.
        TempStore store;
        const auto sale = [&](double amount, const QDateTime& at) {
            store->add("transactions", Json{{"type", "service"},
                                            {"amount", amount},
                                            {"date", toIsoUtc(at).toStdString()},
                                            {"description", "x"}});
        };
        // One hour before now, inside the current period.
        sale(500, now.addSecs(-3600));
        sale(400, in);
        sale(9000, out);
        // The 100 expense is a minute before in, the 7000 one at out, mirroring the two previous
        // sales.
        store->add(
            "expenses",
            Json{{"category", "Loyer"}, {"amount", 100}, {"date", toIsoUtc(in.addSecs(-60)).toStdString()}});
        store->add("expenses",
                   Json{{"category", "Loyer"}, {"amount", 7000}, {"date", toIsoUtc(out).toStdString()}});
        const auto k = PeriodKind(kind);
        const Period period = periodOf(k, now.date());
        const Period previous = previousPeriod(period, k);
        const PeriodFigures f =
            computePeriodFigures(*store, period, previous, comparedUntil(period, k, now.toUTC()));
        QCOMPARE(f.receiptTotal, 500.0);
        // 400 and not 9400: a sale at the cut-off instant or later is left out.
        QCOMPARE(f.previousReceipts, 400.0);
        QCOMPARE(f.previousExpenses, 100.0);
        // (500 − 400) / 400 = +25 %.
        QCOMPARE(changeText(f.receiptTotal, f.previousReceipts), QStringLiteral("+25 %"));
        // The text runs from the previous period's start to the cut-off date and time.
        QCOMPARE(previousPeriodText(f.previous, f.previousUntil), until);
        QVERIFY(periodCsv(f).contains((QStringLiteral("Période précédente;") + until).toUtf8()));
        // Over, the whole previous period counts again.
        const PeriodFigures whole = computePeriodFigures(*store, period, previous);
        // Without a cut-off, 400 + 9000.
        QCOMPARE(whole.previousReceipts, 9400.0);
    }

    void changeInPercent_data() {
        QTest::addColumn<double>("now");
        QTest::addColumn<double>("before");
        QTest::addColumn<QString>("text");
        QTest::newRow("up") << 120.0 << 100.0 << QStringLiteral("+20 %");
        // (87.5 − 200) / 200 = −56.25 %, shown with one decimal and a comma; whole results show no
        // decimal.
        QTest::newRow("down, one decimal") << 87.5 << 200.0 << QStringLiteral("-56,3 %");
        QTest::newRow("same") << 100.0 << 100.0 << QStringLiteral("0 %");
        // The change is measured against the size of the value before: (50 + 100) / 100 = +150 %.
        QTest::newRow("loss to profit") << 50.0 << -100.0 << QStringLiteral("+150 %");
        // With nothing before, no percent can be given and a dash is shown.
        QTest::newRow("nothing before") << 500.0 << 0.0 << QStringLiteral("—");
    }

    void changeInPercent() {
        QFETCH(double, now);
        QFETCH(double, before);
        QFETCH(QString, text);
        QCOMPARE(changeText(now, before), text);
    }

    void csvForFrenchSpreadsheets() {
        TempStore store;
        const auto sale = [&](const char* type, double amount, const char* utc) {
            store->add("transactions",
                       Json{{"type", type}, {"amount", amount}, {"date", utc}, {"description", "x"}});
        };
        sale("boutique", 1500, "2026-12-01T08:00:00.000Z");
        sale("boutique", 2500, "2026-12-02T08:00:00.000Z");
        // The previous custom period of this two-day one is 29 to 30 November, so this sale counts
        // only there.
        sale("cyber", 800, "2026-11-30T08:00:00.000Z"); // the previous period
        // A type holding a semicolon must be quoted in the CSV.
        sale("vente; spéciale", 300, "2026-12-02T09:00:00.000Z");
        store->add("expenses",
                   Json{{"category", "Loyer"}, {"amount", 1000}, {"date", "2026-12-02T00:00:00.000Z"}});
        const Period period{QDate(2026, 12, 1), QDate(2026, 12, 2)};
        const PeriodFigures f =
            computePeriodFigures(*store, period, previousPeriod(period, PeriodKind::Custom));
        const QByteArray csv = periodCsv(f);
        // The file opens with three fixed bytes, dropped by mid(3) below before decoding.
        QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
        // Lines end with carriage return and line feed.
        const QStringList lines = QString::fromUtf8(csv.mid(3)).split(QStringLiteral("\r\n"));
        QCOMPARE(lines[0], QStringLiteral("Période;du 01/12/2026 au 02/12/2026"));
        QCOMPARE(lines[1], QStringLiteral("Période précédente;du 29/11/2026 au 30/11/2026"));
        QCOMPARE(lines[3], QStringLiteral("Rubrique;Période;Période précédente;Évolution (%)"));
        // The boutique sales show under this label, 1500 + 2500 = 4000; with nothing before, the
        // percent is left empty.
        QVERIFY(lines.contains(QStringLiteral("FOURNITURES DE BUREAU;4000;0;")));
        // In the CSV the percent always has one decimal, even −100.
        QVERIFY(lines.contains(QStringLiteral("CYBER;0;800;-100,0")));
        QVERIFY(lines.contains(QStringLiteral("\"vente; spéciale\";300;0;")));
        // (4300 − 800) / 800 = 437.5, written without a plus sign.
        QVERIFY(lines.contains(QStringLiteral("Recettes;4300;800;437,5")));
        QVERIFY(lines.contains(QStringLiteral("Dépenses;1000;0;")));
        // 4300 − 1000 = 3300 against 800 − 0, which gives (3300 − 800) / 800 = 312.5.
        QVERIFY(lines.contains(QStringLiteral("Bénéfice;3300;800;312,5")));
        // The daily table is found by its heading, not by a fixed line number.
        const int head = int(lines.indexOf(QRegularExpression(QStringLiteral("Jour;.*"))));
        QVERIFY(head > 0);
        // The daily table has a column for each sale type, even types with no sale in the period,
        // then one for expenses.
        QCOMPARE(lines[head],
                 QStringLiteral("Jour;Multiservice;FOURNITURES DE BUREAU;LOCATION / VENTE FILMS & "
                                "MÉDIAS;CYBER;\"vente; spéciale\";Dépenses"));
        QCOMPARE(lines[head + 1], QStringLiteral("01/12/2026;0;1500;0;0;0;0"));
        // The expense stored at 00:00 UTC on 2 December lands on 02/12.
        QCOMPARE(lines[head + 2], QStringLiteral("02/12/2026;0;2500;0;0;300;1000"));
        // The file name holds both dates as yyyyMMdd.
        QCOMPARE(periodCsvFileName(period), QStringLiteral("Chiffres_20261201_20261202.csv"));
    }
};

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestPeriodFigures)
#include "tst_PeriodFigures.moc"
