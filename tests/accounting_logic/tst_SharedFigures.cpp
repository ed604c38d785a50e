/*
 * Fills a SQLite store and a PostgreSQL store with the same shop records, then checks that the
 * dashboard, the period figures, the daily receipts and the receipt journals come out equal on
 * both. The records include amounts stored as text, as fractions or not at all, a sale without a
 * date, and two sales of one instant. fill dates the generated sales relative to kNow, and rows
 * flattens a receipt list into one string so a whole list compares at once. TZ is pinned to
 * Indian/Antananarivo for the run because days and periods are cut in local time.
 */
#include "host/Clock.h"
#include "modules/accounting/logic/Dashboard.h"
#include "modules/accounting/logic/PeriodFigures.h"
#include "modules/accounting/logic/ReceiptJournal.h"
#include "store/Records.h"
#include "support/BackendStore.h"

#include <QtTest>

#include <cstdlib>
#include <ctime>

using namespace korivano;
using test::BackendStore;

namespace {

// Noon, Antananarivo time (UTC+3): local days end at 21:00 UTC.
const QDateTime kNow(QDate(2024, 5, 20), QTime(9, 0), Qt::UTC);

// The same shop on either database, with values stored otherwise than the
// program writes them among the ordinary ones.
void fill(Store& store) {
    const char* types[] = {"boutique", "service", "cyber", "videoclub"};
    // For i = 2 the sale is at 23:00 UTC on 19 May, already 02:00 on 20 May locally, while i = 3
    // gives 18:00 UTC, still 19 May locally; multiples of 7 get one extra second, which puts i = 0
    // one second after kNow.
    for (int i = 0; i < 120; ++i) {
        // Every five hours back from now, so that records fall on both sides of local midnights.
        const QDateTime at = kNow.addSecs(-3600LL * 5 * i + (i % 7 == 0 ? 1 : 0));
        Json r{{"type", types[i % 4]},
               {"description", "Vente " + std::to_string(i)},
               {"date", toIsoUtc(at).toStdString()}};
        // i % 9 picks the amount's shape: a numeric string, a string with trailing letters, a
        // fraction, no amount at all, and otherwise the integer 100 * i (i = 13 gives 1300).
        switch (i % 9) {
        case 0:
            r["amount"] = "50";
            break;
        case 1:
            r["amount"] = "12abc";
            break;
        case 2:
            r["amount"] = 2.5;
            break;
        case 3:
            break; // no amount
        default:
            r["amount"] = 100 * i;
        }
        // i = 0, 11, …, 110 give eleven sales for customer 7, which customerReceiptRows reads back
        // at the end.
        if (i % 11 == 0)
            r["customerId"] = 7;
        store.add("transactions", r);
    }
    // Two sales of one instant, and one without a date.
    store.addText("transactions", R"({"type":"boutique","date":"2024-05-19T21:00:00.000Z","amount":5})");
    store.addText("transactions", R"({"type":"boutique","date":"2024-05-19T21:00:00.000Z","amount":6})");
    store.addText("transactions", R"({"type":"service","amount":7})");
    // One expense a day at 00:00 UTC from 1 April (i = 0) to 10 May (i = 39); every fifth amount
    // is the string "300" and the rest are 1000 + i.
    for (int i = 0; i < 40; ++i)
        store.add(
            "expenses",
            Json{{"category", i % 2 ? "Loyer" : "Transport"},
                 {"date",
                  toIsoUtc(QDateTime(QDate(2024, 4, 1).addDays(i), QTime(0, 0), Qt::UTC)).toStdString()},
                 {"amount", i % 5 ? Json(1000 + i) : Json("300")}});
    // Stock is given as an integer, as a string, or not at all; the dashboard check below expects
    // three low-stock alerts from these four.
    for (const char* stock : {R"({"name":"a","stock":2})", R"({"name":"b","stock":"3"})",
                              R"({"name":"c","stock":9})", R"({"name":"d"})"})
        store.addText("products", stock);
    store.addText("medias", R"({"title":"Film"})");
    store.addText("cyberMachines", R"({"pcNumber":1,"isRunning":true})");
    // The rental was due at 10:00 UTC on 19 May, before kNow, so it is the one overdue rental
    // pinned below.
    store.addText("rentals",
                  R"({"status":"active","mediaId":1,"expectedReturnDate":"2024-05-19T10:00:00.000Z"})");
}

QString rows(const std::vector<ReceiptRow>& list) {
    QStringList out;
    for (const ReceiptRow& r : list)
        out << QStringLiteral("%1:%2:%3:%4").arg(r.id).arg(r.type).arg(r.amount).arg(r.instant);
    return out.join(u' ');
}

} // namespace

