/*
 * Qt Test suite for the accounting module: receipt and expense totals, the two journals, the
 * expense form, the grouped invoice and the whole screen. Each test builds its own ScreenFixture,
 * seeds records through the sale, expense and addCustomer helpers, then checks either the logic
 * objects directly or an AccountingScreen shown in a window. The fixture's fake dialogs and host
 * record each message and answer each question or save prompt, so tests set answers before acting
 * and read the texts afterwards. initTestCase must run first: the expected dates assume its UTC+3
 * time zone.
 */
#include "documents/PdfProbe.h"
#include "support/ScreenDriving.h"
#include "support/ScreenFixture.h"

#include "core/Format.h"
#include "host/DiagnosticLog.h"
#include "modules/accounting/AccountingScreen.h"
#include "modules/accounting/JournalDelegate.h"
#include "modules/accounting/logic/AccountingTotals.h"
#include "modules/accounting/logic/ExpenseForm.h"
#include "modules/accounting/logic/ExpenseJournal.h"
#include "modules/accounting/logic/GroupedInvoice.h"
#include "modules/accounting/logic/JournalRows.h"
#include "modules/accounting/logic/ReceiptJournal.h"
#include "modules/common/logic/SearchText.h"
#include "store/Sqlite.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <ctime>

using namespace korivano;
using namespace korivano::test;

namespace {

// Finds a label by object name and returns "<hidden>" when there is none, so a missing label fails
// the comparison with a readable value instead of dereferencing null.
QString text(QWidget& screen, const char* name) {
    QLabel* label = child<QLabel>(screen, QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<hidden>");
}

// Builds a transaction with description "Vente <type>" and category "x". The amount key is left
// out when amount is null, and any other Json, text included, is stored as given, so tests can
// write odd amounts. customerId is set only when passed. The returned Json is used by the tests as
// the new record's key.
Json sale(ScreenFixture& f, const char* type, Json amount, const char* date,
          std::optional<qint64> customerId = std::nullopt, const char* customerName = "Client comptoir",
          Json lines = Json::array()) {
    Json r{{"type", type},    {"description", std::string("Vente ") + type},
           {"date", date},    {"customerName", customerName},
           {"category", "x"}, {"lines", std::move(lines)}};
    if (!amount.is_null())
        r["amount"] = std::move(amount);
    if (customerId)
        r["customerId"] = *customerId;
    return f.store->add("transactions", std::move(r));
}

// The default date is 00:00 UTC, which the test time zone shows as 03:00 the same day.
Json expense(ScreenFixture& f, const char* category, double amount,
             const char* date = "2024-05-01T00:00:00.000Z") {
    return f.store->add("expenses", Json{{"category", category},
                                         {"description", std::string("Frais ") + category},
                                         {"amount", amount},
                                         {"date", date}});
}

// Returns the new customer's key; the company name defaults to empty.
qint64 addCustomer(ScreenFixture& f, const char* name, const char* company = "") {
    return f.store->add("customers", Json{{"name", name}, {"companyName", company}, {"address", "Tana"}})
        .get<qint64>();
}

// Flattens each row to "title=money" in row order, so one QCOMPARE checks order, titles and
// rounding together; {Transport, 12000} gives "Transport=12.000 Ar".
QStringList breakdown(const std::vector<TitledAmount>& rows) {
    QStringList out;
    for (const TitledAmount& r : rows)
        out << r.title + QLatin1Char('=') + formatMoney(r.amount);
    return out;
}

// The screen in a shown window, as the main window holds it.
using Shown = ShownScreen<AccountingScreen, 1280, 2600, Placement::Filled>;

// Makes every insert into a table fail on this connection, as a full disk would.
void failWrites(ScreenFixture& f, const char* table) {
    // The trigger is TEMP, so it lives only on this connection and is dropped later by its fixed
    // name "refuse"; RAISE(ABORT) makes each insert on that table fail with the given message.
    f.store->db().exec(std::string("CREATE TEMP TRIGGER refuse BEFORE INSERT ON main.\"") + table +
                       "\" BEGIN SELECT RAISE(ABORT, 'disk full'); END");
}

} // namespace

// Each private slot is one test; m_dir is shared by all of them for the log and the written PDFs.
class TestAccounting : public QObject {
    Q_OBJECT

private:
    // Removed with the test object, along with every PDF the tests save into it.
    QTemporaryDir m_dir;

private Q_SLOTS:
    // TZ is set and tzset called so the C library reloads the zone; every expectation such as
    // 08:00Z showing as 11:00 depends on this.
    void initTestCase() {
        qputenv("TZ", "Indian/Antananarivo"); // UTC+3, as at the shop
        tzset();
        diagnosticLog::setPath(m_dir.filePath(QStringLiteral("korivano.log")));
    }

