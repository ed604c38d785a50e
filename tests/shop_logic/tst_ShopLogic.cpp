/*
 * Drives the shop's product and sale logic with no screen, against a test fixture that supplies
 * the store, dialogs, clock, files and host. The Shop helper builds the catalog, the stock
 * actions, the customer directory and the sale over one fixture. Each slot seeds products straight
 * into the store, then calls ShopStock or ShopSale and checks three things: the dialog texts, the
 * stored JSON, and the catalog and model views, which follow store changes without a reload.
 * initTestCase fixes the time zone first, so every local date and invoice name is predictable.
 */
#include "support/ScreenFixture.h"

#include "modules/common/logic/CustomerDirectory.h"
#include "modules/common/logic/SalesHistory.h"
#include "modules/common/logic/SearchText.h"
#include "modules/shop/logic/InventoryTable.h"
#include "modules/shop/logic/ProductCatalog.h"
#include "modules/shop/logic/ProductRules.h"
#include "modules/shop/logic/ProductTiles.h"
#include "modules/shop/logic/ShopSale.h"
#include "modules/shop/logic/ShopStock.h"

#include <QFile>
#include <QTest>

using namespace korivano;

namespace {

// The shop's logic over one fixture, wired as the screen wires it.
struct Shop {
    // Declared first because members are built in declaration order, and every later member takes
    // its context.
    test::ScreenFixture f;
    ProductCatalog catalog{f.context};
    // Stock and sale both hold the catalog built above, so all three see the same product list.
    ShopStock stock{f.context, catalog};
    CustomerDirectory customers{f.context, {}};
    ShopSale sale{f.context, catalog, customers};
    // Defaults to the owner role; cashierIsRefusedEveryOwnerAction passes the cashier role to
    // check the refusals.
    explicit Shop(const QString& role = roles::owner)
        : f(role) {
        // Without this connection, deleting a product through ShopStock would leave its basket
        // lines behind; deletingAProductDropsItsBasketLines depends on it.
        QObject::connect(&stock, &ShopStock::productDeleted, &sale, &ShopSale::removeProduct);
    }
    // Writes the record straight into the store, bypassing ShopStock's checks and role, and
    // returns the id the store assigns (1, 2, … in insertion order). The defaults give 12 pieces
    // per Paquet at 5500, retail 500 and purchase 300; the fixed updatedAt is what appears as "MAJ
    // : 05/03/2024".
    qint64 add(const char* name, qint64 stockPieces, double price = 500, qint64 perPack = 12,
               double wholesale = 5500, double purchase = 300) {
        return f.store
            ->add("products", Json{{"name", name},
                                   {"category", "Fourniture"},
                                   {"purchasePrice", purchase},
                                   {"price", price},
                                   {"stock", stockPieces},
                                   {"detailUnit", "Pièce"},
                                   {"wholesaleUnit", "Paquet"},
                                   {"unitsPerWholesale", perPack},
                                   {"wholesalePrice", wholesale},
                                   {"createdAt", "2024-03-04T09:00:00.000Z"},
                                   {"updatedAt", "2024-03-05T09:00:00.000Z"}})
            .get<qint64>();
    }
    // Reads from the store rather than the catalog, so it sees exactly what was written; the
    // product must still exist, since the result is dereferenced unchecked.
    qint64 stockOf(qint64 id) { return Product::fromJson(*f.store->get("products", Json(id))).stock; }
    // Resets the whole form first so no field from an earlier loop pass leaks in. The values all
    // pass validation: margin 500 − 300 = 200 per piece, 200 × 30 = 6000 in total.
    void fillForm(const QString& name, const QString& stockText = "30") {
        stock.form = {};
        stock.form.name = name;
        stock.form.purchasePrice = "300";
        stock.form.price = "500";
        stock.form.wholesalePrice = "5500";
        stock.form.stock = stockText;
    }
};

QStringList names(const ProductCatalog& catalog) {
    QStringList out;
    for (const auto& e : catalog.products())
        out << e.product.name;
    return out;
}

} // namespace

