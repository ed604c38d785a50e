/*
 * Checks the accounting dashboard in two ways: the figures that computeDashboard derives from a
 * temporary store, and the labels that DashboardScreen builds over the same store. Each test makes
 * a fresh TempStore and fills it with Store::add (sales, products, media, machines). It then
 * compares DashboardFigures fields, or label texts found by object name. initTestCase puts the
 * process in UTC+3 once; only dayWithoutLocalMidnight changes the zone, under a scope guard, so
 * "today" is always a local day. Screens receive a context of store, scripted dialogs, fake host,
 * fixed clock and accounts, and the diagnostic log is written under a temporary directory owned by
 * the test object.
 */
#include "core/Accounts.h"
#include "frame/Resources.h"
#include "host/DiagnosticLog.h"
#include "modules/accounting/DashboardScreen.h"
#include "modules/accounting/logic/Dashboard.h"
#include "support/FakeHost.h"
#include "support/FixedClock.h"
#include "support/ScriptedDialogs.h"
#include "support/StoreDamage.h"

#include "modules/common/logic/ScreenRead.h"
#include "support/TempStore.h"

#include <QFrame>
#include <QLabel>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QtTest>

#include <cmath>
#include <ctime>

using namespace korivano;
using namespace korivano::test;

namespace {

// Local time is UTC+3 (Madagascar): local midnight of 1 May 2024 is 30 April 21:00 UTC.
const QDateTime kNow(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC); // 12:00 local

// Stores one sale built through Transaction::toJson and returns the key the store gave it. An
// empty description falls back to the type, so every row has some text to show.
qint64 addSale(Store& store, const QString& type, double amount, const QString& utc,
               const QString& what = {}) {
    Transaction t;
    t.type = type;
    t.amount = amount;
    t.date = utc;
    t.description = what.isEmpty() ? type : what;
    return store.add("transactions", t.toJson()).get<qint64>();
}

} // namespace

