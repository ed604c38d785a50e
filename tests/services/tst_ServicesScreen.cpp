/*
 * Drives the services screen through its widgets as a user would, in a fixture with a store, a
 * clock, dialogs and a host whose answers each test sets before the action that asks for them.
 * Helpers find a service's widgets by object name and the serviceId property, and find or click a
 * tile by reading the grid model's IdRole and clicking the centre of the tile's visual rectangle.
 * Tests cover selling and history, invoice line editing, the catalogue's add, edit and delete,
 * damaged storage, customer entry, names that look like markup, filtering and layout of the tile
 * grid, scrolling, focus, and saving an invoice. Totals and messages are compared with the exact
 * text the screen shows.
 */
#include "support/ScreenDriving.h"
#include "support/ScreenFixture.h"
#include "support/StoreDamage.h"

#include "modules/common/logic/ScreenRead.h"

#include "host/DiagnosticLog.h"
#include "modules/common/logic/CustomerDirectory.h"
#include "modules/common/logic/SalesHistory.h"
#include "modules/services/ServiceCatalogWidget.h"
#include "modules/services/ServiceTileGrid.h"
#include "modules/services/ServicesScreen.h"
#include "modules/services/logic/ServiceCatalog.h"
#include "modules/services/logic/ServiceSale.h"
#include "modules/services/logic/ServiceTiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>

using namespace korivano;

namespace {

using test::child;
using test::typeText;

// child() among the widgets of one service.
template <typename T> T* child(QWidget& parent, const QString& name, const QString& serviceId) {
    // Returns the first matching widget that would be visible with the parent, so widgets hidden
    // in the layout are skipped; nullptr when none has that serviceId.
    for (T* w : parent.findChildren<T*>(name))
        if (w->isVisibleTo(&parent) && w->property("serviceId").toString() == serviceId)
            return w;
    return nullptr;
}

// The tile of a service in the flash sale's grid; invalid when it is not shown.
QModelIndex tileOf(QWidget& screen, const QString& serviceId) {
    // Searches the grid's model row by row by IdRole; with no grid or no match it returns an
    // invalid index, which callers test for.
    auto* grid = screen.findChild<ServiceTileGrid*>();
    for (int row = 0; grid && row < grid->model()->rowCount(); ++row) {
        const QModelIndex index = grid->model()->index(row, 0);
        if (index.data(ServiceTiles::IdRole).toString() == serviceId)
            return index;
    }
    return {};
}

int tileCount(QWidget& screen) {
    return screen.findChild<ServiceTileGrid*>()->model()->rowCount();
}

// A click where the tile is drawn.
void clickTile(QWidget& screen, const QString& serviceId) {
    auto* grid = screen.findChild<ServiceTileGrid*>();
    const QModelIndex tile = tileOf(screen, serviceId);
    QVERIFY2(tile.isValid(), qPrintable(serviceId));
    // Clicks at the centre of the tile's rectangle in viewport coordinates, so the hit test of the
    // grid decides which tile is chosen.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(tile).center());
}

using Shown = test::ShownScreen<ServicesScreen, 1400, 900>;

} // namespace

// The Multiservice screen's widgets over its logic: a few paths a user takes.
class TestServicesScreen : public QObject {
    Q_OBJECT
    QTemporaryDir m_logDir;
private Q_SLOTS:
    // Sends the diagnostic log of this run into a temporary directory that is removed with the
    // test object.
    void initTestCase() { diagnosticLog::setPath(m_logDir.filePath(QStringLiteral("korivano.log"))); }

