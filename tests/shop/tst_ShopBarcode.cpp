// Selling by barcode in the shop: the product form's "Code-barres (facultatif)",
// its refusals, and a scanner typing into the tile search.

#include "support/FakePrintService.h"
#include "support/ScreenDriving.h"
#include "support/ScreenFixture.h"

#include "core/Barcode.h"
#include "host/Printing.h"
#include "modules/common/logic/CustomerDirectory.h"
#include "modules/shop/ProductFormWidget.h"
#include "modules/shop/ShopScreen.h"
#include "modules/shop/logic/InventoryTable.h"
#include "modules/shop/logic/ProductCatalog.h"
#include "modules/shop/logic/ShopSale.h"
#include "modules/shop/logic/ShopStock.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace korivano;

namespace {

using test::child;
using Shown = test::ShownScreen<ShopScreen, 1400, 1000>;

// Stores a product record straight into the store, bypassing the form and its checks, so a test
// can seed codes the form would not accept as typed. A null barcode leaves the key out of the
// record, which is how the form stores a product without a code. The return value is the id the
// store assigns.
qint64 addProduct(test::ScreenFixture& f, const char* name, qint64 stock, const char* barcode) {
    Json record{
        {"name", name}, {"price", 500}, {"purchasePrice", 300}, {"stock", stock}, {"unitsPerWholesale", 12}};
    if (barcode)
        record["barcode"] = barcode;
    return f.store->add("products", record).get<qint64>();
}

// Resets the whole form first, so nothing from an earlier attempt carries over. Every other field
// gets a valid value, so only the barcode can decide whether a save is accepted.
void fill(ShopStock& stock, const QString& name, const QString& barcode) {
    stock.form = {};
    stock.form.name = name;
    stock.form.purchasePrice = "300";
    stock.form.price = "500";
    stock.form.wholesalePrice = "5500";
    stock.form.stock = "10";
    stock.form.barcode = barcode;
}

} // namespace

class tst_ShopBarcode : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void productFormStoresChecksAndClearsTheBarcode() {
        test::ScreenFixture f;
        // A media holding "96385074" shows that products and medias share one space of codes: a
        // product may not reuse a media's code.
        f.store->add("medias", Json{{"title", "Titanic"}, {"category", "Film"}, {"barcode", "96385074"}});
        ProductCatalog catalog(f.context);
        ShopStock stock(f.context, catalog);

        // A product without one is stored exactly as before: no field at all.
        fill(stock, "Gomme", "  ");
        QVERIFY(stock.saveProduct());
        // Gomme is the only product at this point, so front() is the record just saved.
        const qint64 gomme = catalog.products().front().id();
        QVERIFY(!f.store->get("products", Json(gomme))->contains("barcode"));

        // Each case pairs the typed code with the single dialog text it must produce.
        struct Refusal {
            const char* code;
            QString message;
        };
        const QString titanic = QStringLiteral("Ce code-barres est déjà utilisé par le média « Titanic ».");
        // The cases are a wrong check digit, the media's code, the same code padded to 14 digits,
        // a control character and full-width digits. The literal is split after \x1b because a hex
        // escape would otherwise swallow the following hex digit 7.
        const Refusal refusals[] = {
            {"4006381333932", barcodeMessages::wrongCheckDigit},
            {"96385074", titanic},
            {"00000096385074", titanic}, // the same GTIN on 14 digits
            {"LIV\x1b"
             "7",
             barcodeMessages::notPrintable},
            {"４００６３８１３３３９３１", barcodeMessages::otherDigits},
        };
        // Each refusal must show exactly one dialog, flag the barcode as the refused field and
        // leave the raw text in the form for correction.
        for (const Refusal& r : refusals) {
            f.dialogs.clear();
            fill(stock, "Stylo", QString::fromUtf8(r.code));
            QVERIFY(!stock.saveProduct());
            QCOMPARE(f.dialogs.texts(), QStringList{r.message});
            QVERIFY(stock.barcodeRefused());
            QCOMPARE(stock.form.barcode, QString::fromUtf8(r.code)); // the form keeps what was typed
        }
        // After five refusals only Gomme exists, so no refused save wrote a record.
        QCOMPARE(catalog.products().size(), size_t(1));

