/*
 * Tests the cash closing. The figures are computed from the store between the previous closing and
 * a given instant, and each recorded closing is kept with its journal entry. The tests also drive
 * the closing and journal screens through their named child widgets, render journaled settings
 * changes as field changes, journal logins, and build, save and print the closing ticket PDF.
 * ScreenFixture supplies the store, a fixed clock, scripted dialogs and the accounts. The clock is
 * set before each action, because recorded instants are taken from it and a period ends at the
 * instant it is computed for.
 */
#include "core/Format.h"
#include "documents/PdfProbe.h"
#include "host/DiagnosticLog.h"
#include "host/Printing.h"
#include "modules/closing/ClosingScreen.h"
#include "modules/closing/JournalScreen.h"
#include "modules/closing/logic/CashClosing.h"
#include "modules/closing/logic/ClosingTicket.h"
#include "modules/closing/logic/JournalChanges.h"
#include "store/Journal.h"
#include "store/Keys.h"
#include "store/Records.h"
#include "support/BackendStore.h"
#include "support/FakePrintService.h"
#include "support/ScreenFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <map>

using namespace korivano;
using test::ScreenFixture;

namespace {

// An instant in May 2024 in UTC. Period texts below show the same hours, as long as the local zone
// is UTC, which is the zone the zone test restores.
QDateTime at(int day, int hour, int minute = 0) {
    return QDateTime(QDate(2024, 5, day), QTime(hour, minute), Qt::UTC);
}

// Expenses are dated at UTC midnight of the given day. What counts for a closing is when they were
// entered, as the tests below show.
Json addExpense(ScreenFixture& f, double amount, int day) {
    return f.store->add(
        "expenses",
        Json{{"category", "Fournitures"},
             {"description", "Rame de papier"},
             {"amount", amount},
             {"date", toIsoUtc(QDateTime(QDate(2024, 5, day), QTime(0, 0), Qt::UTC)).toStdString()}});
}

// Filters the journal by action only, leaving the other criteria empty, and reads at most 100
// rows.
std::vector<JournalRow> journalOf(ScreenFixture& f, const QString& action) {
    return journal::read(*f.store, {action, {}, {}, {}}, 100);
}

} // namespace

class TestClosing : public QObject {
    Q_OBJECT
    QTemporaryDir m_logDir;
private Q_SLOTS:
    // Sends the diagnostic log into a temporary folder for the whole test case.
    void initTestCase() { diagnosticLog::setPath(m_logDir.filePath(QStringLiteral("korivano.log"))); }

    // The three services make 4000 + 1500 + 2500 = 8000 over 3 operations. The cyber sale adds 600
    // and the text amount "1200" adds 1200, for 9800 over 5 operations. Expenses are 800 + 5000 =
    // 5800, so the net is 4000, and with a float of 10000 the expected cash is 14000.
    void figuresSinceThePreviousClosing() {
        ScreenFixture f(roles::cashier);
        f.clock.set(at(2, 18));
        f.addSale("service", 4000, at(1, 17)); // the first record: the first closing ever starts there
        f.addSale("service", 1500, at(2, 8));
        f.addSale("cyber", 600, at(2, 9));
        f.addSale("service", 2500, at(2, 10));
        f.store->add(
            "transactions",
            Json{{"type", "boutique"}, {"amount", "1200"}, {"date", toIsoUtc(at(2, 11)).toStdString()}});
        addExpense(f, 800, 2);
        addExpense(f, 5000, 1); // another day, never counted before

        // No closing exists yet, so the period starts at the earliest record, at(1, 17), and not
        // at the start of the day.
        ClosingFigures first = computeClosingFigures(*f.store, f.clock.now());
        QVERIFY(first.firstClosing);
        QCOMPARE(first.since, at(1, 17));
        QCOMPARE(first.until, at(2, 18));
        QCOMPARE(closingPeriodText(first), QStringLiteral("depuis le 01/05/2024 à 17:00"));
        QCOMPARE(first.receipts.size(), size_t(3));
        QCOMPARE(first.receipts[0].title,
                 QStringLiteral("Multiservice")); // the accounting breakdown's titles
        QCOMPARE(first.receipts[0].count, qint64(3));
        QCOMPARE(first.receipts[0].amount, 8000.0);
        QCOMPARE(first.receipts[1].title, QStringLiteral("CYBER"));
        QCOMPARE(first.receipts[2].title, QStringLiteral("FOURNITURES DE BUREAU"));
        QCOMPARE(first.receipts[2].amount, 1200.0); // an amount stored as text counts by its value
        QCOMPARE(first.operationCount, qint64(5));
        QCOMPARE(first.receiptsTotal, 9800.0);
        QCOMPARE(first.expensesTotal, 5800.0);
        QCOMPARE(first.net(), 4000.0);
        QVERIFY(!first.floatCarried);
        first.openingFloat = 10000;
        QCOMPARE(first.expectedCash(), 14000.0);

        const JournalUser user{2, QStringLiteral("Rasoa Hélène")};
        const Closing made =
            recordClosing(*f.store, first, 13500, QStringLiteral("  Billet déchiré  "), user);
        QCOMPARE(made.closedAt, at(2, 18));
        QCOMPARE(made.difference, -500.0);
        QCOMPARE(made.comment, QStringLiteral("Billet déchiré"));

        // Later the same day: only what came after, the float carried from the count.
        f.clock.set(at(2, 20));
        f.addSale("cyber", 900, at(2, 19));
        addExpense(f, 100, 2);
        // The new period starts at the previous closedAt. The float is the counted 13500, so the
        // expected cash is 13500 + 900 - 100 = 14300.
        const ClosingFigures second = computeClosingFigures(*f.store, f.clock.now());
        QVERIFY(!second.firstClosing);
        QCOMPARE(second.since, at(2, 18));
        QCOMPARE(closingPeriodText(second), QStringLiteral("depuis le 02/05/2024 à 18:00"));
        QVERIFY(second.floatCarried);
        QCOMPARE(second.openingFloat, 13500.0);
        QCOMPARE(second.receiptsTotal, 900.0);
        QCOMPARE(second.operationCount, qint64(1));
        QCOMPARE(second.expensesTotal, 100.0);
        QCOMPARE(second.expectedCash(), 14300.0);

        // The next day without a closing in between: the evening's sale is not left out.
        const ClosingFigures next = computeClosingFigures(*f.store, at(3, 9));
        QCOMPARE(next.since, at(2, 18));
        QVERIFY(!next.floatCarried);
        QCOMPARE(next.openingFloat, 13500.0);
        QCOMPARE(next.receiptsTotal, 900.0);
        QCOMPARE(next.expensesTotal, 100.0);

        // Stored as it was, with its journal entry.
        const std::vector<Closing> all = allClosings(*f.store);
        // The second and third figures above were only computed, so exactly one closing is stored.
        // Its figures come back from the store as they were recorded.
        QCOMPARE(all.size(), size_t(1));
        QCOMPARE(all[0].userName, QStringLiteral("Rasoa Hélène"));
        QCOMPARE(all[0].figures.receipts.size(), size_t(3));
        QCOMPARE(all[0].figures.expectedCash(), 14000.0);
        QVERIFY(all[0].figures.firstClosing);
        QCOMPARE(all[0].figures.since, at(1, 17));
        const auto entries = journalOf(f, QStringLiteral("closing"));
        QCOMPARE(entries.size(), size_t(1));
        QCOMPARE(entries[0].userName, QStringLiteral("Rasoa Hélène"));
        QVERIFY(entries[0].summary.contains(formatMoney(-500.0)));
    }