    // With no records every total reads "0 Ar" and each list shows its empty placeholder; the add
    // button is off because the fresh form is incomplete.
    void emptyScreen() {
        ScreenFixture f(roles::cashier);
        Shown s(f.context);
        AccountingScreen& screen = *s.screen;
        QCOMPARE(text(screen, "totalReceipts"), QStringLiteral("0 Ar"));
        QCOMPARE(text(screen, "totalExpenses"), QStringLiteral("0 Ar"));
        QCOMPARE(text(screen, "profit"), QStringLiteral("0 Ar"));
        QCOMPARE(text(screen, "receiptsByModuleEmpty"), QStringLiteral("Aucune recette enregistrée."));
        QCOMPARE(text(screen, "expensesByCategoryEmpty"), QStringLiteral("Aucune dépense enregistrée."));
        QCOMPARE(text(screen, "groupedInvoiceEmpty"),
                 QStringLiteral("Aucune opération disponible pour ce client."));
        QCOMPARE(text(screen, "receiptListEmpty"), QStringLiteral("Aucune recette."));
        QCOMPARE(text(screen, "expenseListEmpty"), QStringLiteral("Aucune dépense."));
        QCOMPARE(child<QComboBox>(screen, "invoiceCustomer")->currentText(),
                 QStringLiteral("Tous les clients / client comptoir"));
        QCOMPARE(child<QComboBox>(screen, "expenseCategory")->currentText(), QStringLiteral("Loyer"));
        QVERIFY(!child<QPushButton>(screen, "addExpense")->isEnabled());
    }

    // Totals and breakdowns over odd records: unknown types, missing and text amounts.
    void totalsAndBreakdowns() {
        // Receipts sum to 4000+1500+2000+2500+300+200 = 10500: the null, "abc" and "12abc" amounts
        // count as zero and " 200 " counts 200. The two videoclub sales merge into one 4000 row.
        // Expenses sum to 12000+500+0.4 = 12500.4, and the Transport row shows as "12.000 Ar"
        // after rounding.
        ScreenFixture f;
        sale(f, "boutique", 4000, "2024-05-01T08:00:00.000Z");
        sale(f, "videoclub", 1500, "2024-05-01T08:01:00.000Z"); // a rental
        sale(f, "service", 2000, "2024-05-01T08:02:00.000Z");
        sale(f, "videoclub", 2500, "2024-05-01T08:03:00.000Z");  // a sale: same row as the rental
        sale(f, "photo", 300, "2024-05-01T08:04:00.000Z");       // a type of no module
        sale(f, "service", nullptr, "2024-05-01T08:05:00.000Z"); // no amount
        sale(f, "service", "abc", "2024-05-01T08:06:00.000Z");
        sale(f, "service", "12abc", "2024-05-01T08:07:00.000Z"); // SQLite alone would count 12
        sale(f, "cyber", " 200 ", "2024-05-01T08:08:00.000Z");   // a number stored as text
        expense(f, "Transport", 12000);
        expense(f, "Loyer", 500);
        expense(f, "Transport", 0.4);

        const ReceiptTotals receipts = computeReceiptTotals(*f.store);
        QCOMPARE(receipts.total, 10500.0);
        QCOMPARE(breakdown(receipts.byModule),
                 (QStringList{"FOURNITURES DE BUREAU=4.000 Ar", "LOCATION / VENTE FILMS & MÉDIAS=4.000 Ar",
                              "Multiservice=2.000 Ar", "photo=300 Ar", "CYBER=200 Ar"}));
        const ExpenseTotals expenses = computeExpenseTotals(*f.store);
        QCOMPARE(expenses.total, 12500.4);
        QCOMPARE(breakdown(expenses.byCategory), (QStringList{"Transport=12.000 Ar", "Loyer=500 Ar"}));

        Shown s(f.context);
        AccountingScreen& screen = *s.screen;
        QCOMPARE(text(screen, "totalReceipts"), QStringLiteral("10.500 Ar"));
        QCOMPARE(text(screen, "totalExpenses"), QStringLiteral("12.500 Ar"));
        // The label shows the rounded -2.000 Ar while the next line checks the exact -2000.4.
        QCOMPARE(text(screen, "profit"), QStringLiteral("-2.000 Ar"));
        QCOMPARE(screen.totals().profit(), 10500 - 12500.4);
        // The unknown type shows as itself in the grouped invoice table.
        GroupedInvoice& table = screen.groupedInvoice();
        // Rows run newest first, so the 08:04 photo sale comes after the 08:08, 08:07, 08:06 and
        // 08:05 sales, at row 4.
        QCOMPARE(table.index(4, GroupedInvoice::Module).data().toString(), QStringLiteral("photo"));
        QCOMPARE(table.index(4, GroupedInvoice::Client).data().toString(), QStringLiteral("Client comptoir"));
    }

