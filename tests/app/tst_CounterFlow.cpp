// The counter as a cashier works it with a scanner and the keyboard: Enter in
// the sale screens' searches, where the focus is after a sale, the logout with
// a basket still open, and the dashboard's overdue rentals.
#include "app/ModuleScreens.h"
#include "support/AccountsFixture.h"
#include "support/ScreenDriving.h"
#include "support/ScreenFixture.h"

#include "frame/AppShell.h"
#include "frame/MainWindow.h"
#include "frame/Resources.h"
#include "modules/accounting/DashboardScreen.h"
#include "modules/common/logic/CustomerDirectory.h"
#include "modules/media/MediaScreen.h"
#include "modules/media/logic/MediaSale.h"
#include "modules/media/logic/RentalDesk.h"
#include "modules/services/ServicesScreen.h"
#include "modules/services/logic/ServiceSale.h"
#include "modules/shop/ShopScreen.h"
#include "modules/shop/logic/ShopSale.h"
#include "store/Records.h"
#include "store/Seed.h"
#include "support/FakeHost.h"
#include "support/ScriptedDialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace korivano;
using namespace korivano::test;

namespace {

// Every product gets the same price, purchase price, stock and units per wholesale; the barcode
// field is written only when one is given.
void addProduct(ScreenFixture& f, const char* name, const char* barcode) {
    Json record{
        {"name", name}, {"price", 500}, {"purchasePrice", 300}, {"stock", 20}, {"unitsPerWholesale", 12}};
    if (barcode)
        record["barcode"] = barcode;
    f.store->add("products", record);
}

// A null barcode leaves the media reachable only by a text search, as "Le Roi Lion" is below.
void addMedia(ScreenFixture& f, const char* title, const char* barcode) {
    Json record{{"title", title},
                {"category", "Film"},
                {"language", "Français"},
                {"rentalPrice", 500},
                {"salePrice", 3000}};
    if (barcode)
        record["barcode"] = barcode;
    f.store->add("medias", record);
}

// Returns the new customer's id, as the store's add gives it, for Counter::customer to pick.
qint64 addCustomer(ScreenFixture& f) {
    Customer c;
    c.name = QStringLiteral("Rabe");
    c.address = QStringLiteral("Lot II Analakely");
    return f.store->add("customers", c.toJson()).get<qint64>();
}

// What a scanner does: the code typed where the focus is, then Enter.
void scan(const QString& code) {
    // A failing QVERIFY2 here returns from scan only; the failure is recorded, but the calling
    // test goes on to its next check.
    QWidget* focus = QApplication::focusWidget();
    QVERIFY2(focus, "nothing has the focus");
    QTest::keyClicks(focus, code);
    QTest::keyClick(focus, Qt::Key_Return);
}

// One sale screen as the tests below drive it.
struct Counter {
    // Owned by the Setup window through its layout, so the pointer is valid only while that window
    // lives.
    QWidget* screen = nullptr;
    QString search;                       // the search field's name
    QString confirm;                      // the button that ends the sale
    std::function<size_t()> lines;        // lines in the basket
    std::function<void(qint64)> customer; // picks the customer (the renter)
};

} // namespace