    void saleShowsAtOnceInTheHistory() {
        test::ScreenFixture f;
        Shown s(f.context);
        ServicesScreen& screen = *s.screen;
        auto* validate = child<QPushButton>(screen, "validateSale");
        QVERIFY(!validate->isEnabled());
        QVERIFY(child<QLabel>(screen, "invoiceEmpty"));
        QVERIFY(child<QLabel>(screen, "historyEmpty"));

        // Three copies at 100 and one binding at 2000 give the 2.300 Ar total below, with a point
        // as the thousands separator.
        for (int i = 0; i < 3; ++i)
            clickTile(screen, "photo-nb");
        clickTile(screen, "reliure");
        QCOMPARE(child<QLabel>(screen, "invoiceTotal")->text(), QStringLiteral("2.300 Ar"));
        QCOMPARE(child<QLabel>(screen, "lineQuantity")->text(), QStringLiteral("3"));
        QVERIFY(!child<QLabel>(screen, "invoiceEmpty"));
        QVERIFY(validate->isEnabled());

        // Without the invoice box ticked, validating records the sale without printing an invoice.
        QTest::mouseClick(validate, Qt::LeftButton);
        QCOMPARE(f.dialogs.lastText(),
                 QStringLiteral("Encaissement validé avec succès sans édition de facture."));
        QTableView* table = child<QTableView>(screen, "historyTable");
        QVERIFY(table);
        QCOMPARE(table->model()->rowCount(), 1);
        QCOMPARE(table->model()->index(0, SalesHistory::Detail).data().toString(),
                 QStringLiteral("Services Multiservice : 3x Photocopie N/B, 1x Reliure"));
        QVERIFY(!child<QLabel>(screen, "historyEmpty"));
        // The invoice starts again empty.
        QVERIFY(child<QLabel>(screen, "invoiceEmpty"));
        QVERIFY(!validate->isEnabled());
        QCOMPARE(child<QLabel>(screen, "invoiceTotal")->text(), QStringLiteral("0 Ar"));

        // A search matching nothing shows the empty text in place of the table.
        QLineEdit* search = child<QLineEdit>(screen, "historySearch");
        typeText(search, "xyz");
        QVERIFY(child<QLabel>(screen, "historyEmpty"));
        search->clear();
        QVERIFY(!child<QLabel>(screen, "historyEmpty"));

        // Ticking a row enables the deletion, which empties the history again.
        auto* remove = child<QPushButton>(screen, "deleteSales");
        QVERIFY(!remove->isEnabled());
        // Ticks the row through the model, as the check box in the table would.
        table->model()->setData(table->model()->index(0, SalesHistory::Tick), Qt::Checked,
                                Qt::CheckStateRole);
        QVERIFY(remove->isEnabled());
        // The confirmation answer is set before the click, since the click opens the question.
        f.dialogs.answer(true);
        QTest::mouseClick(remove, Qt::LeftButton);
        QVERIFY(child<QLabel>(screen, "historyEmpty"));
        QVERIFY(!remove->isEnabled());
        // Fails if any dialog was opened that the test did not prepare for.
        QVERIFY(!f.dialogs.unexpected());
    }