    // Every sale, expense, withdrawal and deletion counts in exactly one closing,
    // whatever the days and the midnights between closings, on both databases.
    // At the shop's zone (UTC+3), so that local midnight is not UTC's.
    void everyRecordInExactlyOneClosing_data() { test::BackendStore::rows(); }
    void everyRecordInExactlyOneClosing() {
        // Runs once per row of test::BackendStore::rows, one for each database.
        QFETCH(QString, backend);
        qputenv("TZ", "Indian/Antananarivo");
        tzset();
        // The scope guard restores UTC even when a QCOMPARE returns early from the test.
        const auto restoreZone = qScopeGuard([] {
            qputenv("TZ", "UTC");
            tzset();
        });
        test::BackendStore s(backend);
        test::FixedClock clock;
        s->setJournalUser(JournalUser{2, QStringLiteral("Rasoa Hélène")}, &clock);
        // A local time in December 2026, converted to UTC for storage and comparison.
        auto local = [](int day, int h, int m, int sec = 0, int ms = 0) {
            return QDateTime(QDate(2026, 12, day), QTime(h, m, sec, ms), Qt::LocalTime).toUTC();
        };
        // The closings, in order; -1 below: not closed yet.
        const QDateTime closings[] = {local(16, 19, 42), local(18, 19, 42), local(18, 21, 0),
                                      local(20, 9, 0)};
        struct Sale {
            const char* when;
            QDateTime at;
            int closing;
        };
        // Each sale names the closing that must count it. A period runs from the previous
        // closing's instant, included, to its own, excluded. So a sale in a closing's very
        // millisecond belongs to the next closing, and one a millisecond earlier to that closing.
        const Sale sales[] = {
            {"first record ever", local(10, 10, 0), 0},
            {"a millisecond before", closings[0].addMSecs(-1), 0},
            {"in the closing's millisecond", closings[0], 1},
            {"after the evening's closing", local(16, 23, 59, 59, 999), 1},
            {"at local midnight", local(17, 0, 0), 1},
            {"on a day without a closing", local(17, 12, 0), 1},
            {"just after", closings[1].addMSecs(1), 2},
            {"just before the second of the day", closings[2].addMSecs(-1), 2},
            {"in the second's millisecond", closings[2], 3},
            {"after midnight", local(19, 0, 30), 3},
            {"after the last closing", closings[3].addSecs(60), -1},
        };
        std::vector<Json> keys;
        // Amounts 1, 2, 4 and so on make each closing's sum unique to the set of sales it counted.
        // Closing 0 expects 1 + 2 = 3, closing 1 expects 4 + 8 + 16 + 32 = 60, closing 2 expects
        // 64 + 128 = 192, and closing 3 expects 256 + 512 = 768. The last sale, 1024, goes under
        // -1.
        double amount = 1;
        std::map<int, double> expected; // by closing, amounts as powers of two name each sale
        for (const Sale& sale : sales) {
            keys.push_back(s->add(
                "transactions",
                Json{{"type", "service"}, {"amount", amount}, {"date", toIsoUtc(sale.at).toStdString()}}));
            expected[sale.closing] += amount;
            amount *= 2;
        }
        // Withdrawals by their instant, deletions by the journal's, expenses by when they were entered.
        struct Moment {
            QDateTime at;
            int closing;
        };
        // The amount is 1000 × (closing + 1). A withdrawal at closing 0's own instant goes to
        // closing 1, so closing 1 totals 2000 + 2000 = 4000 and closing 2 totals 3000.
        const Moment withdrawals[] = {{closings[0], 1}, {local(17, 8, 0), 1}, {closings[2].addMSecs(-1), 2}};
        // The clock is set first because the withdrawal is recorded at the clock's time.
        for (const Moment& w : withdrawals) {
            clock.set(w.at);
            recordWithdrawal(*s, 1000 * (w.closing + 1), QStringLiteral("Dépôt en banque"),
                             JournalUser{2, QStringLiteral("Rasoa Hélène")}, clock.now());
        }
        // Each deleted sale is dated ten minutes before its deletion, but counts under the closing
        // holding the journal's deletion instant. The deletion at exactly closings[1] therefore
        // goes to closing 2.
        const Moment deletions[] = {{local(16, 19, 41), 0}, {closings[1], 2}};
        // Starting at 2^20 keeps the deleted amounts apart from every sale amount, the largest
        // being 1024. Since the sales are removed, their amounts never reach receiptsTotal.
        double deletedAmount = 1u << 20;
        std::map<int, double> deleted;
        for (const Moment& d : deletions) {
            const Json key =
                s->add("transactions", Json{{"type", "service"},
                                            {"amount", deletedAmount},
                                            {"date", toIsoUtc(d.at.addSecs(-600)).toStdString()}});
            clock.set(d.at);
            QVERIFY(s->remove("transactions", key));
            deleted[d.closing] += deletedAmount;
            deletedAmount *= 2;
        }
        // Entered just before each closing, dated any day (the expense of an earlier
        // day entered after a closing belongs to the next one).
        const int expenseDays[] = {10, 15, 19, 17};

        double counted = 0;
        for (int c = 0; c < 4; ++c) {
            s->add(table::kExpenses,
                   Json{{"category", "Fournitures"},
                        {"amount", 100 * (c + 1)},
                        {"date", toIsoUtc(QDateTime(QDate(2026, 12, expenseDays[c]), QTime(0, 0), Qt::UTC))
                                     .toStdString()}});
            // Computed at the closing's instant, and recorded at the end of the loop, so the next
            // iteration starts from it.
            const ClosingFigures figures = computeClosingFigures(*s, closings[c]);
            const QByteArray which = QByteArray("closing ") + QByteArray::number(c);
            QCOMPARE(figures.firstClosing, c == 0);
            // Closing 0 starts at the earliest sale, local(10, 10, 0). Every later closing starts
            // at the previous one.
            QCOMPARE(figures.since, c == 0 ? sales[0].at : closings[c - 1]);
            QVERIFY2(figures.receiptsTotal == expected[c], which);
            QVERIFY2(figures.expensesTotal == 100 * (c + 1), which);
            double withdrawn = 0;
            for (const Moment& w : withdrawals)
                withdrawn += w.closing == c ? 1000 * (w.closing + 1) : 0;
            QVERIFY2(figures.withdrawalsTotal == withdrawn, which);
            QVERIFY2(figures.deletedSalesAmount == deleted[c], which);
            // Each deletion is a single sale, so the count is 1 for closings 0 and 2 and 0
            // otherwise.
            QCOMPARE(figures.deletedSalesCount, qint64(deleted[c] > 0 ? 1 : 0));
            QCOMPARE(figures.floatCarried, c == 2); // the second closing of the 18th
            QCOMPARE(figures.openingFloat, counted);
            // Counting 5 above the expected cash makes the next opening float equal to this count.
            // It is 0 before the first closing.
            counted = figures.expectedCash() + 5;
            recordClosing(*s, figures, counted, {}, JournalUser{2, QStringLiteral("Rasoa Hélène")});
        }
        // After the last closing, only the last sale, 1024, is left.
        QCOMPARE(computeClosingFigures(*s, closings[3].addDays(1)).receiptsTotal, expected[-1]);
        const QString text = closingPeriodText(computeClosingFigures(*s, closings[3].addDays(1)));
        // The period text shows the local 09:00 of the 20th, not its UTC time.
        QCOMPARE(text, QStringLiteral("depuis le 20/12/2026 à 09:00"));
    }