    // Newest first, equal dates in key order; dates in local time; the line formats.
    void journalOrderAndLines() {
        // Transaction keys are 1 for service, 2 for cyber, 3 for boutique. Cyber (2 May) leads;
        // service and boutique share an instant and follow in key order. 08:00Z shows as 11:00
        // local, and the empty customer name shows as "Client comptoir".
        ScreenFixture f;
        const qint64 rakoto = addCustomer(f, "Rakoto");
        sale(f, "service", 1000, "2024-05-01T08:00:00.000Z");
        sale(f, "cyber", 2000, "2024-05-02T08:00:00.000Z", std::nullopt, "");
        sale(f, "boutique", 3000, "2024-05-01T08:00:00.000Z", rakoto, "Rakoto");
        expense(f, "Loyer", 50000, "2024-05-10T00:00:00.000Z");
        expense(f, "Internet", 30000, "2024-05-12T00:00:00.000Z");
        expense(f, "Autre", 100, "2024-05-10T00:00:00.000Z");

        ReceiptJournal receipts(*f.store);
        QCOMPARE(receipts.rowCount(), 3);
        QCOMPARE(receipts.index(0).data().toString(), QStringLiteral("Vente cyber"));
        QCOMPARE(receipts.index(0).data(journalRoles::Subtitle).toString(),
                 QStringLiteral("02/05/2024 11:00 · CYBER · Client comptoir"));
        QCOMPARE(receipts.index(1).data(journalRoles::Subtitle).toString(),
                 QStringLiteral("01/05/2024 11:00 · Multiservice · Client comptoir"));
        QCOMPARE(receipts.index(2).data(journalRoles::Subtitle).toString(),
                 QStringLiteral("01/05/2024 11:00 · FOURNITURES DE BUREAU · Rakoto"));
        QCOMPARE(receipts.index(2).data(journalRoles::Amount).toString(), QStringLiteral("3.000 Ar"));

        // Loyer (key 1) and Autre (key 3) share 10 May, so key order puts Loyer first, after the
        // newer Internet expense.
        ExpenseJournal expenses(f.context);
        QStringList lines;
        for (int i = 0; i < expenses.rowCount(); ++i)
            lines << expenses.index(i).data(journalRoles::Subtitle).toString();
        // Stored at 00:00 UTC, shown at 03:00 in Antananarivo.
        QCOMPARE(lines, (QStringList{"12/05/2024 03:00 · Internet", "10/05/2024 03:00 · Loyer",
                                     "10/05/2024 03:00 · Autre"}));
    }

    // A sale, a deletion and a restore made elsewhere show at once, the known rows kept.
    void followsTheStoreLive() {
        // Five 1000 sales are on show before the screen opens; the later changes must update it
        // through the store's notifications alone.
        ScreenFixture f;
        for (int i = 0; i < 5; ++i)
            sale(f, "service", 1000, "2024-05-01T08:00:00.000Z");
        Shown s(f.context);
        AccountingScreen& screen = *s.screen;
        QTableView* table = child<QTableView>(screen, "groupedInvoiceTable");
        QListView* list = child<QListView>(screen, "receiptList");
        QSignalSpy resets(&screen.receipts(), &QAbstractItemModel::modelReset);

        const Json newest = sale(f, "cyber", 700, "2024-05-03T08:00:00.000Z");
        QCOMPARE(resets.count(), 0); // taken in without reading the others again
        QCOMPARE(text(screen, "totalReceipts"), QStringLiteral("5.700 Ar"));
        // The new 700 sale is newest, so it heads both the list and the table; the total goes from
        // 5000 to 5700.
        QCOMPARE(list->model()->rowCount(), 6);
        QCOMPARE(table->model()->index(0, GroupedInvoice::Amount).data().toString(),
                 QStringLiteral("700 Ar"));
        QCOMPARE(list->model()->index(0, 0).data().toString(), QStringLiteral("Vente cyber"));

        // Removes the 700 sale and key 1 in one call, leaving 4000 over four rows.
        f.store->removeMany("transactions", {newest, Json(1)});
        QCOMPARE(text(screen, "totalReceipts"), QStringLiteral("4.000 Ar"));
        QCOMPARE(table->model()->rowCount(), 4);

        // A restore puts other records under the same keys.
        f.store->transaction([&] {
            f.store->clear("transactions");
            f.store->add("transactions", Json{{"id", 2},
                                              {"type", "boutique"},
                                              {"amount", 9000},
                                              {"date", "2024-04-01T08:00:00.000Z"},
                                              {"description", "Restaurée"}});
            f.store->add("transactions", Json{{"id", 1},
                                              {"type", "boutique"},
                                              {"amount", 1},
                                              {"date", "2024-04-01T08:00:00.000Z"},
                                              {"description", "Première"}});
        });
        // Keys 1 and 2 existed before with other content, so the list must take the restored
        // records rather than keep its rows by key. Both share a date, so key 1 ("Première") comes
        // first, and the total is 9000+1 = 9001 under one module.
        QCOMPARE(list->model()->rowCount(), 2);
        QCOMPARE(list->model()->index(0, 0).data().toString(), QStringLiteral("Première"));
        QCOMPARE(text(screen, "totalReceipts"), QStringLiteral("9.001 Ar"));
        QCOMPARE(screen.totals().receipts().byModule.size(), size_t(1));
    }