    void invoiceLineControls() {
        test::ScreenFixture f;
        Shown s(f.context);
        ServicesScreen& screen = *s.screen;
        clickTile(screen, "reliure");
        QTest::mouseClick(child<QPushButton>(screen, "linePlus", "reliure"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(screen, "linePlus", "reliure"), Qt::LeftButton);
        QCOMPARE(child<QLabel>(screen, "lineQuantity")->text(), QStringLiteral("3"));

        // Typing a decimal price (comma or point) keeps the field under the cursor.
        QLineEdit* price = child<QLineEdit>(screen, "linePrice", "reliure");
        // The binding line starts at the catalogue price of 2000.
        QCOMPARE(price->text(), QStringLiteral("2000"));
        price->setFocus();
        QTRY_VERIFY(price->hasFocus());
        price->selectAll();
        // The trailing x is refused as typed, while the comma is kept as the decimal mark.
        typeText(price, "12,5x");
        QCOMPARE(price->text(), QStringLiteral("12,5"));
        // Three units at 12.5 give 37.5, which the labels show rounded to 38 Ar.
        QCOMPARE(screen.sale().total(), 37.5);
        QCOMPARE(child<QLabel>(screen, "invoiceTotal")->text(), QStringLiteral("38 Ar"));
        QCOMPARE(child<QLabel>(screen, "lineAmount")->text(), QStringLiteral("38 Ar"));
        // Leaving the field shows the price as kept; an empty field is a price of 0.
        price->selectAll();
        // Emptying the field sets the line's price to 0 at once, before the field loses focus.
        QTest::keyClick(price, Qt::Key_Backspace);
        QCOMPARE(screen.sale().lines().front().price, 0.0);
        // After Tab the field stays empty rather than showing 0.
        QTest::keyClick(price, Qt::Key_Tab);
        QCOMPARE(price->text(), QString());

        // The quantity was 3, so three minus clicks remove the line and the invoice shows its
        // empty text again.
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(child<QPushButton>(screen, "lineMinus", "reliure"), Qt::LeftButton);
        QVERIFY(screen.sale().lines().empty());
        QVERIFY(child<QLabel>(screen, "invoiceEmpty"));
    }

    void catalogueIsTheOwners() {
        test::ScreenFixture owner;
        // The default fixture's user gets the catalogue editor; these screens are built but never
        // shown, since findChild only needs the widget tree.
        ServicesScreen ownerScreen(owner.context);
        QVERIFY(ownerScreen.findChild<ServiceCatalogWidget*>());
        // A cashier's screen has no catalogue editor but keeps the customer panel.
        test::ScreenFixture cashier(roles::cashier);
        ServicesScreen cashierScreen(cashier.context);
        QVERIFY(!cashierScreen.findChild<ServiceCatalogWidget*>());
        QVERIFY(cashierScreen.findChild<QWidget*>("customerPanel"));
    }

    void tariffField_data() {
        QTest::addColumn<QString>("tariff");
        QTest::addColumn<bool>("added");
        // The new-service price accepts only a whole number of zero or more; an empty field counts
        // as 0.
        QTest::newRow("whole") << "2500" << true;
        QTest::newRow("empty is 0") << "" << true;
        QTest::newRow("negative") << "-5" << false;
        QTest::newRow("fractional") << "2.5" << false;
        QTest::newRow("not a number") << "abc" << false;
    }
    void tariffField() {
        QFETCH(QString, tariff);
        QFETCH(bool, added);
        test::ScreenFixture f;
        Shown s(f.context);
        ServicesScreen& screen = *s.screen;
        typeText(child<QLineEdit>(screen, "newServiceName"), "Scan");
        QLineEdit* price = child<QLineEdit>(screen, "newServicePrice");
        typeText(price, tariff);
        QTest::mouseClick(child<QPushButton>(screen, "addService"), Qt::LeftButton);
        // The fixture's catalogue holds seven services, so a successful add makes eight.
        QCOMPARE(f.store->count("serviceItems"), added ? 8 : 7);
        if (added) {
            QCOMPARE(f.dialogs.lastText(), QStringLiteral("Menu multiservice ajouté avec succès."));
            QVERIFY(price->text().isEmpty());
            // The new service appears as a catalogue row, on one of the two alternating stripes.
            QVERIFY(child<QLabel>(screen, "catalogCell") || child<QLabel>(screen, "catalogCellAlt"));
        } else {
            // Blocked in place: red border, the form kept, no message.
            QVERIFY(f.dialogs.requests().isEmpty());
            // A refused price only marks the field through the invalid property.
            QVERIFY(price->property("invalid").toBool());
            QCOMPARE(child<QLineEdit>(screen, "newServiceName")->text(), QStringLiteral("Scan"));
        }
    }

    void catalogueRowsEditAndDelete() {
        test::ScreenFixture f;
        Shown s(f.context);
        ServicesScreen& screen = *s.screen;
        // Puts a binding at 2000 and a copy at 100 on the invoice before the catalogue is edited.
        clickTile(screen, "reliure");
        clickTile(screen, "photo-nb");

        // Editing leaves the invoice line as it was; the tile shows the new price.
        QTest::mouseClick(child<QPushButton>(screen, "editService", "reliure"), Qt::LeftButton);
        QLineEdit* editPrice = child<QLineEdit>(screen, "editServicePrice");
        QVERIFY(editPrice);
        editPrice->selectAll();
        // A number field: a blank is refused as typed and a decimal comma is a point.
        typeText(editPrice, "2 500,5");
        QCOMPARE(editPrice->text(), QStringLiteral("2500,5"));
        QTest::mouseClick(child<QPushButton>(screen, "saveService", "reliure"), Qt::LeftButton);
        QCOMPARE(f.dialogs.lastText(), QStringLiteral("Menu multiservice modifié avec succès."));
        QCOMPARE(numberField(*f.store->get("serviceItems", "reliure"), "price"), 2500.5);
        QVERIFY(!child<QLineEdit>(screen, "editServicePrice"));
        // The invoice keeps the line's old price: 2000 plus 100.
        QCOMPARE(screen.sale().total(), 2100.0);

        // Deleting the service takes its line out of the invoice.
        f.dialogs.answer(true);
        // The answer set just above confirms the deletion; only the copy at 100 is left on the
        // invoice.
        QTest::mouseClick(child<QPushButton>(screen, "deleteService", "reliure"), Qt::LeftButton);
        QCOMPARE(f.dialogs.lastText(), QStringLiteral("Menu multiservice supprimé avec succès."));
        QVERIFY(!tileOf(screen, "reliure").isValid());
        QCOMPARE(child<QLabel>(screen, "invoiceTotal")->text(), QStringLiteral("100 Ar"));
        QVERIFY(!f.dialogs.unexpected());
    }

    // An unreadable catalogue shows no tile and no row, and says why in both places.
    void unreadableCatalogue_data() {
        QTest::addColumn<int>("damage");
        QTest::newRow("corrupted record") << int(test::Damage::CorruptRecord);
        QTest::newRow("dropped table") << int(test::Damage::DroppedTable);
    }
    void unreadableCatalogue() {
        QFETCH(int, damage);
        test::ScreenFixture f;
        Shown s(f.context);
        ServicesScreen& screen = *s.screen;
        QVERIFY(!child<QLabel>(screen, "tilesNote"));
        // Damages the stored catalogue after the screen is shown, so the screen must notice on its
        // own and cannot rely on its first read.
        test::damageTable(*f.store, "serviceItems", "reliure", test::Damage(damage));
        // The catalogue reports the failure, and the grid and the editor both show
        // kStoreReadFailed instead of any rows.
        QVERIFY(screen.catalog().readFailed());
        QCOMPARE(tileCount(screen), 0);
        QVERIFY(!child<QPushButton>(screen, "editService"));
        QCOMPARE(child<QLabel>(screen, "tilesNote")->text(), kStoreReadFailed);
        auto* catalogue = screen.findChild<QWidget*>("serviceCatalogPanel");
        QCOMPARE(child<QLabel>(*catalogue, "emptyText")->text(), kStoreReadFailed);
        QVERIFY(f.dialogs.requests().isEmpty());
    }

    void requiredCustomerFields_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("saved");
        QTest::newRow("both empty") << ""
                                    << "" << false;
        QTest::newRow("no address") << "Rakoto"
                                    << "" << false;
        QTest::newRow("no name") << ""
                                 << "Lot II" << false;
        // Fields holding only a space are accepted, so the check is for empty text and does not
        // trim.
        QTest::newRow("blanks count as filled") << " "
                                                << " " << true;
        QTest::newRow("accented") << "Héry Rasoamanarivo"
                                  << "Lot près d’Analakely" << true;
    }
    void requiredCustomerFields() {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(bool, saved);
        test::ScreenFixture f;
        Shown s(f.context);
        ServicesScreen& screen = *s.screen;
        QLineEdit* nameField = child<QLineEdit>(screen, "customerName");
        QLineEdit* addressField = child<QLineEdit>(screen, "customerAddress");
        QVERIFY(child<QLabel>(screen, "emptyText"));
        typeText(nameField, name);
        typeText(addressField, address);
        typeText(child<QLineEdit>(screen, "customerCompany"), "Papeterie");
        QTest::mouseClick(child<QPushButton>(screen, "saveCustomer"), Qt::LeftButton);

        // Only a customer with both name and address is stored.
        QCOMPARE(f.store->count("customers"), saved ? 1 : 0);
        QComboBox* picker = child<QComboBox>(screen, "customerCombo");
        if (saved) {
            // Selected at once in the picker; the form is emptied.
            QCOMPARE(picker->currentText(), "Papeterie - " + name);
            QVERIFY(nameField->text().isEmpty() && addressField->text().isEmpty());
            QVERIFY(!child<QLabel>(screen, "emptyText"));
            QCOMPARE(f.dialogs.lastText(), screen.customers().texts().created);
        } else {
            QCOMPARE(picker->currentText(), QStringLiteral("Client comptoir / aucun client"));
            // Each empty required field is marked invalid on its own, while the typed text stays
            // in place.
            QCOMPARE(nameField->property("invalid").toBool(), name.isEmpty());
            QCOMPARE(addressField->property("invalid").toBool(), address.isEmpty());
            QCOMPARE(nameField->text(), name);
            QVERIFY(f.dialogs.requests().isEmpty());
        }
    }

