/*
 * Drives the shop screen's widgets as a user would: clicking tile buttons where the grid paints
 * them, switching tabs, typing into the product form and clicking the inventory's bin. Each action
 * is then checked in the screen's sale, tiles, inventory, catalogue and history, and in the store.
 * Each test builds its own fixture, and most show the screen at 1400×1000 so that geometry-based
 * clicks land. Further tests check that the catalogue is kept per store across screen openings
 * while baskets are not, that a cashier gets no stock tab, and that marking a refused field does
 * not move the layout under the house style sheet.
 */
#include "support/ScreenDriving.h"
#include "support/ScreenFixture.h"

#include "frame/Resources.h"
#include "modules/common/logic/SalesHistory.h"
#include "modules/shop/InventoryWidget.h"
#include "modules/shop/ShopScreen.h"
#include "modules/shop/TileGrid.h"
#include "modules/shop/logic/InventoryTable.h"
#include "modules/shop/logic/ProductCatalog.h"
#include "modules/shop/logic/ProductTiles.h"
#include "modules/shop/logic/ShopSale.h"
#include "modules/shop/logic/ShopStock.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTest>

using namespace korivano;

namespace {

using test::child;

using Shown = test::ShownScreen<ShopScreen, 1400, 1000>;

// Each product gets a wholesale price of 5500 for 12 units, so both tile buttons apply when there
// is enough stock.
qint64 addProduct(test::ScreenFixture& f, const char* name, qint64 stock) {
    return f.store
        ->add("products", Json{{"name", name},
                               {"price", 500},
                               {"purchasePrice", 300},
                               {"stock", stock},
                               {"unitsPerWholesale", 12},
                               {"wholesalePrice", 5500}})
        .get<qint64>();
}

// Clicks a tile's button where the grid draws it.
void clickTileButton(TileGrid* grid, int row, bool wholesale) {
    // The button rectangle comes from the grid's own static helpers, so the click lands where the
    // grid draws it. The click goes to the viewport, which receives an item view's mouse events.
    const QRect tile = grid->visualRect(grid->model()->index(row, 0));
    const QRect button = wholesale ? TileGrid::wholesaleButton(tile) : TileGrid::detailButton(tile);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, button.center());
}

} // namespace

// The shop screen's widgets over its logic: the paths a user takes.
class TestShopScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void saleShowsAtOnceEverywhere() {
        test::ScreenFixture f;
        const qint64 id = addProduct(f, "Cahier", 30);
        addProduct(f, "Vide", 0);
        Shown s(f.context);
        ShopScreen& screen = *s.screen;
        auto* grid = child<TileGrid>(screen, "tileGrid");
        QVERIFY(grid);
        auto* confirm = child<QPushButton>(screen, "confirmSale");
        QVERIFY(!confirm->isEnabled());

        // Two wholesale clicks and one detail click on Cahier give two lines, worth 2 × 5500 + 500
        // = 11500, shown as "11.500 Ar".
        clickTileButton(grid, 0, true);
        clickTileButton(grid, 0, true);
        clickTileButton(grid, 0, false);
        clickTileButton(grid, 1, false); // out of stock: the button is off, nothing happens
        QCOMPARE(screen.sale().lines().size(), size_t(2));
        QCOMPARE(child<QLabel>(screen, "invoiceTotal")->text(), QStringLiteral("11.500 Ar"));
        QVERIFY(f.dialogs.requests().isEmpty());

        // The stock tab and back keep the basket.
        screen.showTab("stock");
        QVERIFY(!child<TileGrid>(screen, "tileGrid"));
        screen.showTab("vente");
        QCOMPARE(screen.sale().lines().size(), size_t(2));

