#include "frame/ConnectionBanner.h"
#include "frame/MainWindow.h"
#include "support/TempStore.h"

#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

using namespace korivano;
using namespace korivano::test;

// Stands for the shared database's store: only its connection signal matters here.
class SharedStore : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void connectionChanged(bool connected);
};

// The strip that tells the counter the shared database is out of reach.
class TestConnectionBanner : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void followsTheConnection() {
        QWidget window;
        auto* banner = new ConnectionBanner(&window, 50);
        window.show();
        SharedStore store;
        QVERIFY(followConnection(*banner, store));
        QVERIFY(!banner->isVisible());

        // Fine from the start: nothing to say.
        Q_EMIT store.connectionChanged(true);
        QVERIFY(!banner->isVisible());

        Q_EMIT store.connectionChanged(false);
        QVERIFY(banner->isVisible());
        QCOMPARE(banner->text(), QStringLiteral("Connexion à la base partagée perdue. Nouvelle tentative…"));
        // Still lost at each failed attempt: the text stays.
        Q_EMIT store.connectionChanged(false);
        QTest::qWait(80);
        QVERIFY(banner->isVisible());

        Q_EMIT store.connectionChanged(true);
        QCOMPARE(banner->text(), QStringLiteral("Connexion rétablie."));
        QVERIFY(banner->isVisible());
        QTRY_VERIFY(!banner->isVisible());

        // Lost again while "rétablie" is on show: the loss stays until the next reconnection.
        Q_EMIT store.connectionChanged(false);
        Q_EMIT store.connectionChanged(true);
        Q_EMIT store.connectionChanged(false);
        QTest::qWait(80);
        QVERIFY(banner->isVisible());
        QCOMPARE(banner->text(), ConnectionBanner::lostText);
    }

    // The local database has no connection to lose: the banner is never shown.
    void localStoreLeavesItHidden() {
        TempStore local;
        QWidget window;
        auto* banner = new ConnectionBanner(&window, 50);
        window.show();
        QVERIFY(followConnection(*banner, *local));
        local->add("customers", Json{{"name", "Rabe"}});
        QApplication::processEvents();
        QVERIFY(!banner->isVisible());
    }

    // Over every page of the window, the login card as well as the modules, lying
    // over the header: the page does not move, and a click goes to what is under it.
    void liesOverThePages() {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ConnectionBanner* banner = window.connectionBanner();
        QVERIFY(banner && !banner->isVisible());
        const QPoint pagesTop = window.pages()->mapTo(&window, QPoint(0, 0));
        auto* button = new QPushButton(QStringLiteral("Valider"), window.pages()->currentWidget());
        button->setGeometry(10, 4, 120, 30);
        button->show();
        int clicks = 0;
        connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });

        banner->setConnected(false);
        QApplication::processEvents();
        QVERIFY(banner->isVisible());
        QCOMPARE(window.pages()->mapTo(&window, QPoint(0, 0)), pagesTop);
        QCOMPARE(banner->mapTo(&window, QPoint(0, 0)), pagesTop);
        QCOMPARE(banner->width(), window.pages()->width());
        QVERIFY(banner->height() > 0 && banner->height() < 60);
        // Aimed at the button under the strip, the click reaches it.
        QWidget* under = window.childAt(button->mapTo(&window, QPoint(20, 10)));
        QCOMPARE(under, button);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, 10));
        QCOMPARE(clicks, 1);
        // The window grows: the strip follows its width.
        window.resize(1100, 700);
        QApplication::processEvents();
        QCOMPARE(banner->width(), window.pages()->width());
    }
};

QTEST_MAIN(TestConnectionBanner)
#include "tst_ConnectionBanner.moc"
