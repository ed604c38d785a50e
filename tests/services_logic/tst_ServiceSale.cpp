/*
 * Exercises the services screen logic against a fresh ScreenFixture per test, which supplies the
 * store with its seeded catalogue, scripted confirmation dialogs, a controllable clock, a
 * save-file host and a files area. ServiceCatalog carries the search text and the add and edit
 * forms over the stored serviceItems. ServiceSale builds the current invoice from catalogue items
 * and the customer chosen in a CustomerDirectory, and records a transaction when validated. Dialog
 * texts are checked as the user-facing proof of each outcome, and store dumps show exactly which
 * fields a write kept.
 */
#include "support/ScreenFixture.h"

#include "core/Format.h"
#include "modules/common/logic/CustomerDirectory.h"
#include "modules/services/logic/ServiceCatalog.h"
#include "modules/services/logic/ServiceSale.h"

#include <QFile>
#include <QTest>
#include <QTimeZone>

using namespace korivano;

namespace {
// Keeps the order of rows(), so a comparison checks the sorting as well as which services matched.
QStringList names(const std::vector<ServiceItem>& items) {
    QStringList out;
    for (const ServiceItem& s : items)
        out << s.name;
    return out;
}
// Exact name match over services(); when nothing matches, a default-constructed ServiceItem is
// returned rather than a failure.
ServiceItem service(ServiceCatalog& catalog, const QString& name) {
    for (const ServiceItem& s : catalog.services())
        if (s.name == name)
            return s;
    return {};
}
} // namespace