    void namesShowAsTyped() {
        // A name that looks like markup is still shown letter for letter.
        test::ScreenFixture f;
        // A name written as HTML, so a label that reads it as rich text would show only the bold
        // word.
        const QString name = QStringLiteral("<b>Gras</b>");
        ServiceItem item;
        item.id = QStringLiteral("gras");
        item.name = name;
        item.price = 300;
        item.isActive = true;
        // Stored before the screen is built, so it is read in as an active service with a tile.
        f.store->put("serviceItems", item.toJson());
        Shown s(f.context);
        ServicesScreen& screen = *s.screen;
        clickTile(screen, "gras");
        const auto labelOf = [&](const QString& objectName) -> QLabel* {
            for (QLabel* label : screen.findChildren<QLabel*>(objectName))
                if (label->isVisibleTo(&screen) && label->text() == name)
                    return label;
            return nullptr;
        };
        // The tile's display data is the raw string.
        QCOMPARE(tileOf(screen, "gras").data().toString(), name); // drawn as text, never as markup
        for (const char* where : {"lineName", "catalogCell", "catalogCellAlt"}) {
            QLabel* label = labelOf(where);
            if (!label)
                continue; // the catalogue shows it on one stripe only
            // QLabel::text keeps the raw string even when it is shown as rich text, so the width
            // checks that the whole string is drawn, tags included.
            QVERIFY2(label->sizeHint().width() >= label->fontMetrics().horizontalAdvance(name), where);
        }
        QVERIFY(labelOf("lineName"));
    }