// The accounting figures read through the named queries come out the same on
// the shared database as in the local file.
class TestSharedFigures : public QObject {
    Q_OBJECT
    QByteArray m_zone = qgetenv("TZ");
private Q_SLOTS:
    // Sets TZ before any test runs, and tzset makes the C library reread it, so local dates follow
    // UTC+3 on both stores.
    void initTestCase() {
        qputenv("TZ", "Indian/Antananarivo");
        tzset();
    }
    void cleanupTestCase() {
        qputenv("TZ", m_zone);
        tzset();
    }

    void sameFiguresOnBothDatabases() {
        BackendStore local(QStringLiteral("sqlite")), shared(QStringLiteral("postgresql"));
        fill(*local);
        fill(*shared);

        const DashboardFigures a = computeDashboard(*local, kNow), b = computeDashboard(*shared, kNow);
        QCOMPARE(b.todayReceipts, a.todayReceipts);
        QCOMPARE(b.totalReceipts, a.totalReceipts);
        QCOMPARE(b.lowStockAlerts, a.lowStockAlerts);
        // The pinned absolute values catch both stores agreeing on a wrong count.
        QCOMPARE(b.lowStockAlerts, qint64(3));
        QCOMPARE(b.mediaCount, a.mediaCount);
        QCOMPARE(b.runningMachines, a.runningMachines);
        QCOMPARE(b.overdueRentals, a.overdueRentals);
        QCOMPARE(b.overdueRentals, qint64(1));
        QCOMPARE(b.lastDays, a.lastDays);
        QCOMPARE(b.recent.size(), size_t(10));
        for (size_t i = 0; i < a.recent.size(); ++i) {
            QCOMPARE(b.recent[i].id, a.recent[i].id);
            QCOMPARE(b.recent[i].amount, a.recent[i].amount);
        }

        // The periods under way, compared up to the same time (noon on a Monday) and as a whole.
        for (PeriodKind kind : {PeriodKind::Today, PeriodKind::ThisWeek, PeriodKind::ThisMonth})
            for (bool cut : {true, false}) {
                const Period period = periodOf(kind, kNow.toLocalTime().date());
                const Period previous = previousPeriod(period, kind);
                // When cut is false, an invalid QDateTime is passed and the periods are compared
                // as a whole.
                const QDateTime until = cut ? comparedUntil(period, kind, kNow) : QDateTime();
                QVERIFY(!cut || until.isValid());
                const PeriodFigures x = computePeriodFigures(*local, period, previous, until);
                const PeriodFigures y = computePeriodFigures(*shared, period, previous, until);
                QCOMPARE(y.buckets, x.buckets);
                QCOMPARE(y.types, x.types);
                QCOMPARE(y.receipts, x.receipts);
                QCOMPARE(y.expenses, x.expenses);
                QCOMPARE(y.previousReceipts, x.previousReceipts);
                QCOMPARE(y.previousExpenses, x.previousExpenses);
            }
        const std::vector<double> days = dailyReceipts(*shared, kNow.toLocalTime().date(), 10);
        QCOMPARE(days, dailyReceipts(*local, kNow.toLocalTime().date(), 10));

        ReceiptJournal journalA(*local), journalB(*shared);
        // A non-empty journal keeps the comparison below from passing on two empty lists.
        QVERIFY(!journalA.rows().empty());
        QCOMPARE(rows(journalB.rows()), rows(journalA.rows()));
        QCOMPARE(rows(customerReceiptRows(*shared, 7)), rows(customerReceiptRows(*local, 7)));
    }
};

QTEST_GUILESS_MAIN(TestSharedFigures)
#include "tst_SharedFigures.moc"