// The shop's rules and actions, driven without a screen.
class TestShopLogic : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Indian/Antananarivo is UTC+3 with no daylight saving, so 2024-05-01T08:30:15Z formats
    // locally as 11:30:15; tzset makes the C library pick up the new TZ.
    void initTestCase() {
        qputenv("TZ", "Indian/Antananarivo");
        tzset();
    }

    void derivedValues_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<qint64>("perPack");
        QTest::addColumn<double>("packPrice");
        QTest::addColumn<double>("margin");
        QTest::addColumn<qint64>("packs");
        QTest::addColumn<qint64>("rest");
        // 12 pieces per pack; margin (500 − 300) × 30 = 6000; 30 = 2 × 12 + 6.
        QTest::newRow("usual")
            << R"({"price":500,"purchasePrice":300,"stock":30,"unitsPerWholesale":12,"wholesalePrice":5500})"
            << 12ll << 5500.0 << 6000.0 << 2ll << 6ll;
        // A zero pack price falls back to 500 × 12 = 6000; the missing purchase price counts as 0,
        // so the margin is 500 × 30 = 15000.
        QTest::newRow("no pack price")
            << R"({"price":500,"stock":30,"unitsPerWholesale":12,"wholesalePrice":0})" << 12ll << 6000.0
            << 15000.0 << 2ll << 6ll;
        // An empty record gives one piece per pack and zeros everywhere else.
        QTest::newRow("fields missing") << R"({})" << 1ll << 0.0 << 0.0 << 0ll << 0ll;
        // A zero pack size counts as 1, so the pack price is 200 × 1, the margin 200 × 5 = 1000,
        // and all 5 pieces are packs with no rest.
        QTest::newRow("zero pack") << R"({"price":200,"stock":5,"unitsPerWholesale":0})" << 1ll << 200.0
                                   << 1000.0 << 5ll << 0ll;
        // Non-numeric text reads as 0 (or 1 for the pack size), while the numeric text "7" is read
        // as stock 7.
        QTest::newRow("text fields")
            << R"({"price":"abc","purchasePrice":"x","stock":"7","unitsPerWholesale":"douze","wholesalePrice":"n/a"})"
            << 1ll << 0.0 << 0.0 << 7ll << 0ll;
        // A negative pack size counts as 1, but a negative pack price is kept as −1. The margin is
        // (100 − 150) × −2 = 100, and a negative stock gives 0 packs with the whole −2 as rest.
        QTest::newRow("negative")
            << R"({"price":100,"purchasePrice":150,"stock":-2,"unitsPerWholesale":-6,"wholesalePrice":-1})"
            << 1ll << -1.0 << 100.0 << 0ll << -2ll;
    }
    void derivedValues() {
        QFETCH(QString, record);
        QFETCH(qint64, perPack);
        QFETCH(double, packPrice);
        QFETCH(double, margin);
        QFETCH(qint64, packs);
        QFETCH(qint64, rest);
        // Each record goes through Product::fromJson, so these rows check the parsing and the
        // derived helpers together.
        const Product p = Product::fromJson(Json::parse(record.toStdString()));
        QCOMPARE(piecesPerPack(p), perPack);
        QCOMPARE(effectiveWholesalePrice(p), packPrice);
        QCOMPARE(stockMargin(p), margin);
        QCOMPARE(stockInPacks(p).packs, packs);
        QCOMPARE(stockInPacks(p).rest, rest);
    }

    void stockLevelsAndNameKey() {
        // Above 5 is Plenty, 1 to 5 is Low, and 0 or below is Empty.
        QCOMPARE(stockLevel(6), StockLevel::Plenty);
        QCOMPARE(stockLevel(5), StockLevel::Low);
        QCOMPARE(stockLevel(1), StockLevel::Low);
        QCOMPARE(stockLevel(0), StockLevel::Empty);
        QCOMPARE(stockLevel(-3), StockLevel::Empty);
        // The name key trims the ends, collapses runs of spaces or tabs to one space, and
        // lowercases; a hyphen is not treated as a space, so "Stylo-bleu" counts as a different
        // product.
        QCOMPARE(productNameKey("  stylo   BLEU "), productNameKey("Stylo bleu"));
        QCOMPARE(productNameKey("Stylo\tbleu"), QStringLiteral("stylo bleu"));
        QVERIFY(productNameKey("Stylo-bleu") != productNameKey("Stylo bleu"));
    }

    void frenchNameOrderInEveryList() {
        Shop s;
        // Ids follow insertion order: Zèbre is 1, été 2, Ete 3, abc 4, Été 5, Abc 6 and ete 7.
        for (const char* n : {"Zèbre", "été", "Ete", "abc", "Été", "Abc", "ete"})
            s.add(n, 1);
        // French order: lowercase before uppercase for the same letters, unaccented before
        // accented, and Zèbre last despite its capital.
        const QStringList expected{"abc", "Abc", "ete", "Ete", "été", "Été", "Zèbre"};
        QCOMPARE(names(s.catalog), expected);
        ProductTiles tiles(s.catalog);
        InventoryTable inventory(s.catalog);
        for (int i = 0; i < expected.size(); ++i) {
            // The tiles and the inventory's first column list the names in the catalog's order.
            QCOMPARE(tiles.index(i).data().toString(), expected[i]);
            QCOMPARE(inventory.index(i, 0).data().toString(), expected[i]);
        }
        // The list follows the store: a stock change keeps the order, a new
        // name takes its place, a deletion drops the product.
        s.f.store->update("products", Json(1), Json{{"stock", 9}});
        QCOMPARE(names(s.catalog), expected);
        QCOMPARE(s.catalog.find(1)->product.stock, 9);
        // Renaming Zèbre to "aaa" moves it to the front; removing id 4 drops "abc"; the new "Éte"
        // lands between "Ete" and "été".
        s.f.store->update("products", Json(1), Json{{"name", "aaa"}});
        s.f.store->remove("products", Json(4));
        s.add("Éte", 1);
        QCOMPARE(names(s.catalog), (QStringList{"aaa", "Abc", "ete", "Ete", "Éte", "été", "Été"}));
        // 7 − 1 + 1 = 7 rows: the existing tile model follows the catalog without being rebuilt.
        QCOMPARE(tiles.rowCount(), 7);
    }

    void searches() {
        Shop s;
        s.add("Cahier 100 pages", 30, 1500, 10, 0, 900);
        s.add("Encre noire", 2, 25000, 1, 0, 18000);
        ProductTiles tiles(s.catalog);
        InventoryTable inventory(s.catalog);
        const struct {
            const char* query;
            int tiles;
            int inventory;
        } cases[] = {
            {"", 2, 2},      {"  CAHIER ", 1, 1},  {"18000", 1, 1}, {"fourniture", 2, 2},
            {"1.500", 0, 0}, {"04/03/2024", 0, 2}, {"05/03", 0, 2}, {"zzz", 0, 0},
        };
        for (const auto& c : cases) {
            tiles.setSearch(c.query);
            inventory.setSearch(c.query);
            QVERIFY2(tiles.rowCount() == c.tiles, c.query);
            QVERIFY2(inventory.rowCount() == c.inventory, c.query);
        }
        // After the last query, "zzz", isEmpty reports the filtered rows even though the catalog
        // still holds two products.
        QVERIFY(inventory.isEmpty());
    }

    void inventoryCells() {
        Shop s;
        // A wholesale price of 0 makes the pack price 500 × 12 = 6000, shown with a dot as the
        // thousands separator.
        const qint64 id = s.add("Cahier", 30, 500, 12, 0);
        // A bare record with no units, dates, category or pack price, which exercises each cell's
        // fallback text.
        s.f.store->add("products",
                       Json{{"name", "Vieux"}, {"price", 100}, {"purchasePrice", 150}, {"stock", 0}});
        InventoryTable t(s.catalog);
        // Cahier sorts before Vieux, so it is row 0.
        QCOMPARE(t.idAt(0), id);
        auto cell = [&](int row, int column, int role = Qt::DisplayRole) {
            return t.index(row, column).data(role);
        };
        QCOMPARE(cell(0, InventoryTable::Wholesale).toString(), QStringLiteral("6.000 Ar / Paquet"));
        QCOMPARE(cell(0, InventoryTable::Wholesale, InventoryTable::SubTextRole).toString(),
                 QStringLiteral("12 pièce(s)"));
        QCOMPARE(cell(0, InventoryTable::Stock).toString(), QStringLiteral("30 Pièce"));
        QCOMPARE(cell(0, InventoryTable::Stock, InventoryTable::SubTextRole).toString(),
                 QStringLiteral("2 Paquet + 6 reste"));
        QCOMPARE(cell(0, InventoryTable::Name, InventoryTable::SubTextRole).toString(),
                 QStringLiteral("MAJ : 05/03/2024"));
        // A record without units or dates: the stand-ins of each cell.
        QCOMPARE(cell(1, InventoryTable::Retail).toString(), QStringLiteral("100 Ar / pièce"));
        QCOMPARE(cell(1, InventoryTable::Stock).toString(), QStringLiteral("0 pièce(s)"));
        QCOMPARE(cell(1, InventoryTable::Stock, InventoryTable::SubTextRole).toString(),
                 QStringLiteral("0 paquet(s) + 0 reste"));
        // The margin column is per piece, 100 − 150 = −50, even though Vieux has no stock.
        QCOMPARE(cell(1, InventoryTable::Margin).toString(), QStringLiteral("-50 Ar"));
        QVERIFY(cell(1, InventoryTable::Margin, InventoryTable::NegativeRole).toBool());
        QVERIFY(cell(1, InventoryTable::Name, InventoryTable::SubTextRole).toString().isEmpty());
        // The negative margin lowers the inventory's total.
        QCOMPARE(s.stock.inventoryMarginLine(), QStringLiteral("Bénéfice total inventaire : 6.000 Ar"));
        s.f.store->update("products", Json(2), Json{{"stock", 40}});
        // With 40 pieces, Vieux now subtracts 50 × 40 = 2000, which leaves 4000.
        QCOMPARE(s.stock.inventoryMarginLine(), QStringLiteral("Bénéfice total inventaire : 4.000 Ar"));
    }

    void productForm() {
        Shop s;
        s.add("Stylo bleu", 10);
        ShopStock& st = s.stock;
        QCOMPARE(st.formTitle(), QStringLiteral("Nouveau Produit"));
        QCOMPARE(st.submitLabel(), QStringLiteral("Ajouter au Stock"));
        // The empty form blocks on each required number; nothing is said, nothing written.
        QCOMPARE(st.blockedFields(),
                 (QSet<ShopStock::Field>{ShopStock::Field::Name, ShopStock::Field::PurchasePrice,
                                         ShopStock::Field::Price, ShopStock::Field::WholesalePrice,
                                         ShopStock::Field::Stock}));
        // A blocked form is refused silently: no dialog is raised and nothing is written.
        QVERIFY(!st.saveProduct());
        QVERIFY(s.f.dialogs.requests().isEmpty());

        // This name differs from "Stylo bleu" only in spaces and case, so it has the same name key
        // and is refused as a duplicate.
        s.fillForm("  stylo   BLEU ");
        QVERIFY(st.blockedFields().isEmpty());
        QCOMPARE(st.unitMarginLine(), QStringLiteral("Bénéfice unitaire : 200 Ar"));
        QCOMPARE(st.totalMarginLine(), QStringLiteral("Bénéfice total : 6.000 Ar"));
        QVERIFY(!st.saveProduct());
        QCOMPARE(
            s.f.dialogs.lastText(),
            QStringLiteral("Ce produit existe déjà dans l’inventaire. Utilisez la fenêtre AJOUT STOCK pour "
                           "mettre à jour le stock existant."));
        QCOMPARE(st.form.name, QStringLiteral("  stylo   BLEU ")); // the form keeps its content

        // Decimals, zeros and values below the minimum block in place.
        const struct {
            // A pointer to a form member, so each row can set one field on an otherwise valid
            // form.
            QString ShopStock::ProductForm::*field;
            const char* text;
            ShopStock::Field blocked;
        } bad[] = {{&ShopStock::ProductForm::price, "12.5", ShopStock::Field::Price},
                   {&ShopStock::ProductForm::price, "0", ShopStock::Field::Price},
                   {&ShopStock::ProductForm::stock, "-1", ShopStock::Field::Stock},
                   {&ShopStock::ProductForm::unitsPerWholesale, "-3", ShopStock::Field::UnitsPerWholesale},
                   {&ShopStock::ProductForm::unitsPerWholesale, "2,5", ShopStock::Field::UnitsPerWholesale}};
        for (const auto& b : bad) {
            // The hyphenated name has its own key, so only the field under test can block.
            s.fillForm("Stylo-bleu");
            st.form.*(b.field) = b.text;
            QVERIFY2(st.blockedFields() == QSet<ShopStock::Field>{b.blocked}, b.text);
        }
        // An emptied pack field counts as 1; blank units take their defaults.
        s.fillForm("Stylo-bleu");
        st.form.unitsPerWholesale = "";
        st.form.wholesaleUnit = "   ";
        // The label uses the unit text as typed, blanks included, while the saved record below
        // falls back to "Paquet".
        QCOMPARE(st.packCountLabel(), QStringLiteral("Nombre de pièces dans un    "));
        QVERIFY(st.saveProduct());
        QCOMPARE(s.f.dialogs.lastText(), QStringLiteral("Produit ajouté au stock avec succès."));
        // Id 2 follows the seeded product. The emptied pack field is stored as 1, and both dates
        // come from the fixture's clock.
        QCOMPARE(QString::fromStdString(s.f.store->get("products", 2)->dump()),
                 QStringLiteral(
                     R"({"id":2,"name":"Stylo-bleu","category":"Fourniture","purchasePrice":300,)"
                     R"("price":500,"stock":30,"detailUnit":"Pièce","wholesaleUnit":"Paquet",)"
                     R"("unitsPerWholesale":1,"wholesalePrice":5500,)"
                     R"("createdAt":"2024-05-01T08:30:15.000Z","updatedAt":"2024-05-01T08:30:15.000Z"})"));
        // A successful save clears the form and puts the pack count back to "12".
        QCOMPARE(st.form.name, QString());
        QCOMPARE(st.form.unitsPerWholesale, QStringLiteral("12"));
        st.form.wholesaleUnit.clear();
        // An empty wholesale unit falls back to a lowercase "paquet" in the label.
        QCOMPARE(st.packPriceLabel(), QStringLiteral("Prix de vente en gros par paquet (Ar)"));
    }

    void editingAProduct() {
        Shop s;
        // Stock 0 and pack price 0, so the form shows both as empty when editing.
        const qint64 id = s.add("Stylo bleu", 0, 500, 12, 0);
        // A field that Product does not model; the check below shows the edit keeps it, so saving
        // updates the record rather than replacing it.
        s.f.store->update("products", Json(id), Json{{"supplierNote", "kept"}});
        ShopStock& st = s.stock;
        st.startEdit(id);
        QCOMPARE(st.formTitle(), QStringLiteral("Modifier le produit"));
        QCOMPARE(st.submitLabel(), QStringLiteral("Enregistrer les modifications"));
        QCOMPARE(st.form.unitsPerWholesale, QStringLiteral("12"));
        // A sold-out product shows an empty stock, which blocks until a stock is entered.
        QCOMPARE(st.form.stock, QString());
        QCOMPARE(st.form.wholesalePrice, QString());
        QVERIFY(!st.saveProduct());
        st.form.stock = "4";
        st.form.wholesalePrice = "5000";
        // One minute (60000 ms) moves updatedAt from 08:30:15 to 08:31:15, while createdAt keeps
        // its original value.
        s.f.clock.advance(60000);
        QVERIFY(st.saveProduct()); // its own name is no duplicate
        QCOMPARE(s.f.dialogs.lastText(),
                 QStringLiteral("Produit et conditionnement gros/détail modifiés avec succès."));
        const Record r = *s.f.store->get("products", Json(id));
        QCOMPARE(r["stock"].get<qint64>(), 4);
        QCOMPARE(r["createdAt"].get<std::string>(), "2024-03-04T09:00:00.000Z");
        QCOMPARE(r["updatedAt"].get<std::string>(), "2024-05-01T08:31:15.000Z");
        QCOMPARE(r["supplierNote"].get<std::string>(), "kept");
        // A successful save ends edit mode.
        QVERIFY(!st.editingId());

        // The close button leaves edit mode without writing.
        st.startEdit(id);
        st.form.price = "900";
        // Cancelling clears the form and ends editing; the stored price stays at 500.
        st.cancelEdit();
        QVERIFY(!st.editingId());
        QCOMPARE(st.form.price, QString());
        QCOMPARE(Product::fromJson(*s.f.store->get("products", Json(id))).price, 500.0);
    }

    void addingStock() {
        Shop s;
        const qint64 id = s.add("Cahier", 30);
        ShopStock& st = s.stock;
        // With no product selected, the line shows 0 and the mode labels use generic plurals.
        QCOMPARE(st.stockAlreadyLine(), QStringLiteral("Stock déjà saisi : 0"));
        QCOMPARE(st.detailModeLabel(), QStringLiteral("En pièces"));
        QCOMPARE(st.wholesaleModeLabel(), QStringLiteral("En paquets"));
        st.addition.quantity = "3";
        // A quantity alone is not enough; a product must be chosen first.
        QVERIFY(!st.addStock());
        QCOMPARE(s.f.dialogs.lastText(), QStringLiteral("Veuillez sélectionner un produit existant."));

        st.addition.productId = id;
        st.addition.quantity = "";
        QVERIFY(!st.addStock());
        QCOMPARE(s.f.dialogs.lastText(),
                 QStringLiteral("Veuillez saisir le nombre de nouveaux produits à ajouter."));
        QCOMPARE(st.additionEntry(id), QStringLiteral("Cahier - stock 30"));

        st.addition.mode = "wholesale";
        // Decimal pack counts block, and so does a count this large.
        st.addition.quantity = "2.5";
        QVERIFY(st.additionBlocked());
        st.addition.quantity = "99999999999999999";
        QVERIFY(st.additionBlocked());
        st.addition.quantity = "3";
        QVERIFY(!st.additionBlocked());
        // Once a product is selected, the wholesale label uses its own unit.
        QCOMPARE(st.wholesaleModeLabel(), QStringLiteral("En Paquet"));
        // 3 Paquet × 12 = 36 pieces; 30 + 36 = 66.
        QCOMPARE(st.convertedLine(), QStringLiteral("Ajout converti : 36 pièce(s)"));
        QCOMPARE(st.totalAfterLine(), QStringLiteral("Total après ajout : 66 pièce(s)"));
        QVERIFY(st.addStock());
        QCOMPARE(
            s.f.dialogs.lastText(),
            QStringLiteral("Ajout stock confirmé : 3 Paquet = 36 pièce(s). Nouveau stock : 66 pièce(s)."));
        QCOMPARE(s.stockOf(id), 66);
        // After adding, the product choice is cleared and the mode returns to detail. Adding stock
        // is not a sale, so no transaction is written.
        QVERIFY(!st.addition.productId);
        QCOMPARE(st.addition.mode, QStringLiteral("detail"));
        QCOMPARE(s.f.store->count("transactions"), 0);
    }

    void cashierIsRefusedEveryOwnerAction() {
        Shop s(roles::cashier);
        const qint64 id = s.add("Cahier", 30);
        s.fillForm("Gomme");
        QVERIFY(!s.stock.saveProduct());
        s.stock.addition = {id, "3", "detail"};
        QVERIFY(!s.stock.addStock());
        QVERIFY(!s.stock.deleteProduct(id));
        // Each of the three actions raises the same refusal once and writes nothing.
        QCOMPARE(s.f.dialogs.texts(), QStringList(3, QStringLiteral("Accès réservé au propriétaire.")));
        QCOMPARE(s.f.store->count("products"), 1);
        QCOMPARE(s.stockOf(id), 30);
    }

    void deletingAProductDropsItsBasketLines() {
        Shop s;
        const qint64 cahier = s.add("Cahier", 30);
        const qint64 gomme = s.add("Gomme", 30);
        // Basket lines are keyed by product and mode, so Cahier in two modes plus Gomme gives
        // three lines.
        s.sale.addToShopBasket(cahier, "detail");
        s.sale.addToShopBasket(cahier, "wholesale");
        s.sale.addToShopBasket(gomme, "detail");
        // Entering edit mode first shows that deleting the edited product also ends the edit.
        s.stock.startEdit(cahier);
        // Declines the confirmation prompt, so the product and its basket lines stay.
        s.f.dialogs.answer(false);
        QVERIFY(!s.stock.deleteProduct(cahier));
        QCOMPARE(s.sale.lines().size(), size_t(3));
        s.f.dialogs.answer(true);
        QVERIFY(s.stock.deleteProduct(cahier));
        QCOMPARE(s.f.dialogs.lastText(), QStringLiteral("Produit supprimé avec succès."));
        // Both Cahier lines go through the productDeleted connection made in Shop, leaving only
        // Gomme.
        QCOMPARE(s.sale.lines().size(), size_t(1));
        QCOMPARE(s.sale.lines()[0].id, gomme);
        QVERIFY(!s.stock.editingId());
        QVERIFY(!s.f.dialogs.unexpected());
    }

    void workedExample() {
        Shop s;
        const qint64 id = s.add("Cahier", 30, 500, 12, 5500);
        ShopSale& sale = s.sale;
        for (int i = 0; i < 3; ++i)
            sale.addToShopBasket(id, "wholesale"); // the third is held back: ⌊30 / 12⌋ = 2
        for (int i = 0; i < 5; ++i)
            sale.addToShopBasket(id, "detail");
        QCOMPARE(sale.lines().size(), size_t(2));
        // The wholesale line was added first and stays first.
        QCOMPARE(sale.lines()[0].key, QStringLiteral("%1-wholesale").arg(id));
        QCOMPARE(sale.lines()[0].quantity, 2);
        QCOMPARE(sale.lines()[1].quantity, 5);
        // 2 × 5500 + 5 × 500 = 11000 + 2500 = 13500.
        QCOMPARE(sale.total(), 13500.0);
        QVERIFY(s.f.dialogs.requests().isEmpty());

        // Built before the sale so that its row count shows the live update.
        SalesHistory history(s.f.context, "boutique", {});
        // Without the invoice flag, the sale is confirmed without a customer and is recorded as
        // "Client comptoir".
        QVERIFY(sale.confirmShopSale());
        QCOMPARE(s.f.dialogs.lastText(),
                 QStringLiteral("Vente confirmée avec succès sans édition de facture."));
        // 30 − 2 × 12 − 5 = 1.
        QCOMPARE(s.stockOf(id), 1);
        QCOMPARE(
            QString::fromStdString(s.f.store->get("transactions", 1)->dump()),
            QStringLiteral(
                R"x({"id":1,"type":"boutique","description":"Fournitures de bureau : 2 Paquet x Cahier, )x"
                R"x(5 Pièce x Cahier","amount":13500,"date":"2024-05-01T08:30:15.000Z",)x"
                R"x("customerName":"Client comptoir","category":"FOURNITURES DE BUREAU","lines":[)x"
                R"x({"label":"Cahier (Paquet)","quantity":2,"unitPrice":5500},)x"
                R"x({"label":"Cahier (Pièce)","quantity":5,"unitPrice":500}]})x"));
        // Shown at once: the live stock, and the history.
        QCOMPARE(s.catalog.find(id)->product.stock, 1);
        QCOMPARE(history.rowCount(), 1);
        QVERIFY(sale.lines().empty());

        // Deleting the sale gives nothing back.
        s.f.store->removeMany("transactions", {Json(1)});
        // Removing the transaction leaves the stock at 1.
        QCOMPARE(history.rowCount(), 0);
        QCOMPARE(s.f.store->count("transactions"), 0);
        QCOMPARE(s.stockOf(id), 1);
    }

    void basketLimits() {
        Shop s;
        const qint64 eleven = s.add("Onze", 11);
        const qint64 empty = s.add("Vide", 0);
        ProductTiles tiles(s.catalog);
        // Onze has 11 < 12 pieces, so its wholesale button is disabled; Vide has 0, so its detail
        // button is disabled too. Onze sorts before Vide.
        QVERIFY(!tiles.index(0).data(ProductTiles::WholesaleEnabledRole).toBool());
        QVERIFY(tiles.index(0).data(ProductTiles::DetailEnabledRole).toBool());
        QVERIFY(!tiles.index(1).data(ProductTiles::DetailEnabledRole).toBool());
        QCOMPARE(tiles.index(0).data(ProductTiles::DetailButtonRole).toString(),
                 QStringLiteral("Détail · 500 Ar / Pièce"));
        QCOMPARE(tiles.index(0).data(ProductTiles::WholesaleButtonRole).toString(),
                 QStringLiteral("Gros · 5.500 Ar / Paquet"));
        // The click goes through anyway and is refused with a message; no line is added.
        s.sale.addToShopBasket(eleven, "wholesale");
        QCOMPARE(s.f.dialogs.lastText(),
                 QStringLiteral("Stock insuffisant pour vendre un conditionnement en gros."));
        s.sale.addToShopBasket(empty, "detail");
        QCOMPARE(s.f.dialogs.lastText(), QStringLiteral("Produit en rupture de stock !"));
        QVERIFY(s.sale.lines().empty());

        // Retail clicks beyond the stock are ignored without a message; plus likewise.
        s.f.dialogs.clear();
        // Detail clicks stop at the stock of 11, and the extra clicks and the plus raise no
        // dialog.
        for (int i = 0; i < 13; ++i)
            s.sale.addToShopBasket(eleven, "detail");
        const QString key = QStringLiteral("%1-detail").arg(eleven);
        s.sale.increment(key);
        QCOMPARE(s.sale.lines()[0].quantity, 11);
        QVERIFY(s.f.dialogs.requests().isEmpty());
        // The stock lowered under the line: plus stays, minus still brings it down.
        s.f.store->update("products", Json(eleven), Json{{"stock", 3}});
        s.sale.increment(key);
        QCOMPARE(s.sale.lines()[0].quantity, 11);
        s.sale.decrement(key);
        QCOMPARE(s.sale.lines()[0].quantity, 10);
        for (int i = 0; i < 10; ++i)
            s.sale.decrement(key);
        QVERIFY(s.sale.lines().empty());
    }

    void refusedSalesWriteNothing_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("both modes over the stock") << "modes";
        QTest::newRow("second product short") << "second";
        QTest::newRow("product deleted elsewhere") << "deleted";
        QTest::newRow("store failure") << "store";
    }
    void refusedSalesWriteNothing() {
        QFETCH(QString, kind);
        Shop s;
        const qint64 a = s.add("Agrafeuse", 12);
        const qint64 b = s.add("Bloc-notes", 12);
        // One pack (12) plus one piece makes 13 pieces of Agrafeuse against a stock of 12, so the
        // check adds up both modes.
        s.sale.addToShopBasket(a, "wholesale");
        s.sale.addToShopBasket(a, "detail");
        QString expected =
            QStringLiteral("Stock insuffisant pour Agrafeuse. La vente n’a pas été enregistrée.");
        if (kind != "modes") {
            // Bringing the detail line from 1 to 0 drops it, leaving exactly one pack of
            // Agrafeuse; two pieces of Bloc-notes are added.
            s.sale.decrement(QStringLiteral("%1-detail").arg(a));
            s.sale.addToShopBasket(b, "detail");
            s.sale.addToShopBasket(b, "detail");
        }
        if (kind == "second") {
            s.f.store->update("products", Json(b), Json{{"stock", 1}});
            expected = QStringLiteral("Stock insuffisant pour Bloc-notes. La vente n’a pas été enregistrée.");
        } else if (kind == "deleted") {
            s.f.store->remove("products", Json(b));
            // With the product gone, its name is unknown, so the message names "un produit".
            expected = QStringLiteral("Stock insuffisant pour un produit. La vente n’a pas été enregistrée.");
        } else if (kind == "store") {
            // A trigger makes the sale's record fail after the stock was written.
            s.f.store->db().exec("CREATE TRIGGER refuse BEFORE INSERT ON transactions BEGIN "
                                 "SELECT RAISE(ABORT, 'disk full'); END");
            expected = kStoreWriteFailed;
        }
        const auto before = s.sale.lines().size();
        QVERIFY(!s.sale.confirmShopSale());
        QCOMPARE(s.f.dialogs.lastText(), expected);
        // The basket is kept as it was after a refusal.
        QCOMPARE(s.sale.lines().size(), before);
        QCOMPARE(s.f.store->count("transactions"), 0);
        QCOMPARE(s.stockOf(a), 12);
        // Skipped when deleted, since stockOf needs the record to exist.
        if (kind != "deleted")
            QCOMPARE(s.stockOf(b), kind == "second" ? 1 : 12);
    }

    void confirmationWithInvoice() {
        Shop s;
        const qint64 id = s.add("Cahier", 30);
        s.sale.addToShopBasket(id, "wholesale");
        s.sale.setInvoiceFlag(true);
        QVERIFY(!s.sale.confirmShopSale());
        QCOMPARE(s.f.dialogs.lastText(),
                 QStringLiteral("Veuillez sélectionner un client dans la section Vente "
                                "flash avant d’éditer la facture."));
        // The flag stays set after the refusal, so the user only has to choose a customer.
        QVERIFY(s.sale.invoiceFlag());
        QCOMPARE(s.f.store->count("transactions"), 0);

        s.customers.form = {"Rakoto", "Papeterie Centrale", "Lot II", ""};
        // Adding a customer also selects them, which lets the invoice go ahead.
        QVERIFY(s.customers.addCustomer());
        s.sale.addToShopBasket(id, "detail");
        // The invoice number uses local time: 08:30:15Z at UTC+3 gives 20240501-113015.
        const QString chosen = s.f.files.filePath("FDB-20240501-113015.pdf");
        // Sets the answer the next save dialog will return.
        s.f.host.chooseSavePath(chosen);
        QVERIFY(s.sale.confirmShopSale());
        const Transaction t = Transaction::fromJson(*s.f.store->get("transactions", 1));
        QCOMPARE(t.invoiceNumber.value_or(QString()), QStringLiteral("FDB-20240501-113015"));
        QCOMPARE(t.customerId, std::optional<qint64>(1));
        QCOMPARE(t.customerName, QStringLiteral("Papeterie Centrale - Rakoto"));
        QVERIFY(QFile::exists(chosen));
        QCOMPARE(s.f.dialogs.lastText(),
                 QStringLiteral("Vente confirmée et facture PDF générée avec succès.\n") + chosen);
        QVERIFY(s.sale.lines().empty());
        // The invoice flag resets after the sale, but the customer stays selected.
        QVERIFY(!s.sale.invoiceFlag());
        QCOMPARE(s.customers.selectedCustomer()->name, QStringLiteral("Rakoto"));

        // A cancelled save still confirms the recorded sale, without a path.
        s.sale.addToShopBasket(id, "detail");
        s.sale.setInvoiceFlag(true);
        // The save dialog is cancelled, yet the sale is still recorded and confirmed, and the
        // message carries no path.
        s.f.host.cancelSave();
        QVERIFY(s.sale.confirmShopSale());
        QCOMPARE(s.f.dialogs.lastText(),
                 QStringLiteral("Vente confirmée et facture PDF générée avec succès."));
        QCOMPARE(s.f.store->count("transactions"), 2);
        // One pack and two single pieces: 30 − 12 − 1 − 1 = 16.
        QCOMPARE(s.stockOf(id), 30 - 12 - 2);
    }

private:
};

QTEST_GUILESS_MAIN(TestShopLogic)
#include "tst_ShopLogic.moc"