    // A closing stored before the period ran from closing to closing knew the
    // last expense of its own day only: the next one takes the later days' above it.
    void afterAClosingOfTheFormerKind() {
        // The stored closing holds lastExpenseId 1 and no figures, so the expenses after id 1 all
        // go to the next period. These are 5000, entered before it and dated the 2nd, and 700,
        // entered after it, for 5700. The highest id counted, 3, becomes expensesThrough.
        ScreenFixture f(roles::cashier);
        addExpense(f, 300, 1);  // counted by the former closing of the 1st
        addExpense(f, 5000, 2); // entered before it, for the next day: not counted then
        f.store->add("closings", Json{{"closedAt", toIsoUtc(at(1, 18)).toStdString()},
                                      {"day", "2024-05-01"},
                                      {"since", toIsoUtc(at(1, 0)).toStdString()},
                                      {"lastExpenseId", 1},
                                      {"countedCash", 20000}});
        addExpense(f, 700, 1); // the same day, after the closing
        // The new period starts at the stored closedAt, and its float is that closing's
        // countedCash.
        const ClosingFigures figures = computeClosingFigures(*f.store, at(2, 18));
        QCOMPARE(figures.expensesTotal, 5700.0);
        QCOMPARE(figures.expensesThrough, qint64(3));
        QCOMPARE(figures.since, at(1, 18));
        QCOMPARE(figures.openingFloat, 20000.0);
    }