// open builds each sale screen alone in a plain window; the logout and overdue tests instead use
// the full MainWindow, with its navigation and logout button.
class TestCounterFlow : public QObject {
    Q_OBJECT

private:
    // The four baskets of the counter on a screen of their own, with a scanned
    // code or a search leaving one tile for each (first, next).
    struct Setup {
        // Declared before window, so it is destroyed after it, since members are destroyed in
        // reverse order; the screen in window was built on this fixture's context.
        std::unique_ptr<ScreenFixture> f;
        std::unique_ptr<QWidget> window;
        Counter counter;
        QString first, next;
    };
    // Builds a cashier fixture with two barcoded products and two medias, one of them without a
    // barcode, then the screen for module: "services" and "boutique" pick their own screens,
    // "location" picks the media screen's rental sub-tab 0, and any other name, such as "vente",
    // picks its sale sub-tab 1.
    static Setup open(const QString& module) {
        Setup s;
        s.f = std::make_unique<ScreenFixture>(roles::cashier);
        ScreenFixture& f = *s.f;
        addProduct(f, "Rame papier A4", "4006381333931");
        addProduct(f, "Chemise cartonnée A4", "96385074");
        addMedia(f, "Titanic", "036000291452");
        addMedia(f, "Le Roi Lion", nullptr);
        s.window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(s.window.get());
        Counter& c = s.counter;
        if (module == QLatin1String("services")) {
            auto* screen = new ServicesScreen(f.context, s.window.get());
            // The lambdas keep a raw pointer to the screen, so they may only run while s.window
            // holds it.
            c = {screen, QStringLiteral("tileSearch"), QStringLiteral("validateSale"),
                 [screen] { return screen->sale().lines().size(); },
                 [screen](qint64 id) { screen->customers().select(id); }};
            s.first = QStringLiteral("reliure"); // services carry no code: a search leaving one tile
            s.next = QStringLiteral("plastif");
        } else if (module == QLatin1String("boutique")) {
            auto* screen = new ShopScreen(f.context, s.window.get());
            c = {screen, QStringLiteral("tileSearch"), QStringLiteral("confirmSale"),
                 [screen] { return screen->sale().lines().size(); },
                 [screen](qint64 id) { screen->customers().select(id); }};
            // These are the two products' codes, in the order the products were added.
            s.first = QStringLiteral("4006381333931");
            s.next = QStringLiteral("96385074");
        } else {
            auto* screen = new MediaScreen(f.context, s.window.get());
            const bool rental = module == QLatin1String("location");
            screen->showSubTab(rental ? 0 : 1);
            if (rental)
                c = {screen, QStringLiteral("rentalSearch"), QStringLiteral("confirmRental"),
                     [screen] { return screen->rentalDesk().rentalBasket().size(); },
                     [screen](qint64 id) { screen->rentalDesk().chooseRenter(id); }};
            else
                c = {screen, QStringLiteral("saleSearch"), QStringLiteral("confirmSale"),
                     [screen] { return screen->sale().saleBasket().size(); },
                     [screen](qint64 id) { screen->customers().select(id); }};
            // Titanic's barcode serves both media counters for the first scan.
            s.first = QStringLiteral("036000291452");
            s.next = QStringLiteral("roi lion"); // a search leaving one card
        }
        layout->addWidget(c.screen);
        s.window->resize(1400, 1000);
        s.window->show();
        // QApplication::focusWidget and hasFocus report focus only in the active window, and the
        // scans below type wherever the focus is.
        QApplication::setActiveWindow(s.window.get());
        return s;
    }

private Q_SLOTS:
    // The application's style sheet is applied so widgets take the sizes and positions they have
    // in use, which the fixed click points rely on.
    void initTestCase() { qApp->setStyleSheet(resources::styleSheet()); }

