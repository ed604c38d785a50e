// A day at the counter through the real main window: the cashier logs in,
// sells from the Multiservice screen, and the sale shows in the history and
// on the dashboard.
#include "app/ModuleScreens.h"
#include "support/AccountsFixture.h"

#include "frame/AppShell.h"
#include "frame/MainWindow.h"
#include "modules/accounting/DashboardScreen.h"
#include "modules/cyber/CyberScreen.h"
#include "modules/services/ServiceTileGrid.h"
#include "modules/services/ServicesScreen.h"
#include "modules/services/logic/ServiceTiles.h"
#include "modules/shop/ShopScreen.h"
#include "store/Seed.h"
#include "support/FakeHost.h"
#include "support/ScriptedDialogs.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace korivano;
using namespace korivano::test;

// Each test builds a full MainWindow over an AccountsFixture store, with ScriptedDialogs recording
// the messages and FakeHost standing in for the host; start must succeed before any login.
class TestCounter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Pins TZ once for all three tests, and tzset makes the C library reread it.
    void initTestCase() {
        qputenv("TZ", "Indian/Antananarivo");
        tzset();
    }

    void saleShowsInHistoryAndOnDashboard() {
        AccountsFixture f;
        // Seeds the default records, with the fixture clock's now passed for both time arguments.
        seedDefaults(*f.store, f.clock.now(), f.clock.now());
        ScriptedDialogs dialogs;
        FakeHost host;
        MainWindow window;
        registerModuleScreens(window);
        const AppContext context{*f.store, dialogs, host, f.clock, f.accounts};
        window.resize(1280, 820);
        window.show();
        QVERIFY(window.start(context));
        // Personalising the initial cashier account, like the login after it, returns an empty
        // string when it succeeds.
        QCOMPARE(f.personalise("caissier", AccountsFixture::cashierInitial, "Voahangy Rasoa", "voahangy",
                               "motdepasse"),
                 QString());
        QCOMPARE(f.accounts.login("voahangy", "motdepasse"), QString());
        QVERIFY(window.shell());

        window.shell()->navigation().select(QStringLiteral("services"));
        // Lets the switch to the services screen take effect before findChild looks for the
        // screen.
        QApplication::processEvents();
        auto* screen = window.findChild<ServicesScreen*>();
        QVERIFY(screen);
        // The catalog panel is absent for the cashier role, so only the tile grid is driven.
        QVERIFY(!screen->findChild<QWidget*>(QStringLiteral("serviceCatalogPanel"))); // not for the cashier
        auto* grid = screen->findChild<ServiceTileGrid*>();
        QVERIFY(grid);
        // Where a tile is drawn; an empty rect when it is not shown.
        auto tile = [&](const char* id) -> QRect {
            // Looks up each row's IdRole and returns that tile's visualRect; an id that is not
            // found falls through to an invalid QRect, so the validity check fails before any
            // click is made.
            for (int row = 0; row < grid->model()->rowCount(); ++row) {
                const QModelIndex index = grid->model()->index(row, 0);
                if (index.data(ServiceTiles::IdRole).toString() == QLatin1String(id))
                    return grid->visualRect(index);
            }
            return {};
        };
        QVERIFY(tile("photo-nb").isValid() && tile("reliure").isValid());
        // Two clicks on the same tile give a quantity of 2, as the description read back below
        // shows: 2x Photocopie N/B, 1x Reliure.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, tile("photo-nb").center());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, tile("photo-nb").center());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, tile("reliure").center());
        QApplication::processEvents();
        auto* validate = screen->findChild<QPushButton*>(QStringLiteral("validateSale"));
        QVERIFY(validate && validate->isEnabled());
        QTest::mouseClick(validate, Qt::LeftButton);
        // This is the message for a sale without an invoice, since the invoice box was left
        // unticked.
        QCOMPARE(dialogs.lastText(),
                 QStringLiteral("Encaissement validé avec succès sans édition de facture."));
        // The sale is the first transaction, read back by id 1.
        QCOMPARE(textField(*f.store->get("transactions", 1), "description"),
                 QStringLiteral("Services Multiservice : 2x Photocopie N/B, 1x Reliure"));

        // At once in the history…
        QApplication::processEvents();
        auto* history = screen->findChild<QWidget*>(QStringLiteral("salesHistoryPanel"));
        QVERIFY(history);
        auto* table = history->findChild<QAbstractItemView*>();
        QVERIFY(table && table->model());
        QCOMPARE(table->model()->rowCount(), 1);
        // Column 4 holds the amount, with a dot between the thousands and Ar after it.
        QCOMPARE(table->model()->index(0, 4).data().toString(), QStringLiteral("2.200 Ar"));

        // …and on the dashboard.
        window.shell()->navigation().select(QStringLiteral("dashboard"));
        QApplication::processEvents();
        // The dashboard's today label shows the same amount, because the sale was made at the
        // fixture clock's now.
        auto* today = window.findChild<QLabel*>(QStringLiteral("todayReceipts"));
        QVERIFY(today);
        QCOMPARE(today->text(), QStringLiteral("2.200 Ar"));
    }

    void cyberReceiptShowsInHistoryAndOnDashboard() {
        AccountsFixture f;
        seedDefaults(*f.store, f.clock.now(), f.clock.now());
        ScriptedDialogs dialogs;
        FakeHost host;
        MainWindow window;
        registerModuleScreens(window);
        const AppContext context{*f.store, dialogs, host, f.clock, f.accounts};
        window.resize(1280, 820);
        window.show();
        QVERIFY(window.start(context));
        QCOMPARE(f.personalise("caissier", AccountsFixture::cashierInitial, "Voahangy Rasoa", "voahangy",
                               "motdepasse"),
                 QString());
        QCOMPARE(f.accounts.login("voahangy", "motdepasse"), QString());
        window.shell()->navigation().select(QStringLiteral("cyber"));
        QApplication::processEvents();
        auto* screen = window.findChild<CyberScreen*>();
        QVERIFY(screen);
        QTest::keyClicks(screen->findChild<QLineEdit*>(QStringLiteral("newPcNumber")), "PC 01");
        QTest::mouseClick(screen->findChild<QPushButton*>(QStringLiteral("addMachine")), Qt::LeftButton);
        QApplication::processEvents();
        // Returns the button only when it is visible within the screen, and null otherwise, so the
        // start and cash-in steps are checked against what the cashier can see.
        auto button = [&](const char* name) {
            auto* b = screen->findChild<QPushButton*>(QLatin1String(name));
            return b && b->isVisibleTo(screen) ? b : nullptr;
        };
        QVERIFY(button("startMachine"));
        QTest::mouseClick(button("startMachine"), Qt::LeftButton);
        QApplication::processEvents();
        // Lets time pass on the fixture clock between the start and the cash-in; the amount shown
        // afterwards is 300 Ar.
        f.clock.advance(125'000);
        // Scripts a yes as the answer to the next question the dialogs are asked.
        dialogs.answer(true);
        QTest::mouseClick(button("cashInMachine"), Qt::LeftButton);
        QCOMPARE(dialogs.lastText(),
                 QStringLiteral("Connexion encaissée avec succès pour PC 01.\nMontant total : 300 Ar"));

        QApplication::processEvents();
        auto* table =
            screen->findChild<QWidget*>(QStringLiteral("salesHistoryPanel"))->findChild<QAbstractItemView*>();
        QCOMPARE(table->model()->rowCount(), 1);
        QCOMPARE(table->model()->index(0, 4).data().toString(), QStringLiteral("300 Ar"));

        window.shell()->navigation().select(QStringLiteral("dashboard"));
        QApplication::processEvents();
        QCOMPARE(window.findChild<QLabel*>(QStringLiteral("todayReceipts"))->text(),
                 QStringLiteral("300 Ar"));
        // No dialog was raised beyond those the script expected.
        QVERIFY(!dialogs.unexpected());
    }

    // The owner goes from the dashboard's low-stock list to the product's stock addition.
    void lowStockLeadsToStockAddition() {
        AccountsFixture f;
        seedDefaults(*f.store, f.clock.now(), f.clock.now());
        // Two products with stock 2 and 1 feed the dashboard's low-stock list.
        f.store->add("products", Json{{"name", "Stylo bleu"}, {"stock", 2}, {"unitsPerWholesale", 12}});
        f.store->add("products", Json{{"name", "Gomme"}, {"stock", 1}, {"unitsPerWholesale", 10}});
        ScriptedDialogs dialogs;
        FakeHost host;
        MainWindow window;
        registerModuleScreens(window);
        window.resize(1280, 820);
        window.show();
        QVERIFY(window.start({*f.store, dialogs, host, f.clock, f.accounts}));
        QCOMPARE(f.personalise("admin", AccountsFixture::ownerInitial, "Hery Rakoto", "hery", "motdepasse"),
                 QString());
        QCOMPARE(f.accounts.login("hery", "motdepasse"), QString());
        QApplication::processEvents();
        // The owner lands on the dashboard after login, with no navigation needed.
        auto* dashboard = qobject_cast<DashboardScreen*>(window.shell()->currentScreen());
        QVERIFY(dashboard);
        // Opens the low-stock list, as the card would.
        dashboard->showLowStock(true);
        QApplication::processEvents();
        // The button with the suffix _1 leads here to the first product added, and the
        // stock-addition combo must then start with that product's name.
        auto* add = dashboard->findChild<QPushButton*>(QStringLiteral("addStock_1"));
        QVERIFY(add && add->isVisible());
        QTest::mouseClick(add, Qt::LeftButton);
        QApplication::processEvents();
        // Navigation moves to the shop module with its stock tab open.
        QCOMPARE(window.shell()->navigation().selected(), QStringLiteral("boutique"));
        auto* shop = qobject_cast<ShopScreen*>(window.shell()->currentScreen());
        QVERIFY(shop);
        QCOMPARE(shop->tab(), QStringLiteral("stock"));
        auto* product = shop->findChild<QComboBox*>(QStringLiteral("additionProduct"));
        QVERIFY(product->currentText().startsWith(QStringLiteral("Stylo bleu")));
        QVERIFY(!dialogs.unexpected());
    }
};

QTEST_MAIN(TestCounter)
#include "tst_Counter.moc"