    void noClosingWithoutItsEntry() {
        ScreenFixture f(roles::cashier);
        // The temporary trigger aborts every insert into the journal. A closing whose entry cannot
        // be written must leave no closing either.
        f.store->db().exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON journal BEGIN "
                           "SELECT RAISE(ABORT, 'journal refused'); END");
        ClosingScreen screen(f.context);
        screen.findChild<QLineEdit*>("countedCash")->setText("0");
        // The confirmation is answered in advance, so closeDay reaches the write and fails there.
        f.dialogs.answer(true);
        QVERIFY(!screen.closeDay());
        QCOMPARE(f.dialogs.lastText(), closingTexts::failed);
        QCOMPARE(f.store->count("closings"), 0);
    }

    void cashierSellsDeletesAndClosesWithADifference() {
        ScreenFixture f(roles::cashier);
        f.clock.set(at(1, 17));
        f.addSale("service", 3000, at(1, 9));
        const Json wrong = f.addSale("service", 7000, at(1, 10), "Rakoto Jean");
        // The cashier deletes the 7000 sale. It stays out of receipts and shows apart as a deleted
        // sale.
        QVERIFY(f.store->remove("transactions", wrong)); // from a history, as the cashier
        // Moves the clock past the deletion, so the deletion falls inside the period that the
        // screen, built next, computes.
        f.clock.set(at(1, 17, 30));

        ClosingScreen screen(f.context);
        QCOMPARE(screen.findChild<QLabel*>("closingPeriod")->text(),
                 QStringLiteral(
                     "Première clôture : opérations depuis le 01/05/2024 à 09:00 (premier enregistrement)."));
        // The deletion shows beside the figures, outside the drawer's sums.
        QCOMPARE(screen.findChild<QLabel*>("closingDeletedSales")->text(), formatMoney(7000.0));
        QCOMPARE(screen.figures().deletedSalesCount, qint64(1));
        QCOMPARE(screen.figures().receiptsTotal, 3000.0);
        QVERIFY(!screen.findChild<QTableWidget*>("pastClosings")); // the owner's list only
        auto* opening = screen.findChild<QLineEdit*>("openingFloat");
        auto* counted = screen.findChild<QLineEdit*>("countedCash");
        auto* difference = screen.findChild<QLabel*>("cashDifference");
        opening->setText("2000");
        // Opening float 2000 plus receipts 3000 gives 5000 expected.
        QCOMPARE(screen.findChild<QLabel*>("expectedCash")->text(), formatMoney(5000.0));
        // The difference follows every keystroke: green at 0, an excess with its "+"
        // and not in red, red for a shortage only.
        struct Case {
            const char* typed;
            const char* shown;
            bool balanced;
            bool red;
        };
        for (const Case& c : {Case{"5000", "0 Ar", true, false}, Case{"4500", "-500 Ar", false, true},
                              Case{"5200", "+200 Ar", false, false}}) {
            counted->setText(c.typed);
            QCOMPARE(difference->text(), QString::fromUtf8(c.shown));
            QCOMPARE(difference->property("balanced").toBool(), c.balanced);
            QCOMPARE(difference->property("shortage").toBool(), c.red);
            QCOMPARE(difference->styleSheet().contains("#c62828"), c.red);
        }
        // An empty count shows a dash rather than a difference.
        counted->setText("");
        QCOMPARE(difference->text(), QStringLiteral("—"));

        // A withdrawal wants an amount above 0 and a reason; it lowers the cash expected.
        auto* amount = screen.findChild<QLineEdit*>("withdrawalAmount");
        auto* reason = screen.findChild<QLineEdit*>("withdrawalReason");
        struct Refused {
            const char* amount;
            const char* reason;
        };
        // The rows are refused for an empty amount, a zero amount, and a reason of spaces only,
        // which are trimmed away.
        for (const Refused& r : {Refused{"", "Banque"}, Refused{"0", "Banque"}, Refused{"1000", "  "}}) {
            amount->setText(r.amount);
            reason->setText(r.reason);
            QVERIFY(!screen.withdrawCash());
            QCOMPARE(f.dialogs.lastText(), closingTexts::withdrawalIncomplete);
        }
        QCOMPARE(f.store->count("withdrawals"), 0);
        amount->setText("1000");
        reason->setText("Monnaie pour la banque");
        // The clock is set inside the period, since the withdrawal is recorded at the clock's
        // time.
        f.clock.set(at(1, 17, 40));
        QVERIFY(screen.withdrawCash());
        QVERIFY(f.dialogs.lastText().startsWith(closingTexts::withdrawalDone));
        QVERIFY(amount->text().isEmpty());
        QCOMPARE(screen.figures().withdrawalsTotal, 1000.0);
        // 5000 - 1000 = 4000. The counted field is still empty, so the difference stays a dash.
        QCOMPARE(screen.findChild<QLabel*>("expectedCash")->text(), formatMoney(4000.0));
        QCOMPARE(difference->text(), QStringLiteral("—"));
        const auto withdrawn = journalOf(f, QStringLiteral("withdrawal"));
        QCOMPARE(withdrawn.size(), size_t(1));
        QVERIFY(withdrawn[0].summary.contains("Monnaie pour la banque"));
        QVERIFY(withdrawn[0].record.contains("1000"));
        f.clock.set(at(1, 17, 45));

        // Refused, cancelled, then done.
        QVERIFY(!screen.closeDay());
        QCOMPARE(f.dialogs.lastText(), closingTexts::badAmount);
        counted->setText("3500");
        // With the confirmation declined, nothing is stored.
        f.dialogs.answer(false);
        QVERIFY(!screen.closeDay());
        QCOMPARE(f.store->count("closings"), 0);
        screen.findChild<QLineEdit*>("closingComment")->setText("Monnaie rendue en trop");
        f.dialogs.answer(true);
        const std::optional<Closing> made = screen.closeDay();
        QVERIFY(made);
        // 3500 counted against 4000 expected gives -500.
        QCOMPARE(made->difference, -500.0);
        QCOMPARE(made->figures.openingFloat, 2000.0);
        QCOMPARE(made->figures.withdrawalsTotal, 1000.0);
        QCOMPARE(made->figures.deletedSalesAmount, 7000.0);
        QVERIFY(screen.findChild<QPushButton*>("lastClosingTicket")->isVisibleTo(&screen));
        // After the closing the screen computes a new period starting at it, on the same day, so
        // the float is carried.
        QVERIFY(screen.figures().floatCarried); // the screen follows the store

        // The owner sees the closing with its difference, and the deleted sale in full.
        f.logIn(roles::owner);
        ClosingScreen ownerView(f.context);
        auto* table = ownerView.findChild<QTableWidget*>("pastClosings");
        QCOMPARE(table->rowCount(), 1);
        // Column 4 of the owner's table holds each closing's difference.
        QCOMPARE(table->item(0, 4)->text(), formatMoney(-500.0));
        table->selectRow(0);
        QVERIFY(ownerView.findChild<QLabel*>("closingDetail")->text().contains("Monnaie rendue en trop"));

        JournalScreen journalView(f.context);
        journalView.findChild<QComboBox*>("journalAction")->setCurrentIndex(1); // Suppression
        // The Suppression filter finds the single deletion. Its detail holds the whole removed
        // record.
        QCOMPARE(journalView.model().total(), qint64(1));
        journalView.showEntry(0);
        const QString shown = journalView.findChild<QPlainTextEdit*>("journalRecord")->toPlainText();
        QVERIFY(shown.contains("Rakoto Jean"));
        QVERIFY(shown.contains("7000"));
        QVERIFY(shown.contains("Enregistrement supprimé"));
        QVERIFY(journalView.model().rowAt(0)->userName != QString());
    }

    void journalScreenFiltersAndStaysTheOwners() {
        ScreenFixture f(roles::owner);
        // 450 customers are added and then each deleted. The failed login after them becomes the
        // newest entry.
        for (int i = 0; i < 450; ++i)
            f.store->add("customers", Json{{"name", "Client " + std::to_string(i)}});
        for (int i = 1; i <= 450; ++i)
            f.store->remove("customers", Json(i));
        f.accounts.login(QStringLiteral("nobody"), QStringLiteral("x")); // a failed login, recorded
        JournalScreen screen(f.context);
        JournalModel& model = screen.model();
        // Read a page at a time: the list grows as it is scrolled.
        QCOMPARE(model.rowCount(), JournalModel::kPage);
        QVERIFY(model.total() >= 452); // the logins, the deletions, the failure
        while (model.canFetchMore({}))
            model.fetchMore({});
        QCOMPARE(qint64(model.rowCount()), model.total());
        // Rows run from newest to oldest, so the last row is entry 1 and row 0 is the failed
        // login.
        QCOMPARE(model.rowAt(model.rowCount() - 1)->id, qint64(1)); // down to the first entry
        QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("Échec de connexion"));
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("Nom inconnu"));

        screen.findChild<QLineEdit*>("journalSearch")->setText("client 44");
        // The search "client 44" matches "Client 44" and "Client 440" to "Client 449", despite the
        // different case.
        QCOMPARE(model.total(), qint64(11)); // 44 and 440 to 449
        screen.findChild<QLineEdit*>("journalSearch")->clear();
        auto* users = screen.findChild<QComboBox*>("journalUser");
        users->setCurrentIndex(users->findData(journal::kUnknownName));
        QCOMPARE(model.total(), qint64(1));
        users->setCurrentIndex(0);
        screen.findChild<QCheckBox*>("journalByDay")->setChecked(true); // the clock's day
        // The day filter starts on the clock's day, which holds every entry. A day with no entries
        // gives 0.
        QVERIFY(model.total() >= 452);
        screen.findChild<QDateEdit*>("journalDay")->setDate(QDate(2024, 4, 30));
        QCOMPARE(model.total(), qint64(0));

        f.logIn(roles::cashier);
        JournalScreen refused(f.context);
        // For a cashier the screen builds no table at all.
        QVERIFY(!refused.findChild<QTableView*>("journalTable"));
    }

    void settingsChangesReadAsFieldChanges() {
        // A data URL of 4096 base64 characters, large enough to show that an unchanged logo does
        // not appear in the changes.
        const std::string logo = "data:image/png;base64," + std::string(4096, 'A');
        struct Case {
            const char* table;
            Json record;
            std::vector<FieldChange> expected;
        };
        const std::vector<Case> cases = {
            // As entries are written now: the changed fields only.
            {"settings",
             {{"before", {{"invoiceFormat", "A4"}}}, {"after", {{"invoiceFormat", "THERMAL_58"}}}},
             {{"Format de facture", "A4 (par défaut)", "Thermique 58 mm"}}},
            // As they were written before: both whole records, the logo twice.
            {"settings",
             {{"before",
               {{"id", 1},
                {"companyName", "Boutique"},
                {"logoBase64", logo},
                {"phone", "034"},
                {"updatedAt", "a"}}},
              {"after",
               {{"id", 1},
                {"companyName", "Boutique"},
                {"logoBase64", logo},
                {"email", "a@b.mg"},
                {"updatedAt", "b"}}}},
             {{"Téléphone", "034", "(vide)"}, {"Email", "(vide)", "a@b.mg"}}},
            // A logo replaced, kept as its length and start; a first save.
            {"settings",
             {{"before",
               {{"logoBase64", {{"length", logo.size()}, {"start", logo.substr(0, 40)}, {"sha256", "x"}}}}},
              {"after", nullptr}},
             {{"Logo", "image PNG (3 Ko)", "(vide)"}}},
            {"cyberSettings",
             {{"before", {{"pricePerMinute", 40}}},
              {"after", {{"pricePerMinute", 50}, {"minimumAmount", 500}}}},
             {{"Montant par minute", formatMoney(40), formatMoney(50)},
              {"Montant minimal de connexion", "(vide)", formatMoney(500)}}},
            // Another table's entry: its own field names.
            {"localPrinting",
             {{"before", {{"copies", 1}}}, {"after", {{"copies", 2}}}},
             {{"copies", "1", "2"}}},
            {"settings", "pas un changement", {}},
        };
        for (const Case& c : cases) {
            const auto got =
                settingsChanges(QString::fromLatin1(c.table), QString::fromStdString(c.record.dump()));
            // The sizes are compared first, so the loop below stays within both vectors.
            QCOMPARE(got.size(), c.expected.size());
            for (size_t i = 0; i < got.size(); ++i) {
                QCOMPARE(got[i].label, c.expected[i].label);
                QCOMPARE(got[i].before, c.expected[i].before);
                QCOMPARE(got[i].after, c.expected[i].after);
            }
        }
    }

    void journalScreenByAccountWithChangesSpelledOut() {
        ScreenFixture f(roles::owner);
        // This writes a settings entry, whose before and after are shown below.
        QVERIFY(f.store->update("settings", Json(1), Json{{"invoiceFormat", "THERMAL_80"}}));
        // The owner takes a name of its own: one account, one name in the filter.
        QCOMPARE(f.accounts.completeProfile(QStringLiteral("Hery Rakoto"), QStringLiteral("hery"),
                                            QStringLiteral("nouveau-mdp"), QStringLiteral("nouveau-mdp"),
                                            recoveryQuestions().at(0), QStringLiteral("Ampefy")),
                 QString());
        f.accounts.logout();
        // A failure under an unknown name typed like a password, then a wrong password for hery,
        // then the right one.
        f.accounts.login(QStringLiteral("MotDePasseTapéIci"), QStringLiteral("x"));
        f.accounts.login(QStringLiteral("hery"), QStringLiteral("x"));
        QCOMPARE(f.accounts.login(QStringLiteral("hery"), QStringLiteral("nouveau-mdp")), QString());

        JournalScreen screen(f.context);
        screen.resize(1280, 820);
        screen.show();
        // The window is shown and exposed so that the table's column widths are laid out before
        // they are measured.
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        auto* users = screen.findChild<QComboBox*>("journalUser");
        QStringList names;
        for (int i = 0; i < users->count(); ++i)
            names << users->itemText(i);
        QCOMPARE(names, (QStringList{"Tous les utilisateurs", "Caissier", "Hery Rakoto", QString(),
                                     "Échecs de connexion, nom inconnu"}));
        JournalModel& model = screen.model();
        // Index 2 is the renamed owner. All four of its entries, including the first login made
        // under the initial name, show the current name.
        users->setCurrentIndex(2);
        // The first login under the initial name, the change, the failure, the login.
        QCOMPARE(model.total(), qint64(4));
        for (int row = 0; row < model.rowCount(); ++row)
            QCOMPARE(model.data(model.index(row, 1)).toString(), QStringLiteral("Hery Rakoto"));
        users->setCurrentIndex(users->findData(journal::kUnknownName));
        QCOMPARE(model.total(), qint64(1));
        // The unknown-name failure does not repeat the name that was typed.
        QVERIFY(!model.data(model.index(0, 3)).toString().contains(QStringLiteral("MotDePasse")));

        users->setCurrentIndex(0);
        auto* action = screen.findChild<QComboBox*>("journalAction");
        action->setCurrentIndex(action->findData(QStringLiteral("settings")));
        QCOMPARE(model.total(), qint64(1));
        QCOMPARE(model.data(model.index(0, 3)).toString(),
                 QStringLiteral("Paramètres de la boutique : Format de facture"));
        screen.showEntry(0);
        const QString shown = screen.findChild<QPlainTextEdit*>("journalRecord")->toPlainText();
        // The detail spells the change out as a bullet with its before and after values, and shows
        // no JSON.
        QVERIFY2(shown.contains(QStringLiteral("• Format de facture : A4 (par défaut) → Thermique 80 mm")),
                 qPrintable(shown));
        QVERIFY(!shown.contains(u'{'));
        QVERIFY(shown.contains(QStringLiteral("Nom du compte à ce moment : Propriétaire")));

        // Every action reads whole at 1280; the detail has the rest.
        auto* table = screen.findChild<QTableView*>("journalTable");
        const QFontMetrics metrics(table->font());
        // The action column fits its longest label plus 12 pixels. The summary column gets more
        // room than it.
        QVERIFY(table->columnWidth(2) >=
                metrics.horizontalAdvance(QStringLiteral("Modification des paramètres")) + 12);
        QVERIFY(table->columnWidth(3) > table->columnWidth(2));
    }

    void loginsAreJournaled() {
        ScreenFixture f(roles::owner);
        f.accounts.logout();
        QVERIFY(!f.accounts.login(QStringLiteral("caissier"), QStringLiteral("mauvais")).isEmpty());
        QVERIFY(f.accounts.login(QStringLiteral("caissier"), QStringLiteral("cashier-pass-1")).isEmpty());
        const auto failed = journalOf(f, QStringLiteral("loginFailed"));
        QCOMPARE(failed.size(), size_t(1));
        // A wrong password for an existing account is journaled under that account's name and id,
        // here the cashier's, 2.
        QCOMPARE(failed[0].userName, QStringLiteral("Caissier")); // the account's, not the text typed
        QCOMPARE(failed[0].userId, qint64(2));
        const auto logins = journalOf(f, QStringLiteral("login"));
        QCOMPARE(logins.size(), size_t(2)); // the fixture's owner, then the cashier
        // Entries come newest first, so logins[0] is the cashier who is logged in now.
        QCOMPARE(logins[0].userId, f.accounts.currentUser()->id);

        // No session without its entry.
        f.accounts.logout();
        // With journal inserts refused, the login must fail and leave no current user and no
        // journal user in the store.
        f.store->db().exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON journal BEGIN "
                           "SELECT RAISE(ABORT, 'journal refused'); END");
        QVERIFY(!f.accounts.login(QStringLiteral("caissier"), QStringLiteral("cashier-pass-1")).isEmpty());
        QVERIFY(!f.accounts.currentUser());
        QVERIFY(!f.store->journalUser());
    }

    void ticketInEveryInvoiceFormat() {
        Closing c;
        c.closedAt = at(2, 18);
        c.userName = QStringLiteral("Rasoa Hélène");
        c.figures.since = at(2, 0);
        c.figures.receipts = {{QStringLiteral("Multiservice"), 2, 4000}, {QStringLiteral("CYBER"), 1, 600}};
        c.figures.operationCount = 3;
        c.figures.receiptsTotal = 4600;
        c.figures.expensesTotal = 800;
        c.figures.openingFloat = 10000;
        c.countedCash = 13300;
        c.difference = -500;
        c.comment = QStringLiteral("Billet déchiré");
        c.figures.deletedSalesCount = 2;
        c.figures.deletedSalesAmount = 7000;
        c.figures.withdrawalCount = 1;
        c.figures.withdrawalsTotal = 5000;
        struct Case {
            const char* format;
            double width;
        };
        for (const Case& k :
             {Case{"A4", 210}, Case{"A5", 148}, Case{"THERMAL_80", 80}, Case{"THERMAL_58", 58}}) {
            Settings settings;
            settings.companyName = QStringLiteral("Boutique Fanilo");
            settings.invoiceFormat = QString::fromLatin1(k.format);
            const test::PdfProbe pdf(buildClosingTicketPdf(settings, c));
            QVERIFY2(pdf.valid(), k.format);
            // The first page's width must be within 1 of the format's width.
            QVERIFY(std::abs(pdf.pageSize(0).first - k.width) < 1);
            const QString text = pdf.text(0);
            for (const QString& expected :
                 {QStringLiteral("CLÔTURE DE CAISSE"), QStringLiteral("depuis le 02/05/2024 à 00:00"),
                  QStringLiteral("Ventes supprimées (2)"), QStringLiteral("Retraits (1)"),
                  QStringLiteral("Boutique Fanilo"), QStringLiteral("Multiservice"),
                  QStringLiteral("Rasoa Hélène"), QStringLiteral("Billet déchiré")})
                QVERIFY2(text.contains(expected),
                         qPrintable(QString::fromLatin1(k.format) + ": " + expected));
        }
        // The name is made from closedAt as year, month, day, then hour, minute, second.
        QCOMPARE(closingTicketName(c), QStringLiteral("Cloture-20240502-180000"));
        c.difference = 500; // an excess keeps its sign
        QVERIFY(
            test::PdfProbe(buildClosingTicketPdf(Settings(), c)).text(0).contains(QStringLiteral("+500 Ar")));

        // Saved through its own flow, which names the ticket, not an invoice.
        ScreenFixture f(roles::owner);
        const QString path = f.files.filePath("ticket.pdf");
        // The fake host answers the next save dialog with this path. cancelSave below makes it
        // answer with none.
        f.host.chooseSavePath(path);
        QCOMPARE(saveClosingTicket(f.context, c), std::optional<QString>(path));
        QCOMPARE(f.host.saveDialogs.value(0).title,
                 QStringLiteral("Choisir l’emplacement du ticket de clôture"));
        QCOMPARE(f.host.saveDialogs.value(0).defaultPath, QStringLiteral("Cloture-20240502-180000.pdf"));
        QCOMPARE(f.dialogs.lastText(),
                 QStringLiteral("Ticket de clôture PDF enregistré avec succès :\n") + path);
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(test::PdfProbe(saved.readAll()).text(0).contains(QStringLiteral("Écart")));
        f.host.cancelSave();
        QCOMPARE(saveClosingTicket(f.context, c), std::nullopt);
        QCOMPARE(
            f.dialogs.lastText(),
            QStringLiteral("Enregistrement du ticket de clôture annulé : aucun emplacement n’a été choisi."));
    }

    // "Imprimer" prints the ticket once on the counter's printer, whatever the
    // invoices' number of copies; without a printer it only says so.
    void closingTicketPrints() {
        // The fixture starts with no printer present, so the first click reports that there is no
        // printer.
        test::PrintChoices printing({QStringLiteral("Caisse80"), false, 2, QStringLiteral("Bureau")});
        test::FakePrintService& printers = printing.service;
        ScreenFixture f(roles::owner);
        f.clock.set(at(2, 18));
        f.addSale("service", 1500, at(2, 8));
        QCOMPARE(closingTexts::confirm,
                 QStringLiteral("Clôturer la journée ?\n\nLa clôture sera enregistrée avec les "
                                "espèces comptées et ne pourra plus être modifiée."));
        ClosingScreen screen(f.context);
        screen.findChild<QLineEdit*>("openingFloat")->setText("0");
        screen.findChild<QLineEdit*>("countedCash")->setText("1500");
        f.dialogs.answer(true);
        QVERIFY(screen.closeDay());
        auto* printLast = screen.findChild<QPushButton*>("printLastClosingTicket");
        QVERIFY(printLast && printLast->isVisibleTo(&screen));

        f.dialogs.clear();
        QTest::mouseClick(printLast, Qt::LeftButton);
        QCOMPARE(f.dialogs.texts(), QStringList{printMessages::noPrinter});
        // Without a printer, no save dialog is offered in its place.
        QVERIFY(f.host.saveDialogs.isEmpty());

        printers.names = {QStringLiteral("Caisse80"), QStringLiteral("Bureau")};
        auto* table = screen.findChild<QTableWidget*>("pastClosings");
        auto* print = screen.findChild<QPushButton*>("printClosingTicket");
        // The print button stays disabled until a past closing is selected.
        QVERIFY(!print->isEnabled());
        table->selectRow(0);
        QVERIFY(print->isEnabled());
        f.dialogs.clear();
        QTest::mouseClick(print, Qt::LeftButton);
        QCOMPARE(f.dialogs.texts(),
                 QStringList{QStringLiteral("Ticket de clôture envoyé à l’imprimante Caisse80.")});
        QCOMPARE(printers.jobs.size(), 1);
        QCOMPARE(printers.jobs[0].printer, QStringLiteral("Caisse80"));
        // One job with one copy on the counter's printer, Caisse80, and not on Bureau.
        QCOMPARE(printers.jobs[0].copies, 1);
        QVERIFY(test::PdfProbe(printers.jobs[0].pdf).text(0).contains(QStringLiteral("CLÔTURE DE CAISSE")));
    }
};

QTEST_MAIN(TestClosing)
#include "tst_Closing.moc"