    // After a sale, whatever ended it, the next scan goes into the basket: the
    // focus is back in the search, not on "EDITION FACTURE" nor on the button.
    void nextScanAfterASale_data() {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("tick");    // how "EDITION FACTURE" was ticked: "space", "mouse", ""
        QTest::addColumn<QString>("confirm"); // "ctrl+enter" or "click"
        // Services and the shop are ticked both by keyboard and by mouse, the media sale only by
        // keyboard; rentals have no invoice box, so there the focus is left in the days field.
        QTest::newRow("services, Tab+Space, Ctrl+Enter") << "services"
                                                         << "space"
                                                         << "ctrl+enter";
        QTest::newRow("services, mouse, click") << "services"
                                                << "mouse"
                                                << "click";
        QTest::newRow("shop, Tab+Space, Ctrl+Enter") << "boutique"
                                                     << "space"
                                                     << "ctrl+enter";
        QTest::newRow("shop, mouse, Ctrl+Enter") << "boutique"
                                                 << "mouse"
                                                 << "ctrl+enter";
        QTest::newRow("media sale, Tab+Space, Ctrl+Enter") << "vente"
                                                           << "space"
                                                           << "ctrl+enter";
        QTest::newRow("media rental, from the days, Ctrl+Enter") << "location"
                                                                 << ""
                                                                 << "ctrl+enter";
        QTest::newRow("media rental, click") << "location"
                                             << ""
                                             << "click";
    }
    // Each row opens one counter, scans the first item, picks a customer, confirms the sale, then
    // scans the next item to see where the keys go.
    void nextScanAfterASale() {
        QFETCH(QString, module);
        QFETCH(QString, tick);
        QFETCH(QString, confirm);
        Setup s = open(module);
        ScreenFixture& f = *s.f;
        Counter& c = s.counter;
        auto* search = child<QLineEdit>(*c.screen, c.search);
        QVERIFY(search);
        // QTRY_VERIFY retries while events are processed, since the search takes the focus only
        // after the window is shown.
        QTRY_VERIFY(search->hasFocus()); // a scan made on arrival lands in it
        scan(s.first);
        QCOMPARE(c.lines(), size_t(1));
        // A customer is chosen before confirming, using the id of a freshly added one.
        c.customer(addCustomer(f));

        if (module == QLatin1String("location")) {
            // Typing 2 leaves the focus in rentalDays, so the Ctrl+Enter below is sent from there.
            auto* days = child<QLineEdit>(*c.screen, "rentalDays");
            days->setFocus();
            QTest::keyClicks(days, QStringLiteral("2"));
        } else {
            auto* flag = child<QCheckBox>(*c.screen, "invoiceFlag");
            QVERIFY(flag);
            // Either way of ticking must leave the focus on the box, as the checks after this
            // branch require before the sale is confirmed.
            if (tick == QLatin1String("mouse")) {
                QTest::mouseClick(flag, Qt::LeftButton, {}, QPoint(8, flag->height() / 2));
            } else {
                flag->setFocus(Qt::TabFocusReason);
                QTest::keyClick(flag, Qt::Key_Space);
            }
            QVERIFY(flag->isChecked());
            QVERIFY(flag->hasFocus());
            // With the box ticked an invoice is saved, so the save path under f.files is scripted
            // beforehand.
            f.host.chooseSavePath(f.files.filePath(QStringLiteral("facture.pdf")));
        }
        // Ctrl+Return goes to whichever widget holds the focus: the check box or the days field.
        if (confirm == QLatin1String("click"))
            QTest::mouseClick(child<QPushButton>(*c.screen, c.confirm), Qt::LeftButton);
        else
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
        // The basket empties, and exactly one record is written: a rental or a transaction.
        QCOMPARE(c.lines(), size_t(0));
        QCOMPARE(f.store->count(module == QLatin1String("location") ? "rentals" : "transactions"), 1);

        // The focus is back in the search, so the next scan adds a line and leaves the field
        // empty.
        QCOMPARE(QApplication::focusWidget(), search);
        scan(s.next);
        QCOMPARE(c.lines(), size_t(1));
        QCOMPARE(search->text(), QString());
    }

    // Enter in a search adds the item whose code it is, or the one tile the
    // search leaves; otherwise it opens nothing: at most a note under the field.
    void enterInTheSearch_data() {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("added");
        QTest::addColumn<QString>("note"); // under the field; empty: none shown
        // %1 takes the typed code; in these rows the note appears only for unknown codes in the
        // shop and rental searches.
        const QString none = QStringLiteral("Aucun article pour le code-barres %1.");
        QTest::newRow("shop, a code") << "boutique"
                                      << "96385074" << 1 << "";
        QTest::newRow("shop, one tile left") << "boutique"
                                             << "rame" << 1 << "";
        // "A4" is in both product names, so two tiles stay: nothing is added and no note is shown.
        QTest::newRow("shop, two tiles left") << "boutique"
                                              << "A4" << 0 << "";
        QTest::newRow("shop, unknown code") << "boutique"
                                            << "1234567890128" << 0 << none.arg("1234567890128");
        QTest::newRow("services, one tile left") << "services"
                                                 << "reliure" << 1 << "";
        QTest::newRow("services, two tiles left") << "services"
                                                  << "photocopie" << 0 << "";
        // Services carry no codes, so a text that matches nothing gives no note either.
        QTest::newRow("services, no tile") << "services"
                                           << "A4" << 0 << "";
        QTest::newRow("rental, a code") << "location"
                                        << "036000291452" << 1 << "";
        QTest::newRow("rental, one card left") << "location"
                                               << "titanic" << 1 << "";
        QTest::newRow("rental, unknown code") << "location"
                                              << "B52" << 0 << none.arg("B52");
        QTest::newRow("sale, one card left") << "vente"
                                             << "roi" << 1 << "";
        // Both medias are in category Film, so every card stays and nothing is added.
        QTest::newRow("sale, every card") << "vente"
                                          << "Film" << 0 << "";
    }
    // Enter comes from scan, so a typed word goes in exactly as a scanned code would.
    void enterInTheSearch() {
        QFETCH(QString, module);
        QFETCH(QString, typed);
        QFETCH(int, added);
        QFETCH(QString, note);
        Setup s = open(module);
        ScreenFixture& f = *s.f;
        Counter& c = s.counter;
        auto* search = child<QLineEdit>(*c.screen, c.search);
        QVERIFY(search);
        QTRY_VERIFY(search->hasFocus());
        scan(typed);
        // Enter must not open any dialog; the joined texts show which one did.
        QVERIFY2(f.dialogs.texts().isEmpty(), qPrintable(f.dialogs.texts().join(u'|')));
        QCOMPARE(c.lines(), size_t(added));
        // An added item clears the search; otherwise the typed text stays in the field.
        QCOMPARE(search->text(), added ? QString() : typed);
        QVERIFY(search->hasFocus());
        QLabel* shown = child<QLabel>(*c.screen, "searchNote");
        // A missing note label counts as an empty note.
        QCOMPARE(shown ? shown->text() : QString(), note);
        if (!note.isEmpty()) {
            // Selected, so that the next scan replaces it; gone once the text changes.
            QCOMPARE(search->selectedText(), typed);
            // scan types over the selected text, so the field holds only the first code and one
            // line is added.
            scan(s.first);
            QCOMPARE(c.lines(), size_t(1));
            QVERIFY(!child<QLabel>(*c.screen, "searchNote"));
        }
    }

