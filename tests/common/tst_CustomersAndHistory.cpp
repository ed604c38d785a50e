#include "support/ScreenFixture.h"

#include "core/Format.h"
#include "modules/common/CustomerDirectory.h"
#include "modules/common/SalesHistory.h"

#include <QTest>

using namespace korivano;

namespace {
const SalesHistoryTexts kTexts{"Historique des ventes multiservice",
                               "Trié par date, avec suppression groupée par case à cocher.",
                               "Rechercher par date, client, service ou montant...",
                               "Aucune vente multiservice enregistrée.",
                               "Veuillez cocher au moins une vente multiservice à supprimer.",
                               "Supprimer {count} vente(s) de l’historique multiservice ?",
                               "Historique multiservice supprimé avec succès."};

QStringList column(const SalesHistory& history, int col) {
    QStringList out;
    for (int r = 0; r < history.rowCount(); ++r)
        out << history.data(history.index(r, col)).toString();
    return out;
}
} // namespace

// The customer picker and panel, and the sales history shared by the sale screens.
class TestCustomersAndHistory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        qputenv("TZ", "Indian/Antananarivo");
        tzset();
    }

    void addingSelectsAndLabels() {
        test::ScreenFixture f(roles::cashier);
        CustomerDirectory customers(f.context, {"", "Nouveau client enregistré."});
        customers.form = {"Rakoto", "", "", ""};
        QVERIFY(!customers.addCustomer()); // the address is required
        QCOMPARE(f.store->count("customers"), 0);
        QVERIFY(f.dialogs.requests().isEmpty());

        customers.form = {" ", "   ", " ", ""}; // blanks count as filled
        QVERIFY(customers.addCustomer());
        customers.form = {"Rakoto", "Papeterie Centrale", "Lot II", "034 00"};
        QVERIFY(customers.addCustomer());
        QCOMPARE(f.dialogs.lastText(), QStringLiteral("Nouveau client enregistré."));
        QCOMPARE(customers.selectedId(), std::optional<qint64>(2));
        QVERIFY(customers.form.name.isEmpty());
        const Record stored = *f.store->get("customers", 1);
        QCOMPARE(textField(stored, "companyName"), QStringLiteral("   ")); // as typed
        QCOMPARE(customerLabel(Customer::fromJson(stored)), QStringLiteral(" "));
        QCOMPARE(customerLabel(customers.selectedCustomer()), QStringLiteral("Papeterie Centrale - Rakoto"));
    }

    void deletingTickedCustomers() {
        test::ScreenFixture f;
        CustomerDirectory customers(f.context, {});
        for (const char* name : {"Zo", "Bako", "Aina"}) {
            customers.form = {name, "", "Tana", ""};
            customers.addCustomer();
        }
        QCOMPARE(customers.customers().front().name, QStringLiteral("Aina"));
        f.dialogs.clear();
        customers.deleteCheckedCustomers();
        QCOMPARE(f.dialogs.lastText(), QStringLiteral("Veuillez cocher au moins un client à supprimer."));

        customers.select(2); // Bako
        customers.toggleTick(1);
        customers.toggleTick(3);
        f.dialogs.answer(false);
        customers.deleteCheckedCustomers();
        QCOMPARE(f.dialogs.requests().back().text, QStringLiteral("Supprimer 2 client(s) sélectionné(s) ?"));
        QCOMPARE(customers.tickedCount(), 2); // the ticks stay on cancel
        QCOMPARE(f.store->count("customers"), 3);

        f.dialogs.answer(true);
        customers.deleteCheckedCustomers();
        QCOMPARE(f.store->count("customers"), 1);
        QCOMPARE(customers.selectedId(), std::optional<qint64>(2)); // not among the deleted
        QCOMPARE(customers.tickedCount(), 0);
        QCOMPARE(f.dialogs.lastText(), QStringLiteral("Client(s) supprimé(s) avec succès."));

        customers.toggleTick(2);
        f.dialogs.answer(true);
        customers.deleteCheckedCustomers();
        QVERIFY(!customers.selectedId()); // back to the counter customer
    }

    void historyOrderAndSearch() {
        test::ScreenFixture f;
        const QDateTime t0(QDate(2025, 3, 4), QTime(20, 30), Qt::UTC); // 23:30 in Antananarivo
        f.addSale("service", 1500, t0, "Rakoto");
        f.addSale("service", 37.5, t0.addSecs(60));
        f.addSale("boutique", 999, t0.addSecs(120)); // another screen's sale
        f.addSale("service", 200, t0, "");           // same instant as the first: after it
        f.addSale("service", 800, t0.addSecs(3600)); // 00:30 the next local day
        SalesHistory history(f.context, "service", kTexts);
        QCOMPARE(column(history, SalesHistory::Amount),
                 (QStringList{"800 Ar", "38 Ar", "1.500 Ar", "200 Ar"}));
        QCOMPARE(column(history, SalesHistory::Date).first(), QStringLiteral("05/03/2025 00:30"));
        QCOMPARE(column(history, SalesHistory::Client).last(), QStringLiteral("Client comptoir"));

        const struct {
            const char* search;
            QStringList amounts;
        } cases[] = {{"1500", {"1.500 Ar"}},
                     {"1.500", {}},
                     {"37.5", {"38 Ar"}},
                     {" RAKOTO ", {"1.500 Ar"}},
                     {"04/03/2025", {"38 Ar", "1.500 Ar", "200 Ar"}},
                     {"", {"800 Ar", "38 Ar", "1.500 Ar", "200 Ar"}}};
        for (const auto& c : cases) {
            history.setSearch(c.search);
            QCOMPARE(column(history, SalesHistory::Amount), c.amounts);
        }
        history.setSearch("introuvable");
        QVERIFY(history.isEmpty());
    }

    void historyFollowsTheStoreAndDeletesTicked() {
        test::ScreenFixture f(roles::cashier); // every role may delete sales
        const QDateTime t0(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC);
        SalesHistory history(f.context, "service", kTexts);
        QVERIFY(history.isEmpty());
        const Json a = f.addSale("service", 100, t0);
        const Json b = f.addSale("service", 200, t0.addSecs(10));
        f.addSale("service", 300, t0.addSecs(20));
        QCOMPARE(history.rowCount(), 3); // new sales show at once

        history.deleteCheckedSales();
        QCOMPARE(f.dialogs.lastText(), kTexts.noneTicked);
        history.setData(history.index(2, SalesHistory::Tick), Qt::Checked, Qt::CheckStateRole); // the oldest
        history.toggleTick(b.get<qint64>());
        QCOMPARE(history.data(history.index(1, SalesHistory::Tick), Qt::CheckStateRole).toInt(),
                 int(Qt::Checked));
        f.dialogs.answer(false);
        history.deleteCheckedSales();
        QCOMPARE(f.dialogs.requests().back().text,
                 QStringLiteral("Supprimer 2 vente(s) de l’historique multiservice ?"));
        QCOMPARE(history.tickedCount(), 2);
        f.dialogs.answer(true);
        history.deleteCheckedSales();
        QCOMPARE(f.dialogs.lastText(), kTexts.deleted);
        QCOMPARE(column(history, SalesHistory::Amount), QStringList{"300 Ar"});
        QVERIFY(!f.store->get("transactions", a));

        // Sales arriving later take their place by instant, equal instants in key order.
        f.addSale("service", 7, t0.addSecs(20));
        f.addSale("service", 8, t0.addSecs(-50));
        QCOMPARE(column(history, SalesHistory::Amount), (QStringList{"300 Ar", "7 Ar", "8 Ar"}));
        f.store->remove("transactions", 5);
        QCOMPARE(column(history, SalesHistory::Amount), (QStringList{"300 Ar", "7 Ar"}));

        // A restore that brings back lower keys is read again in full.
        f.store->put(
            "transactions",
            Json{{"id", 1}, {"type", "service"}, {"amount", 5}, {"date", "2020-01-01T00:00:00.000Z"}});
        QCOMPARE(column(history, SalesHistory::Amount), (QStringList{"300 Ar", "7 Ar", "5 Ar"}));
    }
};

QTEST_MAIN(TestCustomersAndHistory)
#include "tst_CustomersAndHistory.moc"