        // Surrounding spaces are trimmed, so the bare digits find the product, whereas "  " alone
        // counted as no code.
        fill(stock, "Stylo", " 4006381333931 ");
        QVERIFY(stock.saveProduct());
        // findBarcode answers with a pointer to the catalogue entry, or null when no product
        // matches.
        const ProductCatalog::Entry* stylo = catalog.findBarcode(QStringLiteral("4006381333931"));
        QVERIFY(stylo);
        QCOMPARE(stylo->product.name, QStringLiteral("Stylo"));

        // Another product may not take it; the product itself keeps it when edited.
        f.dialogs.clear();
        // Gomme may not take Stylo's code, and the refusal names the product that holds it.
        stock.startEdit(gomme);
        stock.form.barcode = QStringLiteral("4006381333931");
        QVERIFY(!stock.saveProduct());
        QCOMPARE(f.dialogs.texts(),
                 QStringList{QStringLiteral("Ce code-barres est déjà utilisé par le produit « Stylo ».")});
        // The refused edit is cancelled before another edit starts.
        stock.cancelEdit();
        const qint64 styloId = stylo->id();
        // Stylo saved again with its own code is accepted, so the uniqueness check does not count
        // the record being edited.
        stock.startEdit(styloId);
        QCOMPARE(stock.form.barcode, QStringLiteral("4006381333931"));
        stock.form.price = QStringLiteral("600");
        QVERIFY(stock.saveProduct());
        QCOMPARE(Product::fromJson(*f.store->get("products", Json(styloId))).barcode,
                 QStringLiteral("4006381333931"));

        // A UPC-E is stored as typed and found as the UPC-A the scanner may send.
        fill(stock, "Règle", "04252614");
        QVERIFY(stock.saveProduct());
        QVERIFY(!stock.barcodeRefused());
        // The 12-digit and 13-digit forms and the typed 8 digits all reach the same product, while
        // its stored barcode stays as typed.
        QCOMPARE(catalog.findBarcode(QStringLiteral("042100005264"))->product.name, QStringLiteral("Règle"));
        QCOMPARE(catalog.findBarcode(QStringLiteral("0042100005264"))->product.name, QStringLiteral("Règle"));
        QCOMPARE(catalog.findBarcode(QStringLiteral("04252614"))->product.barcode,
                 QStringLiteral("04252614"));