    // " Déconnexion" reached by the keyboard asks first while a basket holds
    // lines (services, shop, a rental, a media sale); Annuler keeps the user and
    // the basket; an empty basket logs out at once.
    void logoutAsksWhileABasketIsOpen_data() {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("code");
        // Only services, shop and rental are run, with texts that leave one tile or card;
        // "videoclub" is the media module's id, and its basket here is the rental one.
        QTest::newRow("services") << "services"
                                  << "reliure";
        QTest::newRow("shop") << "boutique"
                              << "rame";
        QTest::newRow("rental") << "videoclub"
                                << "titanic";
    }
    void logoutAsksWhileABasketIsOpen() {
        QFETCH(QString, module);
        QFETCH(QString, code);
        AccountsFixture f;
        seedDefaults(*f.store, f.clock.now(), f.clock.now());
        // This product has no barcode, so the shop finds it by the text rame.
        f.store->add("products", Json{{"name", "Rame papier A4"}, {"price", 500}, {"stock", 20}});
        f.store->add("medias", Json{{"title", "Titanic"}, {"category", "Film"}, {"rentalPrice", 500}});
        ScriptedDialogs dialogs;
        FakeHost host;
        MainWindow window;
        registerModuleScreens(window);
        window.resize(1280, 820);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(window.start({*f.store, dialogs, host, f.clock, f.accounts}));
        QCOMPARE(f.personalise("caissier", AccountsFixture::cashierInitial, "Voahangy Rasoa", "voahangy",
                               "motdepasse"),
                 QString());
        QCOMPARE(f.accounts.login("voahangy", "motdepasse"), QString());
        // Reaches the logout button as if by Tab and presses it with Space, the keyboard path to
        // logging out.
        const auto logOutBySpace = [&] {
            auto* logout = window.shell()->findChild<QPushButton*>(QStringLiteral("logout"));
            QVERIFY(logout);
            logout->setFocus(Qt::TabFocusReason);
            QTest::keyClick(logout, Qt::Key_Space);
        };

        // Nothing in the basket: no question.
        window.shell()->navigation().select(module);
        // Waits until a line edit, the screen's search, has the focus, so that scan types into it.
        QTRY_VERIFY(QApplication::focusWidget() && qobject_cast<QLineEdit*>(QApplication::focusWidget()));
        logOutBySpace();
        // With an empty basket no dialog is asked and the user is logged out at once.
        QVERIFY(dialogs.requests().isEmpty());
        QVERIFY(!f.accounts.currentUser());

        QCOMPARE(f.accounts.login("voahangy", "motdepasse"), QString());
        window.shell()->navigation().select(module);
        QTRY_VERIFY(QApplication::focusWidget() && qobject_cast<QLineEdit*>(QApplication::focusWidget()));
        scan(code);
        // Scripts Annuler as the answer to the coming question.
        dialogs.answer(false);
        logOutBySpace();
        QCOMPARE(dialogs.requests().size(), 1);
        QCOMPARE(dialogs.requests()[0].mode, ScriptedDialogs::Request::Confirmation);
        QCOMPARE(dialogs.requests()[0].text,
                 QStringLiteral(
                     "Un panier en cours n’a pas été validé et sera perdu. Se déconnecter quand même ?"));
        QVERIFY(f.accounts.currentUser());
        // The user stays on the same screen; only the cast matching the screen's type checks that
        // the one line is still in its basket.
        QWidget* screen = window.shell()->currentScreen();
        QCOMPARE(screen->property("moduleId").toString(), module);
        if (auto* services = qobject_cast<ServicesScreen*>(screen))
            QCOMPARE(services->sale().lines().size(), size_t(1));
        if (auto* shop = qobject_cast<ShopScreen*>(screen))
            QCOMPARE(shop->sale().lines().size(), size_t(1));
        if (auto* media = qobject_cast<MediaScreen*>(screen))
            QCOMPARE(media->rentalDesk().rentalBasket().size(), size_t(1));

        // This time the confirmation is accepted, giving a second request and then the logout.
        dialogs.answer(true);
        logOutBySpace();
        QCOMPARE(dialogs.requests().size(), 2);
        QVERIFY(!f.accounts.currentUser());
        QVERIFY(!dialogs.unexpected());
    }