    // Years of sales open on their newest page; the views read a page more at
    // their end, in the table's order, and new sales find their place.
    void journalReadsByPages() {
        // All 450 sales go in one transaction. Sale i is dated 08:00Z plus 20*(i/3) seconds, so
        // three sales share each instant: i = 0..2 at 08:00:00, i = 3..5 at 08:00:20, and i = 449
        // at 08:49:40. Shared instants test the key-order tie rule across page boundaries.
        ScreenFixture f;
        f.store->transaction([&] {
            for (int i = 0; i < 450; ++i) // several sales a minute, some at the same instant
                sale(f, i % 2 ? "service" : "cyber", 100 + i,
                     qPrintable(QDateTime(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC)
                                    .addSecs(20 * (i / 3))
                                    .toString(Qt::ISODateWithMs)));
        });
        // Reads keys straight from SQLite in date-descending, then key, order, the order the
        // journal's rows are compared with.
        const auto expected = [&] {
            QList<qint64> ids;
            SqliteStatement st = f.store->db().prepare("SELECT id FROM transactions ORDER BY date DESC, id");
            while (st.step())
                ids << st.columnInt(0);
            return ids;
        };
        ReceiptJournal journal(*f.store);
        // The table is built over the journal, so both show the same rows and a read through
        // either serves both.
        GroupedInvoice table(f.context, journal);
        const auto shown = [&] {
            QList<qint64> ids;
            for (const ReceiptRow& r : journal.rows())
                ids << r.id;
            return ids;
        };
        // The first page holds 200 rows, and more remain to fetch.
        QCOMPARE(journal.rowCount(), 200);
        QVERIFY(journal.canFetchMore({}));
        QCOMPARE(shown(), expected().mid(0, 200));

        // Newest: on top, without reading the rest again. Older than the page: left for its page.
        QSignalSpy resets(&journal, &QAbstractItemModel::modelReset);
        // The June sale is newer than every loaded row, so it is inserted on top. The January sale
        // is older than the loaded page, so it waits for its page: the count grows only to 201.
        const qint64 newest = sale(f, "boutique", 5, "2024-06-01T08:00:00.000Z").get<qint64>();
        const qint64 oldest = sale(f, "boutique", 6, "2024-01-01T08:00:00.000Z").get<qint64>();
        QCOMPARE(resets.count(), 0);
        QCOMPARE(journal.rowCount(), 201);
        QCOMPARE(table.rowCount(), 201);
        QCOMPARE(journal.rows().front().id, newest);
        QCOMPARE(shown(), expected().mid(0, 201));

        table.fetchMore({}); // the table's scrolling reads for both views
        // One more page of 200 gives 401; the second fetch reads the last 51 of the 452 sales, so
        // nothing remains and the January sale is last.
        QCOMPARE(journal.rowCount(), 401);
        QCOMPARE(table.rowCount(), 401);
        journal.fetchMore({});
        QVERIFY(!journal.canFetchMore({}));
        QCOMPARE(shown(), expected());
        QCOMPARE(journal.rows().back().id, oldest);

        // A deletion reads again as many rows as were on show.
        f.store->remove("transactions", newest);
        // After the deletion the 451 remaining rows match SQLite's order exactly.
        QCOMPARE(shown(), expected());
    }

    // The running sums follow sales, deletions and odd amounts as a whole reading would.
    void runningTotalsMatchAWholeReading() {
        // AccountingTotals is built on an empty store and kept up by store changes alone; check
        // compares it with a fresh whole reading after each step.
        ScreenFixture f;
        AccountingTotals totals(*f.store);
        const auto check = [&] {
            const ReceiptTotals whole = computeReceiptTotals(*f.store);
            QCOMPARE(totals.receipts().total, whole.total);
            QCOMPARE(breakdown(totals.receipts().byModule), breakdown(whole.byModule));
        };
        sale(f, "service", 1000, "2024-05-01T08:00:00.000Z");
        check();
        const Json second = sale(f, "photo", "12abc", "2024-05-01T08:01:00.000Z");
        sale(f, "cyber", " 300 ", "2024-05-01T08:02:00.000Z");
        sale(f, "videoclub", 2500.5, "2024-05-01T08:03:00.000Z");
        check();
        // Worked sum: 1000 + 0 for "12abc" + 300 for " 300 " + 2500.5 = 3800.5.
        QCOMPARE(totals.receipts().total, 3800.5);
        f.store->remove("transactions", second);
        check();
        // Clearing and re-adding inside one transaction must leave only the cyber 7 sale in the
        // running sums.
        f.store->transaction([&] {
            f.store->clear("transactions");
            f.store->add("transactions", Json{{"id", 1}, {"type", "cyber"}, {"amount", 7}});
        });
        check();
        QCOMPARE(breakdown(totals.receipts().byModule), QStringList{"CYBER=7 Ar"});
    }