        confirm->setFocus(Qt::MouseFocusReason); // as the click gives it
        QTest::mouseClick(confirm, Qt::LeftButton);
        // The invoice flag was never set, hence the message without an invoice.
        QCOMPARE(f.dialogs.lastText(),
                 QStringLiteral("Vente confirmée avec succès sans édition de facture."));
        // The next sale starts where this one was made, not in the customer form down the page.
        QVERIFY(child<QLineEdit>(screen, "tileSearch")->hasFocus());
        // 30 − 2 × 12 − 1 = 5 pieces remain. The badge, the inventory and the catalogue agree, and
        // wholesale is now off with fewer than the 12 one wholesale unit holds.
        QCOMPARE(screen.history().rowCount(), 1);
        QCOMPARE(screen.tiles().index(0).data(ProductTiles::BadgeRole).toString(),
                 QStringLiteral("5 pièce(s)"));
        QVERIFY(!screen.tiles().index(0).data(ProductTiles::WholesaleEnabledRole).toBool());
        QCOMPARE(screen.inventory().index(0, InventoryTable::Stock).data().toString(),
                 QStringLiteral("5 pièce(s)"));
        QCOMPARE(screen.catalog().find(id)->product.stock, 5);
        // With the basket empty, the empty-invoice label is present again.
        QVERIFY(child<QLabel>(screen, "invoiceEmpty"));
    }

    // The store's catalogue outlives the screen: the next opening starts from it,
    // with what changed while no shop screen was open, and baskets start empty.
    void catalogueKeptBetweenOpenings() {
        test::ScreenFixture f;
        const qint64 cahier = addProduct(f, "Cahier", 30);
        // Only the address is kept. It is compared and never dereferenced after the screen is
        // gone.
        ProductCatalog* kept = nullptr;
        {
            // This screen is destroyed at the closing brace, and its basket line must not reach
            // the next opening.
            ShopScreen screen(f.context);
            kept = &screen.catalog();
            screen.sale().addToShopBasket(cahier, "detail");
        }
        // With no screen open, a product is added and Cahier's stock is set to 7 in one
        // transaction.
        f.store->transaction([&] {
            addProduct(f, "Agrafeuse", 4);
            Json record = *f.store->get("products", Json(cahier));
            record["stock"] = 7;
            f.store->put("products", record);
        });
        ShopScreen screen(f.context);
        // The same catalogue object comes back refreshed: two tiles, Agrafeuse first, and Cahier
        // at 7 rather than 30.
        QCOMPARE(&screen.catalog(), kept);
        QCOMPARE(screen.tiles().rowCount(), 2);
        QCOMPARE(screen.tiles().index(0).data(Qt::DisplayRole).toString(), QStringLiteral("Agrafeuse"));
        QCOMPARE(screen.catalog().find(cahier)->product.stock, 7);
        QVERIFY(screen.sale().lines().empty());

        // Another store, another catalogue.
        test::ScreenFixture other;
        // A second fixture means a second store, so its screen gets its own empty catalogue.
        ShopScreen elsewhere(other.context);
        QVERIFY(&elsewhere.catalog() != kept);
        QCOMPARE(elsewhere.tiles().rowCount(), 0);
    }

    void cashierHasNoStockTab() {
        test::ScreenFixture f(roles::cashier);
        Shown s(f.context);
        QVERIFY(child<QPushButton>(*s.screen, "tab_vente"));
        // A cashier gets no stock tab button. showTab("stock") is ignored, and the product form is
        // never built.
        QVERIFY(!s.screen->findChild<QPushButton*>("tab_stock"));
        s.screen->showTab("stock");
        QCOMPARE(s.screen->tab(), QStringLiteral("vente"));
        QVERIFY(!s.screen->findChild<QWidget*>("productForm"));
    }

    void stockTabForms() {
        test::ScreenFixture f;
        const qint64 id = addProduct(f, "Cahier", 30);
        Shown s(f.context);
        ShopScreen& screen = *s.screen;
        QTest::mouseClick(child<QPushButton>(screen, "tab_stock"), Qt::LeftButton);
        QCOMPARE(screen.tab(), QStringLiteral("stock"));

        // An empty form blocks in place: red borders, no message.
        QTest::mouseClick(child<QPushButton>(screen, "saveProduct"), Qt::LeftButton);
        QVERIFY(f.dialogs.requests().isEmpty());
        QVERIFY(child<QLineEdit>(screen, "price")->property("invalid").toBool());
        // Not every empty field is marked: detailUnit stays unmarked.
        QVERIFY(!child<QLineEdit>(screen, "detailUnit")->property("invalid").toBool());

        QTest::keyClicks(child<QLineEdit>(screen, "productName"), "Gomme");
        QTest::keyClicks(child<QLineEdit>(screen, "purchasePrice"), "100");
        QTest::keyClicks(child<QLineEdit>(screen, "price"), "abc250"); // letters are refused as typed
        QTest::keyClicks(child<QLineEdit>(screen, "wholesalePrice"), "2500");
        QTest::keyClicks(child<QLineEdit>(screen, "stock"), "40");
        // The margin is (250 − 100) × 40 = 6000, shown as "6.000 Ar".
        QCOMPARE(child<QLabel>(screen, "totalMargin")->text(), QStringLiteral("Bénéfice total : 6.000 Ar"));
        QTest::mouseClick(child<QPushButton>(screen, "saveProduct"), Qt::LeftButton);
        QCOMPARE(f.dialogs.lastText(), QStringLiteral("Produit ajouté au stock avec succès."));
        QCOMPARE(child<QLineEdit>(screen, "productName")->text(), QString());
        QCOMPARE(screen.inventory().rowCount(), 2);
        // Cahier's (500 − 300) × 30 = 6000 plus Gomme's 6000 gives 12000.
        QCOMPARE(child<QLabel>(screen, "inventoryMargin")->text(),
                 QStringLiteral("Bénéfice total inventaire : 12.000 Ar"));

        // The bin of the first row asks, deletes, and the row goes.
        QTableView* view = child<QTableView>(screen, "inventoryView");
        QVERIFY(view);
        const QRect cell = view->visualRect(view->model()->index(0, InventoryTable::Actions));
        // The answer is queued before the click, so the confirmation the bin asks for is accepted.
        f.dialogs.answer(true);
        // Row 0 is Cahier, as the missing store record confirms below.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, InventoryWidget::deleteButton(cell).center());
        // QTRY_COMPARE waits for a deletion that may finish through the event loop.
        QTRY_COMPARE(screen.inventory().rowCount(), 1);
        QVERIFY(!f.store->get("products", Json(id)));
        QCOMPARE(f.dialogs.lastText(), QStringLiteral("Produit supprimé avec succès."));
        // No dialog arrived that the test did not expect.
        QVERIFY(!f.dialogs.unexpected());
    }

    // A refused field keeps its size in the house style: nothing under it moves.
    void refusedFormStaysInPlace() {
        // The house style sheet applies to the whole application; the guard clears it so later
        // tests run without it.
        qApp->setStyleSheet(resources::styleSheet());
        const auto plain = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        test::ScreenFixture f;
        Shown s(f.context);
        ShopScreen& screen = *s.screen;
        QTest::mouseClick(child<QPushButton>(screen, "tab_stock"), Qt::LeftButton);
        auto* save = child<QPushButton>(screen, "saveProduct");
        // Pending events are processed before measuring, so the layout has settled.
        QApplication::processEvents();
        const QPoint before = save->mapTo(&screen, QPoint(0, 0));
        QTest::mouseClick(save, Qt::LeftButton);
        QApplication::processEvents();
        QVERIFY(child<QLineEdit>(screen, "price")->property("invalid").toBool());
        // Marking the field and then clearing it by typing both leave the save button where it
        // was.
        QCOMPARE(save->mapTo(&screen, QPoint(0, 0)), before);
        QTest::keyClicks(child<QLineEdit>(screen, "price"), "250");
        QApplication::processEvents();
        QCOMPARE(save->mapTo(&screen, QPoint(0, 0)), before);
    }
};

// QTEST_MAIN builds the application object and runs each private slot in turn.
QTEST_MAIN(TestShopScreen)
#include "tst_ShopScreen.moc"