    // "Locations en retard" opens the rentals tab with the late ones alone, as
    // "Alertes stock faible" opens its list.
    void overdueCardOpensTheLateRentals() {
        // Uses the full main window so the dashboard card can navigate to the media module.
        AccountsFixture f;
        seedDefaults(*f.store, f.clock.now(), f.clock.now());
        const qint64 media =
            f.store->add("medias", Json{{"title", "Titanic"}, {"category", "Film"}, {"rentalPrice", 500}})
                .get<qint64>();
        // Both rentals began five days ago; one was due three days ago and the other is due in two
        // days, so only the first is late.
        for (const int due : {-3, 2}) {
            Rental r;
            r.mediaId = media;
            r.customerName = QStringLiteral("Rabe");
            r.rentDate = toIsoUtc(f.clock.now().addDays(-5));
            r.expectedReturnDate = toIsoUtc(f.clock.now().addDays(due));
            r.status = QStringLiteral("active");
            f.store->add("rentals", r.toJson());
        }
        ScriptedDialogs dialogs;
        FakeHost host;
        MainWindow window;
        registerModuleScreens(window);
        window.resize(1280, 820);
        window.show();
        QVERIFY(window.start({*f.store, dialogs, host, f.clock, f.accounts}));
        QCOMPARE(f.personalise("caissier", AccountsFixture::cashierInitial, "Voahangy Rasoa", "voahangy",
                               "motdepasse"),
                 QString());
        QCOMPARE(f.accounts.login("voahangy", "motdepasse"), QString());
        QApplication::processEvents();
        auto* dashboard = qobject_cast<DashboardScreen*>(window.shell()->currentScreen());
        QVERIFY(dashboard);
        auto* value = dashboard->findChild<QLabel*>(QStringLiteral("overdueRentals"));
        QVERIFY(value);
        QCOMPARE(value->text(), QStringLiteral("1"));
        // Clicks the card that holds the value, not the label itself.
        QTest::mouseClick(value->parentWidget(), Qt::LeftButton);
        QApplication::processEvents();
        QCOMPARE(window.shell()->navigation().selected(), QStringLiteral("videoclub"));
        auto* screen = qobject_cast<MediaScreen*>(window.shell()->currentScreen());
        QVERIFY(screen);
        auto* lateOnly = screen->findChild<QCheckBox*>(QStringLiteral("overdueOnly"));
        QVERIFY(lateOnly && lateOnly->isVisible());
        // The late-only filter is already on when the tab opens.
        QVERIFY(lateOnly->isChecked());
        auto* table = screen->findChild<QTableView*>(QStringLiteral("rentalTable"));
        QVERIFY(table && table->isVisible());
        // Counts the rows the filter leaves visible: both rentals are in the model, but only one
        // is shown.
        int shown = 0;
        for (int row = 0; row < table->model()->rowCount(); ++row)
            shown += table->isRowHidden(row) ? 0 : 1;
        QCOMPARE(table->model()->rowCount(), 2);
        QCOMPARE(shown, 1);
    }
};

QTEST_MAIN(TestCounterFlow)
#include "tst_CounterFlow.moc"