    // "refused" is amountRefused alone. An empty amount is incomplete but not refused, while zero,
    // a fraction and a negative are refused. A missing description or date makes the form
    // incomplete with an acceptable amount.
    void expenseFormRules_data() {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<bool>("refused"); // the amount field shows it
        const QDate day(2024, 5, 10);
        QTest::newRow("no description") << QString() << "5000" << day << false;
        QTest::newRow("no amount") << "Loyer de mai" << QString() << day << false;
        QTest::newRow("zero") << "Loyer de mai"
                              << "0" << day << true;
        QTest::newRow("fraction") << "Loyer de mai"
                                  << "12.5" << day << true;
        QTest::newRow("negative") << "Loyer de mai"
                                  << "-5" << day << true;
        QTest::newRow("no date") << "Loyer de mai"
                                 << "5000" << QDate() << false;
    }

    // Every row leaves the form incomplete: addExpense returns false without a dialog, nothing is
    // stored, and the typed fields stay as they were.
    void expenseFormRules() {
        QFETCH(QString, description);
        QFETCH(QString, amount);
        QFETCH(QDate, date);
        QFETCH(bool, refused);
        ScreenFixture f;
        ExpenseForm form(f.context);
        form.description = description;
        form.amount = amount;
        form.date = date;
        QCOMPARE(form.amountRefused(), refused);
        QVERIFY(!form.isComplete());
        QVERIFY(!form.addExpense());
        QVERIFY(f.dialogs.requests().isEmpty()); // blocked in place, without a message
        QCOMPARE(f.store->count("expenses"), 0);
        QCOMPARE(form.description, description); // the form as typed
    }

    void addingAnExpenseAtUtcPlus3() {
        // 22:30 UTC is 01:30 on 11 May in the test zone, yet the form's default date is 10 May.
        ScreenFixture f;
        // 01:30 in Antananarivo on 11 May is still 10 May in UTC: the fresh form says so.
        f.clock.set(QDateTime(QDate(2024, 5, 10), QTime(22, 30), Qt::UTC));
        ExpenseForm form(f.context);
        QCOMPARE(form.date, QDate(2024, 5, 10));
        QCOMPARE(form.category, QStringLiteral("Loyer"));
        form.category = QStringLiteral("Électricité");
        // The description is kept verbatim; only emptiness blocks the form.
        form.description = QStringLiteral("  "); // blanks count as typed
        form.amount = QStringLiteral("45000");
        form.date = QDate(2024, 5, 9);
        QVERIFY(form.addExpense());
        QCOMPARE(f.dialogs.texts(), QStringList{"Dépense ajoutée avec succès."});
        const std::vector<Record> stored = f.store->all("expenses");
        QCOMPARE(stored.size(), size_t(1));
        // The chosen day is stored as 00:00 UTC in ISO form with milliseconds, and the record's
        // key comes first in the dump.
        QCOMPARE(QString::fromStdString(stored[0].dump()),
                 QStringLiteral(R"({"id":1,"category":"Électricité","description":"  ","amount":45000,)"
                                R"("date":"2024-05-09T00:00:00.000Z"})"));
        // The form starts again.
        QCOMPARE(form.category, QStringLiteral("Loyer"));
        QVERIFY(form.description.isEmpty() && form.amount.isEmpty());
        // After success the form resets to its defaults, including the clock's date.
        QCOMPARE(form.date, QDate(2024, 5, 10));
    }

    // With inserts failing, addExpense returns false, shows kStoreWriteFailed and keeps the typed
    // values for another try.
    void failedWritesChangeNothing() {
        ScreenFixture f;
        ExpenseForm form(f.context);
        form.description = QStringLiteral("Loyer");
        form.amount = QStringLiteral("5000");
        failWrites(f, "expenses");
        QVERIFY(!form.addExpense());
        QCOMPARE(f.dialogs.texts(), QStringList{kStoreWriteFailed});
        QCOMPARE(form.description, QStringLiteral("Loyer"));
        QCOMPARE(form.amount, QStringLiteral("5000"));

        // The insert trigger is dropped so an expense with key 1 can be written, then a delete
        // trigger makes deletion fail the same way.
        f.store->db().exec("DROP TRIGGER temp.refuse");
        expense(f, "Autre", 10);
        f.store->db().exec(
            "CREATE TEMP TRIGGER keep BEFORE DELETE ON main.expenses BEGIN SELECT RAISE(ABORT, 'io'); END");
        ExpenseJournal journal(f.context);
        f.dialogs.clear();
        // Confirming the deletion makes the failure come from the store, not from the question;
        // the row stays listed.
        f.dialogs.answer(true);
        QVERIFY(!journal.deleteExpense(1));
        QCOMPARE(f.dialogs.lastText(), kStoreWriteFailed);
        QCOMPARE(journal.rowCount(), 1);
    }