        // Cleared in the form: the record loses the field.
        stock.startEdit(styloId);
        // An empty code, like whitespace, drops the key on save, and the old code no longer finds
        // anything.
        stock.form.barcode.clear();
        QVERIFY(stock.saveProduct());
        QVERIFY(!f.store->get("products", Json(styloId))->contains("barcode"));
        QVERIFY(!catalog.findBarcode(QStringLiteral("4006381333931")));
    }

    // A refused code marks its field, as a missing price does; typing clears the mark.
    void refusedBarcodeMarksItsField() {
        test::ScreenFixture f;
        ProductCatalog catalog(f.context);
        ShopStock stock(f.context, catalog);
        // A bare window hosts the form and is made active, so the focus check can pass.
        QWidget window;
        auto* form = new ProductFormWidget(stock, &window);
        window.resize(500, 900);
        window.show();
        QApplication::setActiveWindow(&window);
        fill(stock, "Stylo", "4006381333932");
        // The form is filled through the logic object rather than by typing; touch() comes before
        // the check that the widget shows those values.
        stock.touch();
        auto* barcode = form->findChild<QLineEdit*>(QStringLiteral("productBarcode"));
        QCOMPARE(barcode->text(), QStringLiteral("4006381333932"));
        // The save goes through the widget's button. The dialog, the "invalid" property and focus
        // moving to the barcode field all follow from that click.
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("saveProduct")), Qt::LeftButton);
        QCOMPARE(f.dialogs.texts(), QStringList{barcodeMessages::wrongCheckDigit});
        QVERIFY(barcode->property("invalid").toBool());
        // QTRY_VERIFY lets focus changes that arrive through the event loop land before the check
        // fails.
        QTRY_VERIFY(barcode->hasFocus());
        // Only the refused field is marked; the valid price is not.
        QVERIFY(!form->findChild<QLineEdit*>(QStringLiteral("price"))->property("invalid").toBool());
        barcode->selectAll();
        // Typing over the selection clears the mark before any new save.
        test::typeText(barcode, QStringLiteral("4006381333931"));
        QVERIFY(!barcode->property("invalid").toBool());
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("saveProduct")), Qt::LeftButton);
        // The corrected code saves one product, and the mark does not come back.
        QCOMPARE(catalog.products().size(), size_t(1));
        QVERIFY(!barcode->property("invalid").toBool());
    }

    void inventorySearchFindsTheBarcode() {
        test::ScreenFixture f;
        // A free-form code with letters and punctuation is seeded; the query below matches part of
        // it in another case, while Stylo has no code and must not match, hence exactly 1.
        addProduct(f, "Cahier", 5, "LIV-2024/07");
        addProduct(f, "Stylo", 5, nullptr);
        ProductCatalog catalog(f.context);
        int found = 0;
        for (const ProductCatalog::Entry& e : catalog.products())
            found += catalog.matchesInventory(e, QStringLiteral("liv-2024")) ? 1 : 0;
        QCOMPARE(found, 1);
    }

    // A scanner types the code and Enter into the tile search: the product is
    // in the basket, the field empty and still focused for the next scan.
    void scannerSellsWithoutAMouse() {
        test::ScreenFixture f;
        // Stylo has zero stock so that scanning it later reaches the stock refusal rather than an
        // unknown code.
        addProduct(f, "Cahier", 5, "4006381333931");
        addProduct(f, "Stylo", 0, "96385074");
        addProduct(f, "Règle", 5, "LIV-7");
        Shown s(f.context);
        ShopScreen& screen = *s.screen;
        auto* search = child<QLineEdit>(screen, "tileSearch");
        QVERIFY(search);
        // Focus is set first so the test can check that the field still holds it after each scan.
        search->setFocus();
        QTRY_VERIFY(search->hasFocus());

        // A scan is the code's keystrokes followed by Return.
        const auto scan = [&](const QString& code) {
            QTest::keyClicks(search, code);
            QTest::keyClick(search, Qt::Key_Return);
        };
        // Two scans of the same code make one detail line of quantity 2, and LIV-7 adds a second
        // line, hence 2 lines.
        scan(QStringLiteral("4006381333931"));
        scan(QStringLiteral("4006381333931"));
        scan(QStringLiteral("LIV-7"));
        QCOMPARE(screen.sale().lines().size(), size_t(2));
        QCOMPARE(screen.sale().lines()[0].quantity, 2);
        QCOMPARE(screen.sale().lines()[0].mode, QStringLiteral("detail"));
        QCOMPARE(search->text(), QString());
        QVERIFY(search->hasFocus());
        QVERIFY(f.dialogs.texts().isEmpty());

        // An unknown code opens nothing: a note under the field says it.
        scan(QStringLiteral("1234567890128"));
        QVERIFY(f.dialogs.texts().isEmpty());
        auto* note = child<QLabel>(screen, "searchNote");
        QVERIFY(note);
        QCOMPARE(note->text(), QStringLiteral("Aucun article pour le code-barres 1234567890128."));
        QCOMPARE(search->text(), QStringLiteral("1234567890128"));
        QCOMPARE(search->selectedText(), search->text());
        QCOMPARE(screen.sale().lines().size(), size_t(2));

        // A typed name that leaves one tile: Enter adds it, as its "Détail" button would.
        f.dialogs.clear();
        // The field is cleared by hand because the unknown code is still in it.
        search->clear();
        // "cahier" leaves one tile, so Enter adds one detail unit to the existing line: quantity 2
        // becomes 3.
        scan(QStringLiteral("cahier"));
        QVERIFY(f.dialogs.texts().isEmpty());
        QCOMPARE(screen.sale().lines()[0].quantity, 3);

        // Out of stock: the shop's own refusal.
        search->clear();
        scan(QStringLiteral("96385074"));
        QCOMPARE(f.dialogs.texts(), QStringList{QStringLiteral("Produit en rupture de stock !")});

        // Ctrl+Enter confirms the sale.
        f.dialogs.clear();
        // Ctrl+Enter from the search field confirms. QTRY_VERIFY waits until the basket is empty,
        // and then exactly one transaction is stored.
        QTest::keyClick(search, Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(screen.sale().lines().empty());
        QCOMPARE(f.store->count("transactions"), 1);
    }

    // "Imprimer directement après chaque vente": the invoice goes to the
    // printer instead of a file; a refused job goes on to the save flow.
    void directPrintAfterSale() {
        // Local settings point at a temporary file, and the fake print service is installed. The
        // scope guard undoes both at scope exit, including when a failed QVERIFY returns early.
        QTemporaryDir config;
        localConfig::setFilePath(config.filePath(QStringLiteral("local-settings.json")));
        test::FakePrintService printer;
        printer.names = {QStringLiteral("Caisse")};
        setPrintService(&printer);
        const auto restore = qScopeGuard([] {
            setPrintService(nullptr);
            localConfig::setFilePath({});
        });
        // These saved settings are what make the sale print instead of asking for a file.
        QVERIFY(localConfig::savePrintSettings({QString(), true, 1, {}}));

        test::ScreenFixture f;
        const qint64 id = addProduct(f, "Cahier", 5, nullptr);
        ProductCatalog catalog(f.context);
        CustomerDirectory customers(f.context, {});
        customers.form = {"Rabe", "", "Lot II Analakely", "034 11"};
        customers.addCustomer(); // an invoice names its customer
        ShopSale sale(f.context, catalog, customers);
        sale.addToShopBasket(id, QStringLiteral("detail"));
        sale.setInvoiceFlag(true);
        QVERIFY(sale.confirmShopSale());
        // One job whose bytes start with the PDF header, and no save dialog was opened.
        QCOMPARE(printer.jobs.size(), 1);
        QVERIFY(printer.jobs[0].pdf.startsWith("%PDF"));
        QVERIFY(f.host.saveDialogs.isEmpty());
        // QVERIFY2 prints the actual dialog text when the check fails.
        QVERIFY2(f.dialogs.lastText().endsWith(QStringLiteral("\nFacture envoyée à l’imprimante Caisse.")),
                 qPrintable(f.dialogs.lastText()));

        // For the second sale the fake printer refuses, and a save path is answered in advance so
        // the save flow can write the file with no user.
        printer.refusal = QStringLiteral("Imprimante hors ligne");
        const QString target = f.files.filePath(QStringLiteral("facture.pdf"));
        f.host.chooseSavePath(target);
        f.dialogs.clear();
        sale.addToShopBasket(id, QStringLiteral("detail"));
        sale.setInvoiceFlag(true);
        QVERIFY(sale.confirmShopSale());
        // The sale is stored even though printing failed.
        QCOMPARE(f.store->count("transactions"), 2);
        // The first dialog names the printer and the failure, followed by the fallback text. The
        // file exists, and jobs still holds only the first sale's document.
        QCOMPARE(f.dialogs.texts().value(0),
                 QStringLiteral("L’impression sur Caisse a échoué : le service d’impression a refusé le "
                                "document.\n") +
                     printMessages::fallback);
        QVERIFY(QFile::exists(target));
        QCOMPARE(printer.jobs.size(), 1);
    }
};

// QTEST_MAIN builds the application object and runs each private slot in turn. The .moc include
// supplies the meta-object for a class declared in a .cpp file.
QTEST_MAIN(tst_ShopBarcode)
#include "tst_ShopBarcode.moc"