class TestDashboard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // In a POSIX TZ string the offset sign is inverted, so "EAT-3" is three hours ahead of
        // UTC. tzset makes the C library reread the zone before any local conversion.
        qputenv("TZ", "EAT-3");
        tzset();
        // The log lives in m_logDir for the test object's whole life, so
        // unreadableStoreShowsNoFigure can find its line there later.
        diagnosticLog::setPath(m_logDir.filePath(QStringLiteral("korivano.log")));
    }

    // With nothing stored, every figure is zero and the recent list is empty. The screen shows
    // amounts with the "Ar" suffix, and its stacked widget shows the empty-list label in place of
    // a table.
    void emptyStore() {
        TempStore store;
        const DashboardFigures f = computeDashboard(*store, kNow);
        QCOMPARE(f.todayReceipts, 0.0);
        QCOMPARE(f.totalReceipts, 0.0);
        QCOMPARE(f.lowStockAlerts + f.mediaCount + f.runningMachines, 0);
        QVERIFY(f.recent.empty());

        FixedClock clock(kNow);
        ScriptedDialogs dialogs;
        FakeHost host;
        Accounts accounts(*store, clock, {});
        DashboardScreen screen({*store, dialogs, host, clock, accounts});
        QCOMPARE(screen.findChild<QLabel*>("todayReceipts")->text(), QStringLiteral("0 Ar"));
        QCOMPARE(screen.findChild<QLabel*>("totalReceipts")->text(), QStringLiteral("0 Ar"));
        QCOMPARE(screen.findChild<QLabel*>("lowStockAlerts")->text(), QStringLiteral("0"));
        auto* pages = screen.findChild<QStackedWidget*>();
        QCOMPARE(qobject_cast<QLabel*>(pages->currentWidget())->text(),
                 QStringLiteral("Aucune transaction pour le moment."));
    }

    // Rows sit on both sides of the local day 1 May, which runs from 30 April 21:00 UTC to 1 May
    // 21:00 UTC. For example, 20:59:59.999Z is the last millisecond of 30 April local and is
    // excluded, while 2024-05-01T21:00Z is already 2 May 00:00 local.
    void localDayBoundary_data() {
        QTest::addColumn<QString>("utc");
        QTest::addColumn<bool>("today");
        QTest::newRow("yesterday 23:59 local") << "2024-04-30T20:59:00.000Z" << false;
        QTest::newRow("yesterday 23:59:59.999 local") << "2024-04-30T20:59:59.999Z" << false;
        QTest::newRow("today 00:00 local") << "2024-04-30T21:00:00.000Z" << true;
        QTest::newRow("today 00:01 local, previous UTC date") << "2024-04-30T21:01:00.000Z" << true;
        QTest::newRow("today 23:59 local") << "2024-05-01T20:59:00.000Z" << true;
        QTest::newRow("tomorrow 00:00 local") << "2024-05-01T21:00:00.000Z" << false;
    }
    void localDayBoundary() {
        QFETCH(QString, utc);
        QFETCH(bool, today);
        TempStore store;
        addSale(*store, "service", 1500, utc);
        // The 2023 sale is never today but always in the total, so the total is 1500 + 250.5 =
        // 1750.5 whatever the row.
        addSale(*store, "cyber", 250.5, "2023-12-31T10:00:00.000Z");
        const DashboardFigures f = computeDashboard(*store, kNow);
        QCOMPARE(f.todayReceipts, today ? 1500.0 : 0.0);
        QCOMPARE(f.totalReceipts, 1750.5);
    }

    void dayWithoutLocalMidnight() {
        // Summer time starting at midnight (as in Brazil until 2019): 4 November
        // 2018 had no 00:00 and began at 01:00 local, 03:00 UTC.
        qputenv("TZ", "BRT3BRST,M11.1.0/0,M2.3.0/0");
        tzset();
        // Restores UTC+3 even when a QCOMPARE returns early, so the tests after this one keep the
        // zone that kNow's comments assume.
        const auto restore = qScopeGuard([] {
            qputenv("TZ", "EAT-3");
            tzset();
        });
        TempStore store;
        addSale(*store, "service", 100, "2018-11-04T02:59:00.000Z"); // 3 November 23:59 local
        addSale(*store, "service", 20, "2018-11-04T03:01:00.000Z");  // 4 November 01:01 local
        addSale(*store, "service", 3, "2018-11-05T01:30:00.000Z");   // 4 November 23:30 local
        // 15:00 UTC is 13:00 local summer time, so today is 4 November. Only the 20 and the 3 fall
        // in it: 23 today, 123 in all.
        const DashboardFigures f =
            computeDashboard(*store, QDateTime(QDate(2018, 11, 4), QTime(15, 0), Qt::UTC));
        QCOMPARE(f.todayReceipts, 23.0);
        QCOMPARE(f.totalReceipts, 123.0);
    }

    // The expected count puts the low-stock limit between 4 and 5: 4, 0, -2 and a missing stock
    // are low, while 5 and 12 are not.
    void countsStockMediaAndMachines() {
        TempStore store;
        for (const Json& stock : {Json(4), Json(5), Json(0), Json(-2), Json(12)})
            store->add("products", Record{{"name", "p"}, {"stock", stock}});
        store->add("products", Record{{"name", "sans stock"}}); // absent stock reads as 0
        for (int i = 0; i < 3; ++i)
            store->add("medias", Record{{"title", "m"}});
        store->add("cyberMachines", Record{{"pcNumber", "PC 1"}, {"isRunning", true}});
        store->add("cyberMachines", Record{{"pcNumber", "PC 2"}, {"isRunning", false}});
        // Only PC 1 counts as running, so a missing isRunning reads as not running.
        store->add("cyberMachines", Record{{"pcNumber", "PC 3"}});
        const DashboardFigures f = computeDashboard(*store, kNow);
        QCOMPARE(f.lowStockAlerts, 4); // 4, 0, -2 and the absent one; 5 is not low
        QCOMPARE(f.mediaCount, 3);
        QCOMPARE(f.runningMachines, 1);
    }

    // The total kept up to date from new sales alone equals the whole sum,
    // after deletions and a restore under the same keys too.
    void runningTotalFollowsTheStore() {
        TempStore store;
        RunningReceiptTotal running;
        // The running total when it equals the whole sum, NaN otherwise.
        const auto check = [&] {
            const double whole = computeDashboard(*store, kNow).totalReceipts;
            // Passing the running total makes computeDashboard use and update it; the call before,
            // without it, sums the whole table.
            const double kept = computeDashboard(*store, kNow, &running).totalReceipts;
            return kept == whole ? kept : std::nan("");
        };
        QCOMPARE(check(), 0.0);
        const qint64 first = addSale(*store, "service", 1000.25, toIsoUtc(kNow));
        QCOMPARE(check(), 1000.25);
        // A text amount counts as its leading number: 1000.25 + 12 + 300 = 1312.25, then 312 once
        // the first sale is removed.
        store->add("transactions",
                   Record{{"type", "cyber"}, {"amount", "12abc"}}); // SQLite's TOTAL counts 12
        addSale(*store, "boutique", 300, toIsoUtc(kNow));
        QCOMPARE(check(), 1312.25);
        store->remove("transactions", first);
        QCOMPARE(check(), 312.0);
        // The table is cleared and refilled inside one store transaction, reusing keys 1 and 2.
        // The running total must not keep the old rows behind those keys; the new sum is 9 + 1 =
        // 10.
        store->transaction([&] {
            store->clear("transactions");
            store->add("transactions", Record{{"id", 1}, {"type", "cyber"}, {"amount", 9}});
            store->add("transactions", Record{{"id", 2}, {"type", "cyber"}, {"amount", 1}});
        });
        QCOMPARE(check(), 10.0);
    }

    void recentListsTenNewestWithTiesInKeyOrder() {
        TempStore store;
        QList<qint64> ids;
        // Twelve sales, one per hour, from 12 h to 1 h before now; "vente 0" is the oldest and
        // "vente 11" the newest.
        for (int i = 0; i < 12; ++i)
            ids << addSale(*store, "boutique", 100 * (i + 1), toIsoUtc(kNow.addSecs(-3600 * (12 - i))),
                           QStringLiteral("vente %1").arg(i));
        // Two sales at the same instant, newer than all others: key order between them.
        const QString tie = toIsoUtc(kNow.addSecs(-60));
        const qint64 first = addSale(*store, "videoclub", 1, tie);
        const qint64 second = addSale(*store, "cyber", 2, tie);
        const DashboardFigures f = computeDashboard(*store, kNow);
        // The newest ten are the two tied sales, then "vente 11" down to "vente 4", which makes
        // eight more.
        QCOMPARE(f.recent.size(), size_t(10));
        QCOMPARE(*f.recent[0].id, first);
        QCOMPARE(*f.recent[1].id, second);
        QCOMPARE(f.recent[2].description, QStringLiteral("vente 11"));
        QCOMPARE(f.recent[9].description, QStringLiteral("vente 4"));
    }

    // With the real style sheet and a nine-digit amount with a long description, the window's
    // minimum width and each card's minimum width must fit at both sizes. At 1700 px all six cards
    // share one y, that is, one row.
    void cardsFitTheWindowWidth() {
        // With the real look: the cards' widths come from its fonts and paddings.
        qApp->setStyleSheet(resources::styleSheet());
        // Clears the style sheet on exit, so later tests lay out with the plain look.
        const auto plain = qScopeGuard([] { qApp->setStyleSheet({}); });
        TempStore store;
        addSale(*store, "videoclub", 123456789, toIsoUtc(kNow),
                "Location : Titanic, Coco par Rakoto (2 jours)");
        FixedClock clock(kNow);
        ScriptedDialogs dialogs;
        FakeHost host;
        Accounts accounts(*store, clock, {});
        DashboardScreen screen({*store, dialogs, host, clock, accounts});
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        const auto cards = screen.findChildren<QFrame*>("figureCard");
        QCOMPARE(cards.size(), 6); // the five figures and the overdue rentals
        // 1700: the widest screen, all in a row. 834: the smallest window, 900
        // pixels less the content margins and the scroll bar.
        for (const int width : {1700, 834}) {
            screen.resize(width, 700);
            // Lets the layout apply the resize before the widths are read.
            QApplication::processEvents();
            QVERIFY2(screen.minimumSizeHint().width() <= width, qPrintable(QString::number(width)));
            for (QFrame* card : cards)
                QVERIFY2(card->width() >= card->minimumSizeHint().width(),
                         qPrintable(QStringLiteral("%1 px: card %2 < %3")
                                        .arg(width)
                                        .arg(card->width())
                                        .arg(card->minimumSizeHint().width())));
        }
        screen.resize(1700, 700);
        QApplication::processEvents();
        for (QFrame* card : cards)
            QCOMPARE(card->y(), cards.first()->y());
    }

    // Figures or rows read from a damaged store are not shown, neither new nor
    // the last ones; the store's message stands in place of the transactions.
    void unreadableStoreShowsNoFigure_data() {
        QTest::addColumn<int>("damage");
        QTest::newRow("corrupted record") << int(Damage::CorruptRecord);
        QTest::newRow("dropped table") << int(Damage::DroppedTable);
    }
    void unreadableStoreShowsNoFigure() {
        QFETCH(int, damage);
        TempStore store;
        FixedClock clock(kNow);
        ScriptedDialogs dialogs;
        FakeHost host;
        Accounts accounts(*store, clock, {});
        for (int i = 0; i < 3; ++i)
            addSale(*store, "service", 1000, toIsoUtc(kNow.addSecs(-60 * i)));
        DashboardScreen screen({*store, dialogs, host, clock, accounts});
        // Three sales of 1000 show with a dot as the thousands separator.
        QCOMPARE(screen.findChild<QLabel*>("totalReceipts")->text(), QStringLiteral("3.000 Ar"));

        // No call is made after the damage, so the write itself must make the dashboard read again
        // and find the failure.
        damageTable(*store, "transactions", 2, Damage(damage));
        QVERIFY(screen.dashboard().readFailed());
        QVERIFY(screen.dashboard().figures().recent.empty());
        for (const char* figure :
             {"todayReceipts", "totalReceipts", "lowStockAlerts", "mediaCount", "runningMachines"})
            QCOMPARE(screen.findChild<QLabel*>(figure)->text(), QStringLiteral("—"));
        auto* pages = screen.findChild<QStackedWidget*>();
        QCOMPARE(qobject_cast<QLabel*>(pages->currentWidget())->text(), kStoreReadFailed);
        // The failure raises no dialog; it only leaves a line in the diagnostic log.
        QVERIFY(dialogs.requests().isEmpty());
        QVERIFY(logLinesWith(diagnosticLog::path(), QStringLiteral("Lecture du tableau de bord impossible")));
    }

    void screenFollowsWritesElsewhere() {
        TempStore store;
        FixedClock clock(kNow);
        ScriptedDialogs dialogs;
        FakeHost host;
        Accounts accounts(*store, clock, {});
        DashboardScreen screen({*store, dialogs, host, clock, accounts});
        // Counts each recomputation, so the test can tell which writes the dashboard reacts to.
        QSignalSpy recomputed(&screen.dashboard(), &Dashboard::changed);

        addSale(*store, "service", 1234567.6, toIsoUtc(kNow), "Services Multiservice : 1x Reliure");
        QCOMPARE(recomputed.count(), 1);
        // 1234567.6 is rounded to 1.234.568, and the sale at 09:00 UTC shows as 12:00 local time.
        QCOMPARE(screen.findChild<QLabel*>("todayReceipts")->text(), QStringLiteral("1.234.568 Ar"));
        QCOMPARE(screen.findChild<QLabel*>("totalReceipts")->text(), QStringLiteral("1.234.568 Ar"));
        QStringList cells;
        for (QLabel* l : screen.findChildren<QLabel*>())
            cells << l->text();
        QVERIFY(cells.contains("01/05/2024 12:00")); // local time
        // The "service" type is shown as "Multiservice".
        QVERIFY(cells.contains("Multiservice"));
        QVERIFY(cells.contains("Services Multiservice : 1x Reliure"));

        store->add("products", Record{{"name", "Stylo"}, {"stock", 1}});
        QCOMPARE(screen.findChild<QLabel*>("lowStockAlerts")->text(), QStringLiteral("1"));
        store->add("customers", Record{{"name", "x"}}); // not read by the dashboard
        // Only the products write recomputed again; the customers write left the count at 2.
        QCOMPARE(recomputed.count(), 2);
    }

private:
    // Holds the diagnostic log for the whole run and removes it when the test object goes away.
    QTemporaryDir m_logDir;
};

QTEST_MAIN(TestDashboard)
#include "tst_Dashboard.moc"