    void deletingAnExpense() {
        ScreenFixture f;
        expense(f, "Loyer", 500);
        const qint64 id = expense(f, "Internet", 300).get<qint64>();
        ExpenseJournal journal(f.context);
        // Answering no cancels the deletion: only the question shows and both rows remain.
        f.dialogs.answer(false);
        QVERIFY(!journal.deleteExpense(id));
        QCOMPARE(f.dialogs.texts(), QStringList{"Supprimer cette dépense ?"});
        QCOMPARE(journal.rowCount(), 2);
        f.dialogs.clear();
        f.dialogs.answer(true);
        // Confirmed, the question and then the success message show, and one row remains in both
        // the journal and the store.
        QVERIFY(journal.deleteExpense(id));
        QCOMPARE(f.dialogs.texts(),
                 (QStringList{"Supprimer cette dépense ?", "Dépense supprimée avec succès."}));
        QCOMPARE(journal.rowCount(), 1);
        QCOMPARE(f.store->count("expenses"), 1);
    }

    void groupedInvoiceCustomerRule_data() {
        // The billing rule: a single customer, alone or mixed with counter sales, is billed under
        // their label. Two different customers, only counter sales, or a customer deleted since
        // the sale are billed as "Client comptoir".
        QTest::addColumn<QList<int>>("ticked"); // positions in the table, newest first
        QTest::addColumn<QString>("billed");
        // Table: 0 Rabe's sale, 1 a counter sale, 2 Rakoto's sale, 3 Rakoto's sale, 4 a deleted customer's
        // sale.
        QTest::newRow("two customers") << QList<int>{0, 2} << "Client comptoir";
        QTest::newRow("one customer twice") << QList<int>{2, 3} << "SARL Vola - Rakoto";
        QTest::newRow("one customer and the counter") << QList<int>{1, 3} << "SARL Vola - Rakoto";
        QTest::newRow("counter only") << QList<int>{1} << "Client comptoir";
        QTest::newRow("customer deleted since") << QList<int>{4} << "Client comptoir";
    }

    void groupedInvoiceCustomerRule() {
        QFETCH(QList<int>, ticked);
        QFETCH(QString, billed);
        ScreenFixture f;
        const qint64 rakoto = addCustomer(f, "Rakoto", "SARL Vola");
        const qint64 rabe = addCustomer(f, "Rabe");
        // The third customer is removed at once, so the 08:00 sale refers to a key with no
        // customer.
        const qint64 gone = addCustomer(f, "Parti");
        f.store->remove("customers", gone);
        sale(f, "service", 100, "2024-05-01T08:00:00.000Z", gone, "Parti");
        sale(f, "service", 200, "2024-05-01T09:00:00.000Z", rakoto, "SARL Vola - Rakoto");
        sale(f, "boutique", 300, "2024-05-01T10:00:00.000Z", rakoto, "SARL Vola - Rakoto");
        sale(f, "cyber", 400, "2024-05-01T11:00:00.000Z");
        sale(f, "service", 500, "2024-05-01T12:00:00.000Z", rabe, "Rabe");
        ReceiptJournal journal(*f.store);
        GroupedInvoice invoice(f.context, journal);
        for (int row : ticked)
            invoice.toggleTick(invoice.idAt(row));
        // Each data row writes its own file, named by its tag; chooseSavePath makes the fake save
        // dialog answer with it.
        const QString path = m_dir.filePath(QStringLiteral("FG-%1.pdf").arg(QTest::currentDataTag()));
        f.host.chooseSavePath(path);
        QVERIFY(invoice.generateGroupedInvoice());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const PdfProbe probe(file.readAll());
        // The first page's text must contain the billed name; on failure QVERIFY2 prints that
        // text.
        QVERIFY2(probe.text(0).contains(billed), qPrintable(probe.text(0)));
    }