    // A keystroke filters the one grid in place; a click lands on the tile
    // drawn under it, wherever the flow put it.
    void tileSearchFiltersTheGrid() {
        test::ScreenFixture f;
        Shown s(f.context);
        ServicesScreen& screen = *s.screen;
        auto* grid = screen.findChild<ServiceTileGrid*>();
        // The fixture has more than three services, which the narrow layout below needs to reach a
        // second row.
        const int all = tileCount(screen);
        QVERIFY(all > 3);
        // The grid is given at least the height it needs for its width, so no tile is hidden
        // inside it.
        QVERIFY(grid->height() >= grid->heightForWidth(grid->width()));
        test::typeText(child<QLineEdit>(screen, "tileSearch"), "reli");
        // Filtering keeps the same grid widget and only changes the rows of its model.
        QCOMPARE(screen.findChild<ServiceTileGrid*>(), grid);
        QCOMPARE(tileCount(screen), 1);
        child<QLineEdit>(screen, "tileSearch")->clear();
        QCOMPARE(tileCount(screen), all);
        // The last tile, on the second line when the grid is narrow.
        grid->setFixedWidth(3 * ServiceTileGrid::kTileSize.width() + 2 * ServiceTileGrid::kSpacing);
        QApplication::processEvents();
        const QModelIndex last = grid->model()->index(all - 1, 0);
        QVERIFY(grid->visualRect(last).top() > 0);
        QCOMPARE(grid->indexAt(grid->visualRect(last).center()), last);
        // A point half a gap to the right of the tile's top right corner falls between tiles and
        // hits none.
        QVERIFY(!grid->indexAt(grid->visualRect(last).topRight() + QPoint(ServiceTileGrid::kSpacing / 2, 0))
                     .isValid()); // the gap between tiles
        // Clicking the wrapped tile adds exactly that service to the invoice.
        clickTile(screen, last.data(ServiceTiles::IdRole).toString());
        QCOMPARE(screen.sale().lines().size(), size_t(1));
        QCOMPARE(screen.sale().lines().front().id, last.data(ServiceTiles::IdRole).toString());
    }