// The services screen's logic: catalogue, current invoice, validation.
class TestServiceSale : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // Invoice numbers use local time, so the clock's 08:30:15Z becomes 11:30:15 in
        // MS-20240501-113015; tzset makes the C runtime reread TZ before any test runs.
        qputenv("TZ", "Indian/Antananarivo"); // UTC+3, as at the shop
        tzset();
    }

    // Rows cover the seeded catalogue: an empty search lists all seven by name, the padded " 500 "
    // shows that the text is trimmed and also matched against prices, and upper-case input shows
    // that case is ignored.
    void catalogueSearch_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("all") << ""
                             << QStringList{"Impression Couleur", "Impression N/B", "Photocopie Couleur",
                                            "Photocopie N/B",     "Plastification", "Reliure",
                                            "Saisie (Page)"};
        QTest::newRow("price 500") << " 500 "
                                   << QStringList{"Impression Couleur", "Photocopie Couleur",
                                                  "Plastification"};
        QTest::newRow("case ignored") << "RELIURE" << QStringList{"Reliure"};
        QTest::newRow("two photocopies")
            << "photocopie" << QStringList{"Photocopie Couleur", "Photocopie N/B"};
        QTest::newRow("narrowed") << "photocopie n" << QStringList{"Photocopie N/B"};
        QTest::newRow("nothing") << "xyz" << QStringList{};
    }
    // The fixture is rebuilt for each row, so every search runs on the same seeded catalogue.
    void catalogueSearch() {
        QFETCH(QString, search);
        QFETCH(QStringList, expected);
        test::ScreenFixture f;
        ServiceCatalog catalog(f.context);
        catalog.search = search;
        QCOMPARE(names(catalog.rows()), expected);
    }

    void ownerAddsEditsAndDeletes() {
        test::ScreenFixture f;
        ServiceCatalog catalog(f.context);
        // A name of only spaces counts as empty; the refusal leaves the form as typed so it can be
        // corrected.
        catalog.newName = "   ";
        QVERIFY(!catalog.addServiceItem());
        QCOMPARE(f.dialogs.lastText(), QStringLiteral("Veuillez saisir le nom du menu multiservice."));
        QCOMPARE(catalog.newName, QStringLiteral("   ")); // the form keeps its content

        // Surrounding spaces are trimmed before storing, and a successful add clears both form
        // fields.
        catalog.newName = "  atelier ";
        catalog.newPrice = "2500";
        QVERIFY(catalog.addServiceItem());
        QCOMPARE(f.dialogs.lastText(), QStringLiteral("Menu multiservice ajouté avec succès."));
        QVERIFY(catalog.newName.isEmpty() && catalog.newPrice.isEmpty());
        // Lower case sorts after upper case.
        QCOMPARE(names(catalog.rows()).last(), QStringLiteral("atelier"));
        const ServiceItem added = service(catalog, "atelier");
        // The id embeds the clock's milliseconds since the epoch, and createdAt is the same
        // instant written in UTC with milliseconds.
        QCOMPARE(added.id, QStringLiteral("service-%1").arg(f.clock.now().toMSecsSinceEpoch()));
        QCOMPARE(added.price, 2500.0);
        QCOMPARE(added.createdAt, QStringLiteral("2024-05-01T08:30:15.000Z"));

        // A second service of the same name is allowed.
        f.clock.advance(5);
        catalog.newName = "Reliure";
        QVERIFY(catalog.addServiceItem());
        QCOMPARE(names(catalog.rows()).count("Reliure"), 2);

        // Editing keeps every other stored field.
        catalog.startEdit("photo-nb");
        QCOMPARE(catalog.editName, QStringLiteral("Photocopie N/B"));
        catalog.editName = " Photocopie A4 ";
        // An empty price text is stored as 0; the dump shows that the name is trimmed and that id,
        // isActive and createdAt survive the edit.
        catalog.editPrice = "";
        QVERIFY(catalog.saveServiceItem());
        const Record edited = *f.store->get("serviceItems", "photo-nb");
        QCOMPARE(
            QString::fromStdString(edited.dump()),
            QStringLiteral(
                R"({"id":"photo-nb","name":"Photocopie A4","price":0,"isActive":true,"createdAt":"2024-05-01T08:30:15.000Z"})"));
        // A successful save leaves edit mode.
        QVERIFY(!catalog.editingId());

        // Deleting asks first.
        f.dialogs.answer(false);
        QVERIFY(!catalog.deleteServiceItem("reliure"));
        QVERIFY(f.store->get("serviceItems", "reliure"));
        f.dialogs.answer(true);
        QVERIFY(catalog.deleteServiceItem("reliure"));
        QVERIFY(!f.store->get("serviceItems", "reliure"));
        QCOMPARE(f.dialogs.lastText(), QStringLiteral("Menu multiservice supprimé avec succès."));
    }

    void editRefusesABlankName_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("emptied") << "";
        QTest::newRow("blanks") << " \t  ";
    }
    void editRefusesABlankName() {
        QFETCH(QString, name);
        test::ScreenFixture f;
        ServiceCatalog catalog(f.context);
        // Snapshot taken before the edit to prove that a refused save writes nothing.
        const std::string before = f.store->get("serviceItems", "reliure")->dump();
        catalog.startEdit("reliure");
        catalog.editName = name;
        catalog.editPrice = "2500";
        QVERIFY(!catalog.saveServiceItem());
        // texts() holds exactly one entry, so the blank name produced only this message.
        QCOMPARE(f.dialogs.texts(), QStringList{"Veuillez saisir le nom du menu multiservice."});
        QCOMPARE(f.store->get("serviceItems", "reliure")->dump(), before);
        // The row stays in edit with what was typed, to be corrected.
        QCOMPARE(catalog.editingId(), std::optional<QString>("reliure"));
        QCOMPARE(catalog.editName, name);
        QCOMPARE(catalog.editPrice, QStringLiteral("2500"));

        catalog.editName = "Reliure spirale";
        QVERIFY(catalog.saveServiceItem());
        QCOMPARE(QString::fromStdString(f.store->get("serviceItems", "reliure")->value("name", "")),
                 QStringLiteral("Reliure spirale"));
    }

    // With the cashier role, add, save and delete are each refused with the same owner-only text,
    // three messages in all, and the store keeps its 7 services and Reliure's price of 2000.
    void cashierCannotChangeTheCatalogue() {
        test::ScreenFixture f(roles::cashier);
        ServiceCatalog catalog(f.context);
        catalog.newName = "Scan";
        QVERIFY(!catalog.addServiceItem());
        catalog.startEdit("reliure");
        catalog.editPrice = "1";
        QVERIFY(!catalog.saveServiceItem());
        QVERIFY(!catalog.deleteServiceItem("reliure"));
        QCOMPARE(f.dialogs.texts(), QStringList(3, QStringLiteral("Accès réservé au propriétaire.")));
        QCOMPARE(f.store->count("serviceItems"), 7);
        QCOMPARE(numberField(*f.store->get("serviceItems", "reliure"), "price"), 2000.0);
    }

    void currentInvoiceLines() {
        test::ScreenFixture f;
        ServiceCatalog catalog(f.context);
        CustomerDirectory customers(f.context, {});
        ServiceSale sale(f.context, catalog, customers);
        // Repeated adds of one service merge into a single line of quantity 3: total 3 × 100 +
        // 2000 = 2300.
        for (int i = 0; i < 3; ++i)
            sale.addService(service(catalog, "Photocopie N/B"));
        sale.addService(service(catalog, "Reliure"));
        QCOMPARE(sale.lines().size(), size_t(2));
        QCOMPARE(sale.total(), 2300.0);

        // The unit price is set per line from text: 3 × 12.5 = 37.5, plus Reliure's 2000.
        sale.setUnitPrice("photo-nb", "12.5");
        QCOMPARE(sale.total(), 37.5 + 2000);
        // Both an empty and a negative price text end as a price of 0.
        sale.setUnitPrice("photo-nb", "");
        QCOMPARE(sale.lines()[0].price, 0.0);
        sale.setUnitPrice("photo-nb", "-40");
        QCOMPARE(sale.lines()[0].price, 0.0);

        // A catalogue edit leaves the line; a deletion removes it.
        catalog.startEdit("reliure");
        catalog.editPrice = "9999";
        catalog.saveServiceItem();
        QCOMPARE(sale.lines()[1].price, 2000.0);
        f.dialogs.answer(true);
        catalog.deleteServiceItem("reliure");
        QCOMPARE(sale.lines().size(), size_t(1));
        QCOMPARE(sale.total(), 0.0);

        // Minus down to zero removes the line.
        for (int i = 0; i < 3; ++i)
            sale.decrement("photo-nb");
        QVERIFY(sale.lines().empty());
    }

    void inactiveServicesHaveNoTile() {
        test::ScreenFixture f;
        // The stored flag is changed before the catalogue and sale are built, so both read the
        // inactive state.
        f.store->update("serviceItems", "reliure", Json{{"isActive", false}});
        ServiceCatalog catalog(f.context);
        CustomerDirectory customers(f.context, {});
        ServiceSale sale(f.context, catalog, customers);
        sale.search = "reli";
        // Sale tiles leave out inactive services while catalogue rows still list them.
        QVERIFY(sale.tiles().empty());
        catalog.search = "reli";
        QCOMPARE(names(catalog.rows()), QStringList{"Reliure"}); // still in the catalogue
        sale.search = "1500";
        QCOMPARE(names(sale.tiles()), QStringList{"Plastification"});
    }

    void validationWithoutInvoice() {
        test::ScreenFixture f(roles::cashier);
        ServiceCatalog catalog(f.context);
        CustomerDirectory customers(f.context, {});
        ServiceSale sale(f.context, catalog, customers);
        // Validating an empty invoice is refused with a message.
        QVERIFY(!sale.validateServiceSale());
        QCOMPARE(f.dialogs.lastText(),
                 QStringLiteral("Aucun service n’est ajouté dans la facture actuelle."));

        // Counter customer.
        sale.addService(service(catalog, "Photocopie N/B"));
        // One add plus two increments gives quantity 3 at 12.5, so the stored amount is 37.5,
        // which formatMoney shows rounded as 38 Ar.
        sale.setUnitPrice("photo-nb", "12.5");
        sale.increment("photo-nb");
        sale.increment("photo-nb");
        QVERIFY(sale.validateServiceSale());
        QCOMPARE(f.dialogs.lastText(),
                 QStringLiteral("Encaissement validé avec succès sans édition de facture."));
        // Transaction ids start at 1; with no customer chosen, the counter-customer name is
        // stored, with no customerId or invoice number.
        const Record first = *f.store->get("transactions", 1);
        QCOMPARE(
            QString::fromStdString(first.dump()),
            QStringLiteral(
                R"({"id":1,"type":"service","description":"Services Multiservice : 3x Photocopie N/B",)"
                R"("amount":37.5,"date":"2024-05-01T08:30:15.000Z","customerName":"Client comptoir",)"
                R"("category":"Multiservice","lines":[{"label":"Photocopie N/B","quantity":3,"unitPrice":12.5}]})"));
        QCOMPARE(formatMoney(first["amount"]), QStringLiteral("38 Ar"));

        // A chosen customer without the flag: id and label, no number, no document.
        customers.form = {"Rakoto", "Papeterie Centrale", "Lot II", ""};
        QVERIFY(customers.addCustomer());
        sale.addService(service(catalog, "Reliure"));
        QVERIFY(sale.validateServiceSale());
        const Transaction second = Transaction::fromJson(*f.store->get("transactions", 2));
        QCOMPARE(second.customerId, std::optional<qint64>(1));
        QCOMPARE(second.customerName, QStringLiteral("Papeterie Centrale - Rakoto"));
        // Without the invoice flag, no number is assigned and no save dialog is ever opened.
        QVERIFY(!second.invoiceNumber);
        QVERIFY(f.host.saveDialogs.isEmpty());
    }

    void invoiceNeedsACustomer() {
        test::ScreenFixture f;
        ServiceCatalog catalog(f.context);
        CustomerDirectory customers(f.context, {});
        ServiceSale sale(f.context, catalog, customers);
        sale.addService(service(catalog, "Reliure"));
        sale.setInvoiceFlag(true);
        // Asking for an invoice with no selected customer is refused before anything is recorded,
        // and the lines and the flag are kept for a retry.
        QVERIFY(!sale.validateServiceSale());
        QCOMPARE(f.dialogs.lastText(), QStringLiteral("Veuillez sélectionner un client dans la section "
                                                      "Facture actuelle avant d’éditer la facture."));
        QCOMPARE(f.store->count("transactions"), 0);
        QCOMPARE(sale.lines().size(), size_t(1));
        QVERIFY(sale.invoiceFlag());
    }

    void validationWithInvoice_data() {
        QTest::addColumn<QString>("outcome");
        QTest::newRow("saved") << "saved";
        QTest::newRow("cancelled") << "cancelled";
        QTest::newRow("dialog failed") << "failed";
    }
    void validationWithInvoice() {
        QFETCH(QString, outcome);
        test::ScreenFixture f;
        ServiceCatalog catalog(f.context);
        CustomerDirectory customers(f.context, {});
        ServiceSale sale(f.context, catalog, customers);
        customers.form = {"Rabe", "", "Analakely", "034"};
        customers.addCustomer();
        // Clears the messages from adding the customer so lastText reflects only the validation.
        f.dialogs.clear();
        sale.addService(service(catalog, "Reliure"));
        sale.setInvoiceFlag(true);
        // A real path in the fixture's files area lets the saved case check that the PDF exists.
        const QString chosen = f.files.filePath("MS-20240501-113015.pdf");
        // Scripts how the host's save dialog answers the single request made during validation.
        if (outcome == "saved")
            f.host.chooseSavePath(chosen);
        else if (outcome == "cancelled")
            f.host.cancelSave();
        else
            f.host.failSaveDialog("no portal");
        QVERIFY(sale.validateServiceSale());

        // The sale is recorded whatever became of the document; the number is in local time.
        const Transaction t = Transaction::fromJson(*f.store->get("transactions", 1));
        // The number is formed from local time and also serves as the default PDF file name.
        QCOMPARE(t.invoiceNumber.value_or(QString()), QStringLiteral("MS-20240501-113015"));
        QCOMPARE(f.host.saveDialogs.size(), 1);
        QCOMPARE(f.host.saveDialogs[0].defaultPath, QStringLiteral("MS-20240501-113015.pdf"));
        const QString done = QStringLiteral("Encaissement validé et facture PDF générée avec succès.");
        if (outcome == "saved") {
            QVERIFY(QFile(chosen).open(QIODevice::ReadOnly));
            // When saved, the chosen path follows the confirmation on a new line.
            QCOMPARE(f.dialogs.lastText(), done + "\n" + chosen);
        } else if (outcome == "cancelled") {
            // A cancelled dialog still reports success, with no path added.
            QCOMPARE(f.dialogs.lastText(), done);
        } else {
            // The download fallback wrote the file; its name closes the confirmation.
            QCOMPARE(f.host.downloads.size(), 1);
            // A failed dialog falls back to one download, whose file name is appended.
            QCOMPARE(f.dialogs.lastText(), done + "\nMS-20240501-113015.pdf");
        }
        // The invoice is emptied and unticked; the customer stays chosen.
        QVERIFY(sale.lines().empty());
        QVERIFY(!sale.invoiceFlag());
        QCOMPARE(customers.selectedCustomer()->name, QStringLiteral("Rabe"));
    }
};

QTEST_GUILESS_MAIN(TestServiceSale)
#include "tst_ServiceSale.moc"
