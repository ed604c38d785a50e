#include "support/ScreenFixture.h"
#include "support/StoreDamage.h"

#include "modules/common/logic/ScreenRead.h"

#include "core/Format.h"
#include "host/DiagnosticLog.h"
#include "modules/common/CustomerPanelWidget.h"
#include "modules/common/SalesHistoryDeletion.h"
#include "modules/common/SalesHistoryWidget.h"
#include "modules/common/logic/CustomerDirectory.h"
#include "modules/common/logic/SalesHistory.h"

#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QStackedWidget>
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
        diagnosticLog::setPath(m_logDir.filePath(QStringLiteral("korivano.log")));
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

    // "Clients déjà saisis": labels and addresses wrap rather than being cut,
    // nothing scrolls sideways, and up to six customers show whole with no
    // scrolling of the list's own (the wheel scrolls the page); past six the
    // list scrolls and still shows six whole.
    void customerListShowsCustomersWhole() {
        test::ScreenFixture f;
        const auto add = [&](const QString& name, const QString& company, const QString& address) {
            f.store->add("customers", Json{{"name", name.toStdString()},
                                           {"companyName", company.toStdString()},
                                           {"address", address.toStdString()}});
        };
        add("Rakoto", "", "Lot II");
        add("Rabe", "Papeterie Centrale de la Haute Ville",
            "Lot IVX 123 Bis, rue du Docteur Raseta, Andravoahangy Ambony, 101 Antananarivo, Madagascar");
        add("Vola", "", QString(90, QLatin1Char('x'))); // one word longer than a line
        CustomerDirectory customers(f.context, {});
        CustomerPanelWidget panel(customers);
        panel.resize(420, 900);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        auto* list = panel.findChild<QListView*>("customerList");
        const auto wholeRows = [list] {
            int whole = 0;
            for (int row = 0; row < list->model()->rowCount(); ++row)
                whole += list->viewport()->rect().contains(list->visualRect(list->model()->index(row, 0)));
            return whole;
        };
        QTRY_COMPARE(wholeRows(), 3);
        QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
        QVERIFY(!list->horizontalScrollBar()->isVisible());
        QCOMPARE(list->verticalScrollBar()->maximum(), 0);
        const int line = list->fontMetrics().lineSpacing();
        const int shortRow = list->visualRect(list->model()->index(1, 0)).height(); // "Rakoto"
        for (int row : {0, 2}) { // the long ones take three lines or more, not a cut
            const int height = list->visualRect(list->model()->index(row, 0)).height();
            QVERIFY(height > shortRow && height >= 3 * line);
        }

        for (int i = 0; i < 7; ++i)
            add(QStringLiteral("Client %1").arg(i), "", "Ambohijatovo");
        QTRY_COMPARE(wholeRows(), 6);
        QVERIFY(list->verticalScrollBar()->maximum() > 0);
        QCOMPARE(list->horizontalScrollBar()->maximum(), 0);

        panel.resize(300, 900); // narrower: the texts wrap anew and the rows grow
        QTRY_COMPARE(wholeRows(), 6);
        QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
    }

    // Beside the form on a wide panel, the list takes two customers to a line,
    // each line as tall as its taller customer; narrow, one to a line again.
    void customerListInTwoColumnsBesideTheForm() {
        test::ScreenFixture f;
        for (const char* address :
             {"Lot II", "Lot IVX 123 Bis, rue du Docteur Raseta, Andravoahangy Ambony", "Tana"})
            f.store->add("customers", Json{{"name", "Rabe"}, {"address", address}});
        CustomerDirectory customers(f.context, {});
        CustomerPanelWidget panel(customers, nullptr, CustomerPanelWidget::Arrangement::SideBySideWhenWide);
        panel.resize(1200, 700);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        auto* list = panel.findChild<QListView*>("customerList");
        const auto place = [list](int row) { return list->visualRect(list->model()->index(row, 0)); };
        QTRY_COMPARE(place(1).top(), place(0).top());
        QCOMPARE(place(0).height(), place(1).height());
        QVERIFY(place(1).left() > place(0).right() - 1);
        QCOMPARE(place(2).top(), place(0).bottom() + 1);
        QVERIFY(list->viewport()->rect().contains(place(1)));
        QCOMPARE(list->horizontalScrollBar()->maximum(), 0);

        panel.resize(600, 900);
        QTRY_VERIFY(place(1).top() > place(0).top());
        QCOMPARE(place(1).left(), place(0).left());
        QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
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

        deleteTickedSales(history);
        QCOMPARE(f.dialogs.lastText(), kTexts.noneTicked);
        history.setData(history.index(2, SalesHistory::Tick), Qt::Checked, Qt::CheckStateRole); // the oldest
        history.toggleTick(b.get<qint64>());
        QCOMPARE(history.data(history.index(1, SalesHistory::Tick), Qt::CheckStateRole).toInt(),
                 int(Qt::Checked));
        f.dialogs.answer(false);
        deleteTickedSales(history);
        QCOMPARE(f.dialogs.requests().back().text,
                 QStringLiteral("Supprimer 2 vente(s) de l’historique multiservice ?"));
        QCOMPARE(history.tickedCount(), 2);
        f.dialogs.answer(true);
        deleteTickedSales(history);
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

    // A long history is read by pages as the view asks for them; the pages join
    // without a gap or a repeat, even across sales of one instant, and a search
    // reaches the sales no page has read yet.
    void longHistoryReadByPages() {
        test::ScreenFixture f;
        const QDateTime t0(QDate(2024, 1, 1), QTime(8, 0), Qt::UTC);
        f.store->transaction([&] {
            for (int i = 0; i < 450; ++i) // three sales per instant
                f.addSale("service", i, t0.addSecs(60 * (i / 3)), i == 7 ? "Vola" : "Client comptoir");
            f.store->add("transactions", Json{{"type", "service"}, {"amount", 9001}}); // no date: last
        });
        SalesHistory history(f.context, "service", kTexts);
        QCOMPARE(history.rowCount(), 200);
        QVERIFY(history.canFetchMore({}));
        while (history.canFetchMore({}))
            history.fetchMore({});
        QStringList expected;
        for (int minute = 149; minute >= 0; --minute)
            for (int k = 0; k < 3; ++k)
                expected << formatMoney(minute * 3 + k);
        expected << formatMoney(9001);
        QCOMPARE(column(history, SalesHistory::Amount), expected);

        history.toggleTick(3);
        f.store->remove("transactions", 3); // deleted elsewhere: its tick goes
        QCOMPARE(history.tickedCount(), 0);
        QCOMPARE(history.rowCount(), 450); // the rows read stay on show

        f.addSale("service", 5000, t0.addDays(1));
        QCOMPARE(history.rowCount(), 451);
        QCOMPARE(history.data(history.index(0, SalesHistory::Amount)).toString(), formatMoney(5000));

        SalesHistory fresh(f.context, "service", kTexts);
        fresh.setSearch("vola");
        QCOMPARE(column(fresh, SalesHistory::Amount), QStringList{formatMoney(7)});
        QVERIFY(!fresh.canFetchMore({}));
        fresh.setSearch("");
        QCOMPARE(fresh.rowCount(), 451);
    }

    // Every sale is read on another thread once the search field takes the
    // focus: a search typed meanwhile filters the rows on show, and the result
    // then equals the one read on the spot, sales stored or deleted since included.
    void searchReadAheadMatchesTheReadOnTheSpot() {
        test::ScreenFixture f;
        const QDateTime t0(QDate(2024, 1, 1), QTime(8, 0), Qt::UTC);
        f.store->transaction([&] {
            for (int i = 0; i < 450; ++i)
                f.addSale("service", i, t0.addSecs(60 * i), i % 50 == 7 ? "Vola" : "Client comptoir");
        });
        SalesHistory history(f.context, "service", kTexts);
        QCOMPARE(history.rowCount(), 200);
        history.prepareSearch();
        history.setSearch("vola");
        for (int row = 0; row < history.rowCount(); ++row) // the first page only, or every sale
            QCOMPARE(history.data(history.index(row, SalesHistory::Client)).toString(),
                     QStringLiteral("Vola"));
        QTRY_VERIFY(!history.isPreparingSearch());
        QCOMPARE(history.rowCount(), 9);

        SalesHistory ahead(f.context, "service", kTexts);
        ahead.prepareSearch();
        QTRY_VERIFY(!ahead.isPreparingSearch());
        f.store->remove("transactions", 8); // amount 7, a "Vola" sale
        f.addSale("service", 4242, t0.addDays(2), "Vola");
        ahead.setSearch("vola");
        SalesHistory onTheSpot(f.context, "service", kTexts);
        onTheSpot.setSearch("vola");
        QCOMPARE(column(ahead, SalesHistory::Amount), column(onTheSpot, SalesHistory::Amount));
        QCOMPARE(column(ahead, SalesHistory::Amount).first(), formatMoney(4242));
        QVERIFY(!column(ahead, SalesHistory::Amount).contains(formatMoney(7)));
        ahead.setSearch("");
        QCOMPARE(ahead.rowCount(), 450);
    }

    // A damaged store shows the store's message in place of the lists, never a
    // part of them; the lists come back whole once the store reads again.
    void failedReadShowsTheMessageAndNoRow_data() {
        QTest::addColumn<int>("damage");
        QTest::newRow("corrupted record") << int(test::Damage::CorruptRecord);
        QTest::newRow("dropped table") << int(test::Damage::DroppedTable);
    }
    void failedReadShowsTheMessageAndNoRow() {
        QFETCH(int, damage);
        test::ScreenFixture f;
        const QDateTime t0(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC);
        for (int i = 1; i <= 4; ++i)
            f.addSale("service", 100 * i, t0.addSecs(60 * i));
        for (const char* name : {"Rabe", "Rakoto", "Vola"})
            f.store->add("customers", Json{{"name", name}, {"address", "Lot II"}});
        // The third of four sales and the second of three customers, then the
        // screen opens: the records before them read well, and are not shown.
        test::damageTable(*f.store, "transactions", 3, test::Damage(damage));
        test::damageTable(*f.store, "customers", 2, test::Damage(damage));
        CustomerDirectory customers(f.context, {});
        SalesHistory history(f.context, "service", kTexts);
        CustomerPanelWidget panel(customers);
        SalesHistoryWidget historyWidget(history);
        QVERIFY(history.readFailed());
        QCOMPARE(history.rowCount(), 0);
        QVERIFY(customers.readFailed());
        QVERIFY(customers.customers().empty());
        const auto note = [](QWidget& w, const char* name) {
            auto* label = w.findChild<QLabel*>(name);
            return label && qobject_cast<QStackedWidget*>(label->parentWidget())->currentWidget() == label
                       ? label->text()
                       : QString();
        };
        QCOMPARE(note(historyWidget, "historyEmpty"), kStoreReadFailed);
        QCOMPARE(note(panel, "emptyText"), kStoreReadFailed);
        QVERIFY(f.dialogs.requests().isEmpty()); // said in place, not in a dialog per recompute
        QVERIFY(
            test::logLinesWith(diagnosticLog::path(), QStringLiteral("Lecture de l’historique impossible")));
        QVERIFY(test::logLinesWith(diagnosticLog::path(), QStringLiteral("Lecture des clients impossible")));

        if (test::Damage(damage) == test::Damage::CorruptRecord) {
            test::overwriteFirstCharacter(*f.store, "transactions", 3, '{');
            test::overwriteFirstCharacter(*f.store, "customers", 2, '{');
            Q_EMIT f.store->changed({QStringLiteral("transactions"), QStringLiteral("customers")});
            QVERIFY(!history.readFailed() && !customers.readFailed());
            QCOMPARE(column(history, SalesHistory::Amount),
                     (QStringList{"400 Ar", "300 Ar", "200 Ar", "100 Ar"}));
            QCOMPARE(customers.customers().size(), size_t(3));
            QCOMPARE(note(historyWidget, "historyEmpty"), QString()); // the table is shown again
            history.setSearch("introuvable");
            QCOMPARE(note(historyWidget, "historyEmpty"), kTexts.empty);
            history.setSearch("");

            // A failure under a list on show empties it, ticks and selection with it.
            customers.select(3);
            customers.toggleTick(1);
            history.toggleTick(4);
            test::damageTable(*f.store, "transactions", 4, test::Damage::DroppedTable);
            test::damageTable(*f.store, "customers", 1, test::Damage::DroppedTable);
            QCOMPARE(history.rowCount(), 0);
            QCOMPARE(history.tickedCount(), 0); // no tick left on a row out of sight
            QVERIFY(customers.customers().empty());
            QVERIFY(!customers.selectedId() && customers.tickedCount() == 0);
            QCOMPARE(note(historyWidget, "historyEmpty"), kStoreReadFailed);
        }
    }

private:
    QTemporaryDir m_logDir;
};

QTEST_MAIN(TestCustomersAndHistory)
#include "tst_CustomersAndHistory.moc"