    void groupedInvoiceLinesAndMessages() {
        ScreenFixture f;
        const qint64 rakoto = addCustomer(f, "Rakoto");
        // A rental of two media for three days: one line per medium.
        sale(f, "videoclub", 4500, "2024-05-01T08:00:00.000Z", rakoto, "Rakoto",
             Json::array({Json{{"label", "Titanic (Français)"}, {"quantity", 3}, {"unitPrice", 1000}},
                          Json{{"label", "Coco (Malagasy)"}, {"quantity", 3}, {"unitPrice", 500}}}));
        sale(f, "cyber", 250, "2024-05-01T09:00:00.000Z"); // written without lines
        sale(f, "service", 900, "2024-05-01T10:00:00.000Z", rakoto, "Rakoto");
        ReceiptJournal journal(*f.store);
        GroupedInvoice invoice(f.context, journal);
        // Newest first: the 10:00 service sale is row 0, the 09:00 cyber sale row 1, and the 08:00
        // rental row 2.
        QCOMPARE(invoice.rowCount(), 3);

        // With nothing ticked the invoice is refused with a message.
        QVERIFY(!invoice.generateGroupedInvoice());
        QCOMPARE(f.dialogs.lastText(),
                 QStringLiteral("Veuillez cocher au moins une recette pour générer une facture groupée."));

        invoice.toggleTick(invoice.idAt(1)); // the cyber receipt
        invoice.toggleTick(invoice.idAt(2)); // the rental
        std::vector<Transaction> ticked;
        for (int row : {1, 2})
            ticked.push_back(Transaction::fromJson(*f.store->get("transactions", invoice.idAt(row))));
        // A sale stored without lines gives one line of quantity 1 at its amount, labelled "module
        // - description". A sale with lines gives one invoice line per stored line, labelled
        // "module - label", with that line's quantity and unit price.
        const std::vector<LineItem> lines = groupedInvoiceLines(ticked);
        QCOMPARE(lines.size(), size_t(3));
        QCOMPARE(lines[0].label, QStringLiteral("CYBER - Vente cyber"));
        QCOMPARE(lines[0].quantity, 1.0);
        QCOMPARE(lines[0].unitPrice, 250.0);
        QCOMPARE(lines[1].label, QStringLiteral("LOCATION / VENTE FILMS & MÉDIAS - Titanic (Français)"));
        QCOMPARE(lines[1].quantity, 3.0);
        QCOMPARE(lines[1].unitPrice, 1000.0);
        QCOMPARE(lines[2].label, QStringLiteral("LOCATION / VENTE FILMS & MÉDIAS - Coco (Malagasy)"));

        // Cancelled save: the ticks go, the message comes without a location, nothing is written.
        const int transactions = static_cast<int>(f.store->count("transactions"));
        f.dialogs.clear();
        f.host.cancelSave();
        QVERIFY(invoice.generateGroupedInvoice());
        QCOMPARE(f.host.saveDialogs.back().defaultPath, QStringLiteral("FG-20240501-113015.pdf"));
        QCOMPARE(f.dialogs.texts().back(), QStringLiteral("Facture groupée générée pour 2 opération(s)."));
        QCOMPARE(invoice.tickedCount(), 0);
        QCOMPARE(invoice.index(1, GroupedInvoice::Tick).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QCOMPARE(f.store->count("transactions"), transactions);

        // Saved: the location follows on a new line.
        invoice.toggleTick(invoice.idAt(0));
        const QString path = m_dir.filePath(QStringLiteral("grouped.pdf"));
        f.host.chooseSavePath(path);
        QVERIFY(invoice.generateGroupedInvoice());
        QCOMPARE(f.dialogs.lastText(),
                 QStringLiteral("Facture groupée générée pour 1 opération(s).\n") + path);
        QVERIFY(QFile::exists(path));
    }

    // The expected labels put "all customers" first, then follow the name field with capitals
    // before lower case, not key or label order; a customer with a company shows as "company -
    // name".
    void choosingACustomer() {
        ScreenFixture f;
        const qint64 rakoto = addCustomer(f, "Rakoto");
        addCustomer(f, "Andry", "Zeta");
        addCustomer(f, "andry");
        sale(f, "service", 100, "2024-05-01T08:00:00.000Z", rakoto, "Rakoto");
        sale(f, "cyber", 200, "2024-05-01T09:00:00.000Z");
        sale(f, "boutique", 300, "2024-05-01T10:00:00.000Z", rakoto, "Rakoto");
        Shown s(f.context);
        AccountingScreen& screen = *s.screen;
        QComboBox* customer = child<QComboBox>(screen, "invoiceCustomer");
        QStringList labels;
        for (int i = 0; i < customer->count(); ++i)
            labels << customer->itemText(i);
        QCOMPARE(labels,
                 (QStringList{"Tous les clients / client comptoir", "Zeta - Andry", "Rakoto", "andry"}));

        GroupedInvoice& invoice = screen.groupedInvoice();
        invoice.toggleTick(invoice.idAt(0));
        // setCurrentIndex does not emit activated, so the test emits it as a user's pick would.
        // The pick clears the tick and filters to the customer's two sales, with the 300 sale
        // newest.
        customer->setCurrentIndex(2);
        Q_EMIT customer->activated(2);
        QVERIFY(invoice.customerId() == rakoto);
        QCOMPARE(invoice.rowCount(), 2);
        QCOMPARE(invoice.index(0, GroupedInvoice::Amount).data().toString(), QStringLiteral("300 Ar"));
        QCOMPARE(invoice.tickedCount(), 0);
        QVERIFY(!invoice.generateGroupedInvoice());
        QCOMPARE(f.dialogs.lastText(),
                 QStringLiteral("Veuillez cocher au moins une recette pour générer une facture groupée."));

        // A sale of that customer shows in the filtered table; another one's does not.
        sale(f, "service", 50, "2024-05-02T08:00:00.000Z", rakoto, "Rakoto");
        sale(f, "service", 60, "2024-05-02T09:00:00.000Z");
        QCOMPARE(invoice.rowCount(), 3);
        customer->setCurrentIndex(1);
        Q_EMIT customer->activated(1);
        QVERIFY(child<QLabel>(screen, "groupedInvoiceEmpty"));
        // The chosen customer deleted elsewhere: back to every customer.
        customer->setCurrentIndex(2);
        Q_EMIT customer->activated(2);
        // Deleting the chosen customer resets the filter to every customer, so all 5 sales show.
        f.store->remove("customers", rakoto);
        QVERIFY(!invoice.customerId());
        QCOMPARE(customer->currentIndex(), 0);
        QCOMPARE(invoice.rowCount(), 5);
    }

    // A user's path through the widgets: an expense typed and deleted, the report exported.
    void expenseAndExportThroughTheScreen() {
        // The expense date defaults to 2024-05-01, and category index 1 is the one the subtitle
        // later shows.
        ScreenFixture f(roles::cashier);
        Shown s(f.context, {1280, 2600});
        AccountingScreen& screen = *s.screen;
        auto* add = child<QPushButton>(screen, "addExpense");
        QLineEdit* amount = child<QLineEdit>(screen, "expenseAmount");
        QCOMPARE(child<QDateEdit>(screen, "expenseDate")->date(), QDate(2024, 5, 1));
        child<QComboBox>(screen, "expenseCategory")->setCurrentIndex(1);
        typeText(child<QLineEdit>(screen, "expenseDescription"), QStringLiteral("Facture Jirama é"));
        // A comma amount marks the field with the "invalid" property and keeps the add button off
        // until a whole number replaces it.
        typeText(amount, QStringLiteral("12,5"));
        QVERIFY(amount->property("invalid").toBool());
        QVERIFY(!add->isEnabled());
        amount->clear();
        typeText(amount, QStringLiteral("45000"));
        QVERIFY(!amount->property("invalid").toBool());
        QVERIFY(add->isEnabled());
        QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(f.dialogs.lastText(), QStringLiteral("Dépense ajoutée avec succès."));
        // The only expense is 45000, so the profit is its negative; the form then empties and the
        // button turns off again.
        QCOMPARE(text(screen, "totalExpenses"), QStringLiteral("45.000 Ar"));
        QCOMPARE(text(screen, "profit"), QStringLiteral("-45.000 Ar"));
        QVERIFY(child<QLineEdit>(screen, "expenseDescription")->text().isEmpty());
        QVERIFY(!add->isEnabled());
        QListView* list = child<QListView>(screen, "expenseList");
        QVERIFY(list);
        QCOMPARE(list->model()->index(0, 0).data().toString(), QStringLiteral("Facture Jirama é"));
        QCOMPARE(list->model()->index(0, 0).data(journalRoles::Subtitle).toString(),
                 QStringLiteral("01/05/2024 03:00 · Électricité"));

        // The row's delete button.
        const QRect row = list->visualRect(list->model()->index(0, 0));
        f.dialogs.answer(true);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          JournalDelegate::deleteButtonRect(row).center());
        QTRY_COMPARE(f.dialogs.lastText(), QStringLiteral("Dépense supprimée avec succès."));
        QVERIFY(child<QLabel>(screen, "expenseListEmpty"));
        QCOMPARE(text(screen, "totalExpenses"), QStringLiteral("0 Ar"));

        // The report export uses the fake save path and reports the path in its success message.
        const QString path = m_dir.filePath(QStringLiteral("rapport.pdf"));
        f.host.chooseSavePath(path);
        QTest::mouseClick(child<QPushButton>(screen, "exportReport"), Qt::LeftButton);
        QCOMPARE(f.dialogs.lastText(), QStringLiteral("Rapport comptable PDF généré avec succès :\n") + path);
        QVERIFY(QFile::exists(path));
        // No dialog came beyond those the test expected.
        QVERIFY(!f.dialogs.unexpected());
    }
};

// QTEST_MAIN creates the application and runs every slot; the moc include supplies the Q_OBJECT
// code for this class.
QTEST_MAIN(TestAccounting)
#include "tst_Accounting.moc"