    void invoiceStaysInViewWhileTheTilesScroll() {
        test::ScreenFixture f;
        // Sixty more services make the tile area taller than the 600-pixel page, so the page must
        // scroll.
        for (int i = 0; i < 60; ++i) {
            ServiceItem item;
            item.id = QStringLiteral("extra-%1").arg(i);
            item.name = QStringLiteral("Service %1").arg(i);
            item.price = 100;
            item.isActive = true;
            f.store->put("serviceItems", item.toJson());
        }
        // The page scrolls as the main window's content does.
        QScrollArea page;
        page.setWidgetResizable(true);
        // QScrollArea::setWidget takes ownership of the screen, so it is created on the heap and
        // not deleted here.
        auto* screen = new ServicesScreen(f.context);
        page.setWidget(screen);
        page.resize(1400, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        clickTile(*screen, "reliure");
        QWidget* invoice = screen->findChild<QWidget*>("invoiceCard");
        QWidget* customers = screen->findChild<QWidget*>("customerPanel");
        QScrollBar* bar = page.verticalScrollBar();
        // The card's top relative to the visible area, and its bottom measured within the screen.
        const auto inView = [&] { return invoice->mapTo(page.viewport(), QPoint(0, 0)).y(); };
        const auto bottomInScreen = [&] { return invoice->mapTo(screen, QPoint(0, invoice->height())).y(); };
        const int start = inView();

        // After the scroll the card is found within 40 pixels of the top of the visible area, not
        // scrolled away with the tiles.
        bar->setValue(250);
        QTRY_VERIFY(inView() >= 0 && inView() < 40); // at the top of the visible area
        QVERIFY(child<QPushButton>(*screen, "validateSale")->isVisibleTo(screen));

        // It never leaves its section for the customer panel below.
        bar->setValue(bar->maximum());
        // At the bottom of the page the card stays above the customer panel and does not cover it.
        QTRY_VERIFY(bottomInScreen() <= customers->mapTo(screen, QPoint(0, 0)).y());

        bar->setValue(0);
        // Back at the top the card returns to where it started.
        QTRY_COMPARE(inView(), start);
        // Taller than the visible area, it keeps its total and button in view.
        for (int i = 0; i < 8; ++i)
            clickTile(*screen, QStringLiteral("extra-%1").arg(i));
        // Eight more lines make the card taller than the visible area once its height has reached
        // its size hint.
        QTRY_COMPARE(invoice->height(), invoice->sizeHint().height());
        QVERIFY(invoice->height() > page.viewport()->height());
        // Scrolled past where the card would have ended.
        bar->setValue(invoice->parentWidget()->mapTo(screen, QPoint(0, 0)).y() + invoice->height());
        auto* validate = child<QPushButton>(*screen, "validateSale");
        QTRY_VERIFY(validate->mapTo(page.viewport(), QPoint(0, validate->height())).y() <=
                    page.viewport()->height());
        QVERIFY(bottomInScreen() <= customers->mapTo(screen, QPoint(0, 0)).y());
    }

    // The catalogue's pencil, disk, cross and bin, the validation and the
    // history's deletion leave the page where it is: a focus they held moves
    // without scrolling, and the validation hands it to the tile search.
    void pageStaysPutUnderTheActions() {
        test::ScreenFixture f;
        // Twelve sales a minute apart make the history tall enough that the page can scroll past
        // the catalogue.
        for (int i = 0; i < 12; ++i) // a history long enough to scroll past the catalogue
            f.addSale("service", 100, f.clock.now().addSecs(-60 * i));
        QScrollArea page;
        page.setWidgetResizable(true);
        auto* screen = new ServicesScreen(f.context);
        page.setWidget(screen);
        page.resize(1280, 640);
        page.show();
        QApplication::setActiveWindow(&page);
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QScrollBar* bar = page.verticalScrollBar();
        // Gives the button focus as a mouse click would, clicks it, then runs pending deletions
        // and events so the widgets rebuilt by the action exist before the checks.
        const auto press = [&](const char* name, const QString& id = {}) {
            auto* button = child<QPushButton>(*screen, name, id);
            QVERIFY2(button, name);
            button->setFocus(Qt::MouseFocusReason); // as the click gives it
            QTest::mouseClick(button, Qt::LeftButton);
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
        };
        // Near the foot of the view, the rest of the page out of sight below.
        const auto scrollTo = [&](QWidget* w) {
            // Scrolls so that the widget sits 80 pixels above the foot of the visible area, with
            // more page below it.
            bar->setValue(w->mapTo(screen, QPoint(0, 0)).y() - page.viewport()->height() + 80);
            QApplication::processEvents();
            return bar->value();
        };

        int at = scrollTo(child<QPushButton>(*screen, "editService", "reliure"));
        QVERIFY(at > 0 && at < bar->maximum()); // room to move either way
        // Each action below must leave the scroll bar where it was, even though the rows it acts
        // on are rebuilt.
        press("editService", "reliure");
        QCOMPARE(bar->value(), at);
        // Entering edit mode puts focus in the name field.
        QVERIFY(child<QLineEdit>(*screen, "editServiceName")->hasFocus()); // ready to type
        press("saveService", "reliure");
        QCOMPARE(bar->value(), at);
        // After saving, focus goes back to the row's edit button.
        QVERIFY(child<QPushButton>(*screen, "editService", "reliure")->hasFocus());
        press("editService", "reliure");
        press("cancelEdit", "reliure");
        QCOMPARE(bar->value(), at);
        f.dialogs.answer(true);
        press("deleteService", "reliure");
        QCOMPARE(bar->value(), at);

        bar->setValue(0);
        clickTile(*screen, "photo-nb");
        at = scrollTo(child<QLineEdit>(*screen, "tileSearch"));
        // Validating a sale hands focus to the tile search without scrolling to it.
        press("validateSale");
        QCOMPARE(f.dialogs.lastText(),
                 QStringLiteral("Encaissement validé avec succès sans édition de facture."));
        QCOMPARE(bar->value(), at);
        QVERIFY(child<QLineEdit>(*screen, "tileSearch")->hasFocus());

        // Ticks the first history row through the model, so that the deletion button is enabled.
        screen->history().toggleTick(screen->history().idAt(0));
        at = scrollTo(child<QPushButton>(*screen, "deleteSales"));
        f.dialogs.answer(true);
        press("deleteSales");
        QCOMPARE(bar->value(), at);
        // After deleting sales, focus moves to the history search field.
        QVERIFY(child<QLineEdit>(*screen, "historySearch")->hasFocus());
        QVERIFY(!f.dialogs.unexpected());
    }

    void invoiceSaveDialog_data() {
        QTest::addColumn<bool>("chosen");
        QTest::newRow("path chosen") << true;
        QTest::newRow("cancelled") << false;
    }
    void invoiceSaveDialog() {
        QFETCH(bool, chosen);
        test::ScreenFixture f;
        Shown s(f.context);
        ServicesScreen& screen = *s.screen;
        // Fills the customer form in code and adds the customer; the picker then shows the text
        // Rabe.
        screen.customers().form = {"Rabe", "", "Analakely", ""};
        screen.customers().addCustomer();
        QComboBox* picker = child<QComboBox>(screen, "customerCombo");
        QCOMPARE(picker->currentText(), QStringLiteral("Rabe"));
        // The picker can go back to the counter customer and forth again.
        QTest::keyClick(picker, Qt::Key_Up);
        QVERIFY(!screen.customers().selectedId());
        QTest::keyClick(picker, Qt::Key_Down);
        QCOMPARE(screen.customers().selectedId(), std::optional<qint64>(1));

        clickTile(screen, "reliure");
        QCheckBox* flag = child<QCheckBox>(screen, "invoiceFlag");
        // Clicks 8 pixels from the left edge, on the box itself.
        QTest::mouseClick(flag, Qt::LeftButton, {}, QPoint(8, flag->height() / 2));
        QVERIFY(screen.sale().invoiceFlag());
        const QString path = f.files.filePath("facture.pdf");
        // The host's answer to the save dialog is set before validating, since validating asks for
        // the path.
        if (chosen)
            f.host.chooseSavePath(path);
        else
            f.host.cancelSave();
        QTest::mouseClick(child<QPushButton>(screen, "validateSale"), Qt::LeftButton);

        const QString done = QStringLiteral("Encaissement validé et facture PDF générée avec succès.");
        // When a path is chosen it is appended to the message after a line break.
        QCOMPARE(f.dialogs.lastText(), chosen ? done + "\n" + path : done);
        // The PDF exists only when a path was chosen.
        QCOMPARE(QFile::exists(path), chosen);
        // The sale is recorded in the history whether or not the save is cancelled.
        QCOMPARE(screen.history().rowCount(), 1);
        // Unticked and emptied, the customer kept for the next sale.
        QVERIFY(!flag->isChecked());
        QVERIFY(child<QLabel>(screen, "invoiceEmpty"));
        QCOMPARE(picker->currentText(), QStringLiteral("Rabe"));
    }
};

QTEST_MAIN(TestServicesScreen)
#include "tst_ServicesScreen.moc"
