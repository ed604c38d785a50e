/*
 * Tests the query functions that read stored JSON records into Cells, checking each one on every
 * backend that BackendStore::rows lists. The Cell readings numericOf, amountOf, bytesOf and textOf
 * decide what a screen shows for a value stored in another kind than the program writes. Later
 * slots store records as raw text with addText, so odd kinds reach the queries, and then check
 * sums, ordering, local-day buckets, dashboard counters, media cards, closings, backup sizes, key
 * bounds and barcode ownership. The helpers build Cells and transaction records, and LocalZone
 * holds a chosen TZ for one test.
 */
#include "store/BarcodeKeys.h"
#include "store/Keys.h"
#include "store/Store.h"
#include "store/queries/Backup.h"
#include "store/queries/Barcodes.h"
#include "store/queries/Cells.h"
#include "store/queries/Closing.h"
#include "store/queries/Connection.h"
#include "store/queries/Expenses.h"
#include "store/queries/Media.h"
#include "store/queries/Periods.h"
#include "store/queries/Receipts.h"
#include "store/queries/Report.h"
#include "store/queries/Sales.h"
#include "store/queries/Stock.h"
#include "store/queries/Tables.h"
#include "support/BackendStore.h"

#include <QTest>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <map>
#include <set>

using namespace korivano;
using queries::Cell;
using test::BackendStore;

namespace {
// Only these three Cell kinds are built here; a Text cell holds a view of its text, which comes
// from string literals in this file.
Cell text(std::string_view t) {
    return Cell{Cell::Kind::Text, t, 0};
}
Cell integer(double n) {
    return Cell{Cell::Kind::Integer, {}, n};
}
Cell real(double n) {
    return Cell{Cell::Kind::Real, {}, n};
}

// A null amount leaves the member out of the record entirely, so "service" with Json() has no
// amount rather than a JSON null.
Json receipt(const char* type, Json amount) {
    Json r{{"type", type}, {"description", "x"}, {"date", "2024-05-01T08:30:00.000Z"}};
    if (!amount.is_null())
        r["amount"] = std::move(amount);
    return r;
}

// Collects the keys of one receiptPage, with limit and offset passed through unchanged.
std::vector<qint64> pageIds(Store& store, qint64 limit, qint64 offset) {
    std::vector<qint64> ids;
    queries::receiptPage(store, limit, offset, [&](const queries::ReceiptCells& r) { ids.push_back(r.id); });
    return ids;
}

// A cell kept past its row: kind and value.
QString shown(const Cell& c) {
    // The array is indexed by int(c.kind), so its entries must follow the order of the Cell::Kind
    // enumerators.
    static const char* kinds[] = {"null", "integer", "real", "text", "blob"};
    return QString::fromLatin1(kinds[int(c.kind)]) + QLatin1Char(':') + queries::bytesOf(c);
}

// The process's local time zone for one test.
struct LocalZone {
    // The TZ in force before the test is saved so the destructor can restore it; tzset makes the C
    // time functions read the changed variable at once.
    QByteArray before = qgetenv("TZ");
    explicit LocalZone(const char* zone) {
        qputenv("TZ", zone);
        tzset();
    }
    ~LocalZone() {
        qputenv("TZ", before);
        tzset();
    }
};
} // namespace

// The readings every backend's cells go through: they decide what a screen
// shows for a value stored otherwise than the program writes it.
class TestStoreQueries : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The readings differ on purpose. numericOf takes a leading number, so "12abc" gives 12, but
    // it gives 0 for "0x1A". amountOf needs the whole text to be a number, so "12abc" gives 0, and
    // it reads hexadecimal, so "0x1A" gives 26. Both give 0 for "inf". bytesOf keeps ".0" on a
    // whole real, and textOf is empty for numbers.
    void cellReadings_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<double>("numeric");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("bytes");
        QTest::addColumn<QString>("text");
        const auto row = [](const char* name, int which, double numeric, double amount, const char* bytes,
                            const char* txt) {
            QTest::newRow(name) << which << numeric << amount << QString::fromUtf8(bytes)
                                << QString::fromUtf8(txt);
        };
        // which: 0 null, 1 integer 12, 2 real 2.0, 3 real 2.5, 4 "12abc", 5 " 7", 6 "0x1A", 7 "abc", 8 "inf",
        // 9 "-3.5"
        row("null", 0, 0, 0, "", "");
        row("integer", 1, 12, 12, "12", "");
        row("whole real keeps .0", 2, 2, 2, "2.0", "");
        row("real", 3, 2.5, 2.5, "2.5", "");
        row("leading number", 4, 12, 0, "12abc", "12abc");
        row("blanks before", 5, 7, 7, " 7", " 7");
        row("hexadecimal: the record readers only", 6, 0, 26, "0x1A", "0x1A");
        row("no number", 7, 0, 0, "abc", "abc");
        row("no infinity word", 8, 0, 0, "inf", "inf");
        row("negative text", 9, -3.5, -3.5, "-3.5", "-3.5");
    }
    void cellReadings() {
        QFETCH(int, which);
        QFETCH(double, numeric);
        QFETCH(double, amount);
        QFETCH(QString, bytes);
        QFETCH(QString, text);
        // The order of this array must match the "which" numbers listed in cellReadings_data.
        const Cell cells[] = {Cell{},       integer(12),    real(2),       real(2.5),     ::text("12abc"),
                              ::text(" 7"), ::text("0x1A"), ::text("abc"), ::text("inf"), ::text("-3.5")};
        const Cell& c = cells[which];
        QCOMPARE(queries::numericOf(c), numeric);
        QCOMPARE(queries::amountOf(c), amount);
        QCOMPARE(queries::bytesOf(c), bytes);
        QCOMPARE(queries::textOf(c), text);
    }

    // The grouped sums read a text amount as the record readers do; the
    // dashboard's plain total keeps the database's own reading. Both are
    // contracts a second backend must meet.
    void textAmountsInSums_data() { BackendStore::rows(); }
    // Grouped by type, boutique sums 100 + "50" + "12abc" read as 0, which is 150 over 3 records.
    // Service has one record without an amount plus 5, which is 5, and its firstKey is the lowest
    // key of that type, 4.
    void textAmountsInSums() {
        QFETCH(QString, backend);
        BackendStore s(backend);
        s->add(table::kTransactions, receipt("boutique", 100));
        s->add(table::kTransactions, receipt("boutique", "50"));
        s->add(table::kTransactions, receipt("boutique", "12abc"));
        s->add(table::kTransactions, receipt("service", Json()));
        s->add(table::kTransactions, receipt("service", 5));

        std::map<QString, queries::TypeSums> byType;
        queries::receiptsByType(*s, std::nullopt, [&](const queries::TypeSums& t) {
            // The type cell's text is a view, so it is read with textOf inside the callback and
            // the copy keeps an empty Cell.
            byType[queries::textOf(t.type)] = queries::TypeSums{{}, t.firstKey, t.count, t.amount};
        });
        QCOMPARE(byType.size(), size_t(2));
        QCOMPARE(byType["boutique"].amount, 150.0);
        QCOMPARE(byType["boutique"].count, qint64(3));
        QCOMPARE(byType["boutique"].firstKey, qint64(1));
        QCOMPARE(byType["service"].amount, 5.0);
        QCOMPARE(byType["service"].firstKey, qint64(4));

        // The plain total reads "12abc" as 12, so 100 + 50 + 12 + 5 = 167. With 3 as the bound,
        // only keys 4 and 5 count, which gives 5.
        QCOMPARE(queries::receiptTotal(*s), 167.0);
        QCOMPARE(queries::receiptTotal(*s, 3), 5.0);

        byType.clear();
        queries::receiptsByType(*s, 3, [&](const queries::TypeSums& t) {
            byType[queries::textOf(t.type)] = queries::TypeSums{{}, t.firstKey, t.count, t.amount};
        });
        QCOMPARE(byType.size(), size_t(1));
        // The record without an amount is still counted: two service records lie above key 3.
        QCOMPARE(byType["service"].count, qint64(2));
    }

    // Newest stored date first as SQLite orders values: texts byte by byte
    // above numbers above none, equal dates in key order.
    void journalOrder_data() { BackendStore::rows(); }
    // Trace of the expected order, newest first. Texts come first, byte by byte downward: "a" (key
    // 7, 0x61), "B" (key 8, 0x42), then the two equal "2024-05-02" dates in key order (1, 5), then
    // "2024-05-01" (4). The numbers follow, 7.5 (6) before 7 (3), and the record without a date
    // (2) comes last.
    void journalOrder() {
        QFETCH(QString, backend);
        BackendStore s(backend);
        const char* records[] = {
            R"({"type":"boutique","date":"2024-05-02T08:00:00.000Z","amount":1,"customerId":9})",  // 1
            R"({"type":"boutique","amount":1})",                                                   // 2
            R"({"type":"boutique","date":7,"amount":1,"customerId":9.0})",                         // 3
            R"({"type":"service","date":"2024-05-01T08:00:00.000Z","amount":1,"customerId":"9"})", // 4
            R"({"type":"boutique","date":"2024-05-02T08:00:00.000Z","amount":1,"customerId":9})",  // 5
            R"({"type":"boutique","date":7.5,"amount":1})",                                        // 6
            R"({"type":"boutique","date":"a","amount":1})",                                        // 7
            R"({"type":"boutique","date":"B","amount":1})",                                        // 8
        };
        for (const char* r : records)
            s->addText(table::kTransactions, r);
        const std::vector<qint64> order{7, 8, 1, 5, 4, 6, 3, 2};
        QCOMPARE(pageIds(*s, 100, 0), order);
        // Offset 2 and limit 3 skip 7 and 8 and return 1, 5, 4.
        QCOMPARE(pageIds(*s, 3, 2), (std::vector<qint64>{1, 5, 4}));

        std::vector<qint64> ids;
        queries::newestReceipts(*s, 4, [&](qint64 id, std::string_view) { ids.push_back(id); });
        QCOMPARE(ids, (std::vector<qint64>{7, 8, 1, 5}));
        ids.clear();
        // Only the number 9 and 9.0 match customer 9; the text "9" on record 4 does not.
        queries::receiptsOfCustomer(*s, 9, [&](const queries::ReceiptCells& r) { ids.push_back(r.id); });
        QCOMPARE(ids, (std::vector<qint64>{1, 5, 3}));

        // A module's sales: the same order within its type, pages and key bounds.
        const queries::SalesScope shop{"boutique", ""};
        ids.clear();
        queries::salesPage(*s, shop, std::nullopt, -1, 0,
                           [&](const queries::SaleCells& r) { ids.push_back(r.id); });
        // A limit of -1 returns every boutique sale; record 4, a service sale, is left out.
        QCOMPARE(ids, (std::vector<qint64>{7, 8, 1, 5, 6, 3, 2}));
        ids.clear();
        // With 4 as the key bound, the page covers boutique keys above 4, which are 7, 8, 5, 6 in
        // date order; offset 1 and limit 2 give 8 and 5. salesCountUpTo counts the keys at or
        // below 4: 1, 2 and 3.
        queries::salesPage(*s, shop, 4, 2, 1, [&](const queries::SaleCells& r) { ids.push_back(r.id); });
        QCOMPARE(ids, (std::vector<qint64>{8, 5}));
        QCOMPARE(queries::salesCountUpTo(*s, shop, 4), qint64(3));
        ids.clear();
        // Of the asked keys, 4 is a service sale and 40 does not exist, so 1 and 6 remain.
        queries::saleKeysAmong(*s, shop, {1, 4, 6, 40}, [&](qint64 id) { ids.push_back(id); });
        std::sort(ids.begin(), ids.end());
        QCOMPARE(ids, (std::vector<qint64>{1, 6}));

        // A second connection reads the same pages.
        const auto source = queries::secondConnection(*s);
        // secondConnection yields a source from which a separate queries::Connection can be opened
        // over the same data.
        QVERIFY(source);
        queries::Connection aside(*source);
        ids.clear();
        queries::salesPage(aside, shop, std::nullopt, 3, 0,
                           [&](const queries::SaleCells& r) { ids.push_back(r.id); });
        QCOMPARE(ids, (std::vector<qint64>{7, 8, 1}));
    }

    // Each stored value reaches the screens with the kind json_extract gives it.
    void cellKinds_data() { BackendStore::rows(); }
    // Each amount keeps the kind the database gives it: 12 is an integer, 2.5 and 2.0 are reals
    // (2.0 still shown with ".0"), "50" is a text, true becomes the integer 1, null is null and an
    // object comes back as text. The last record lacks every member, so all three cells are null.
    void cellKinds() {
        QFETCH(QString, backend);
        BackendStore s(backend);
        const char* amounts[] = {"12", "2.5", "2.0", "\"50\"", "true", "null", "-7", "{\"a\":1}"};
        for (const char* a : amounts)
            s->addText(table::kTransactions,
                       std::string(R"({"type":"x","description":"é","amount":)") + a + "}");
        s->addText(table::kTransactions, R"({"type":"x"})");
        std::map<qint64, QString> seen;
        queries::receiptsAbove(*s, 0, [&](const queries::ReceiptCells& r) {
            seen[r.id] = shown(r.amount) + QLatin1Char('|') + shown(r.description) + QLatin1Char('|') +
                         shown(r.customerName);
        });
        const QString text = QStringLiteral("|text:é|null:");
        QCOMPARE(seen[1], QStringLiteral("integer:12") + text);
        QCOMPARE(seen[2], QStringLiteral("real:2.5") + text);
        QCOMPARE(seen[3], QStringLiteral("real:2.0") + text);
        QCOMPARE(seen[4], QStringLiteral("text:50") + text);
        QCOMPARE(seen[5], QStringLiteral("integer:1") + text);
        QCOMPARE(seen[6], QStringLiteral("null:") + text);
        QCOMPARE(seen[7], QStringLiteral("integer:-7") + text);
        QVERIFY(seen[8].startsWith(QStringLiteral("text:{")));
        QCOMPARE(seen[9], QStringLiteral("null:|null:|null:"));
        // The plain total: numbers, true as 1, the text by its number.
        QCOMPARE(queries::receiptTotal(*s), 12 + 2.5 + 2 + 50 + 1 - 7);
    }

    // Days are the process's local days, wherever the server is.
    void localDays_data() { BackendStore::rows(); }
    void localDays() {
        QFETCH(QString, backend);
        // The zone is declared before the store, so it is in force while the store opens and is
        // restored only after the store is destroyed.
        LocalZone zone("Indian/Antananarivo"); // UTC+3
        BackendStore s(backend);
        const auto at = [&](const char* type, const char* date, int amount) {
            s->add(table::kTransactions, Json{{"type", type}, {"date", date}, {"amount", amount}});
            s->add(table::kExpenses, Json{{"category", "Loyer"}, {"date", date}, {"amount", amount * 10}});
        };
        // 20:59:59.999Z is 23:59:59.999 local on 30 April, while 21:00Z is local midnight on 1
        // May.
        at("boutique", "2024-04-30T20:59:59.999Z", 1); // 30 April, local
        at("boutique", "2024-04-30T21:00:00.000Z", 2); // 1 May
        at("service", "2024-05-01T12:00:00.000Z", 4);
        at("boutique", "2024-05-01T21:00:00.000Z", 8);  // 2 May
        at("boutique", "2024-05-02T21:00:00.000Z", 16); // 3 May: past the end
        const QDate may1(2024, 5, 1), may2(2024, 5, 2), may3(2024, 5, 3);

        std::map<QDate, double> days;
        // The end day is excluded. 30 April has 1, 1 May has 2 + 4 = 6 and 2 May has 8; the 16
        // falls on 3 May and is dropped.
        queries::receiptsByLocalDay(*s, QDate(2024, 4, 30), may3,
                                    [&](const QDate& d, double a) { days[d] += a; });
        QCOMPARE(days, (std::map<QDate, double>{{QDate(2024, 4, 30), 1}, {may1, 6}, {may2, 8}}));

        std::map<std::pair<QString, QDate>, double> byType;
        // Each bucket runs from its day to the next bucket or to the end. 30 April lies before the
        // first bucket and is left out, leaving three type and bucket pairs.
        queries::receiptsByTypeAndBucket(*s, {may1, may2}, may3,
                                         [&](const Cell& t, const QDate& b, double a) {
                                             byType[{queries::textOf(t), b}] += a;
                                         });
        QCOMPARE(byType.size(), size_t(3));
        QCOMPARE((byType[{QStringLiteral("boutique"), may1}]), 2.0);
        QCOMPARE((byType[{QStringLiteral("service"), may1}]), 4.0);
        QCOMPARE((byType[{QStringLiteral("boutique"), may2}]), 8.0);

        days.clear();
        // A single bucket from 1 May to the end gathers the expenses 20 + 40 + 80 = 140.
        queries::expensesByBucket(*s, {may1}, may3, [&](const QDate& d, double a) { days[d] += a; });
        QCOMPARE(days, (std::map<QDate, double>{{may1, 140}}));

        const QDateTime from = may1.startOfDay(Qt::LocalTime), to = may2.startOfDay(Qt::LocalTime);
        // Between local midnight on 1 May and on 2 May, the sales are 2 + 4 = 6, and recordMembers
        // returns the same two amounts within the DateRange.
        QCOMPARE(queries::receiptTotalBetween(*s, from, to), 6.0);
        std::vector<qint64> ids;
        queries::recordMembers(*s, table::kTransactions, {"amount"}, queries::DateRange{from, to},
                               [&](const StoredFields& f) { ids.push_back(qint64(f[0].number)); });
        QCOMPARE(ids, (std::vector<qint64>{2, 4}));
    }

    // Expenses: groups by stored category, one day's records, and members the
    // quick reading refuses read by the database.
    void expenseFigures_data() { BackendStore::rows(); }
    // Loyer sums 100 + "50" + "12abc" read as 0, which is 150 from key 1. A null category and a
    // missing one fall into the same null group: 3 + 4 = 7 from key 4.
    void expenseFigures() {
        QFETCH(QString, backend);
        BackendStore s(backend);
        const char* records[] = {
            R"({"category":"Loyer","date":"2024-05-01T00:00:00.000Z","amount":100})",
            R"({"category":"Loyer","date":"2024-05-01T00:00:00.000Z","amount":"50"})",
            R"({"category":"Loyer","date":"2024-05-02T00:00:00.000Z","amount":"12abc"})",
            R"({"category":null,"date":"2024-05-01T00:00:00.000Z","amount":3})",
            R"({"date":"2024-05-01T00:00:00.000Z","amount":4,"description":"\ud83d\ude00"})",
        };
        for (const char* r : records)
            s->addText(table::kExpenses, r);
        std::map<QString, std::pair<qint64, double>> groups;
        queries::expensesByCategory(*s, [&](const Cell& c, qint64 first, double amount) {
            groups[shown(c)] = {first, amount};
        });
        QCOMPARE(groups.size(), size_t(2));
        QCOMPARE(groups[QStringLiteral("text:Loyer")], (std::pair<qint64, double>{1, 150}));
        QCOMPARE(groups[QStringLiteral("null:")], (std::pair<qint64, double>{4, 7}));

        std::vector<qint64> ids;
        // With 1 as the key bound, key 1 is skipped and the other 1 May expenses come back; key 3
        // is dated 2 May.
        queries::expensesOfDay(*s, QDate(2024, 5, 1), 1, [&](qint64 id, const Cell&) { ids.push_back(id); });
        QCOMPARE(ids, (std::vector<qint64>{2, 4, 5}));

        std::vector<double> amounts;
        std::string description;
        queries::recordMembers(*s, table::kExpenses, {"amount", "description"}, std::nullopt,
                               [&](const StoredFields& f) {
                                   amounts.push_back(f[0].number);
                                   description = f[1].text;
                               });
        // The fields that recordMembers returns give 0 for the text amounts "50" and "12abc". The
        // escaped surrogate pair arrives decoded as one UTF-8 character.
        QCOMPARE(amounts, (std::vector<double>{100, 0, 0, 3, 4}));
        QCOMPARE(description, std::string("\U0001F600"));
    }

    // The counters of the dashboard over values stored otherwise than the program writes them.
    void dashboardCounts_data() { BackendStore::rows(); }
    void dashboardCounts() {
        QFETCH(QString, backend);
        BackendStore s(backend);
        for (const char* stock :
             {"", R"(,"stock":3)", R"(,"stock":"4x")", R"(,"stock":"12")", R"(,"stock":true)",
              R"(,"stock":10)", R"(,"stock":null)", R"(,"stock":5.0)"})
            s->addText(table::kProducts, std::string(R"({"name":"p")") + stock + "}");
        // Counted as low stock: a missing or null stock, 3, "4x" and true. Not counted: "12", 10
        // and 5.0.
        QCOMPARE(queries::lowStockCount(*s), qint64(5));
        std::vector<qint64> low;
        queries::lowStockProducts(*s, [&](qint64 id, std::string_view) { low.push_back(id); });
        std::sort(low.begin(), low.end());
        QCOMPARE(low, (std::vector<qint64>{1, 2, 3, 5, 7}));

        for (const char* running : {"true", "1", "false", "\"true\"", "1.0"})
            s->addText(table::kCyberMachines, std::string(R"({"pcNumber":1,"isRunning":)") + running + "}");
        // The running machines are true, 1 and 1.0; false and the text "true" are not counted.
        QCOMPARE(queries::runningMachineCount(*s), qint64(3));

        for (const char* rental :
             {R"({"status":"active","mediaId":1,"expectedReturnDate":"2024-05-01T00:00:00.000Z"})",
              R"({"status":"active","mediaId":1,"expectedReturnDate":"2024-06-01T00:00:00.000Z"})",
              R"({"status":"active","mediaId":2,"expectedReturnDate":5})", R"({"status":"active"})",
              R"({"status":"returned","mediaId":1,"expectedReturnDate":"2024-01-01T00:00:00.000Z"})"})
            s->addText(table::kRentals, rental);
        // On 15 May, the rental due on 1 June is not yet late and the returned one is left out.
        // The total of 2 therefore rests on how the number date and the missing date are read.
        QCOMPARE(queries::overdueRentalCount(*s, QDateTime(QDate(2024, 5, 15), QTime(0, 0), Qt::UTC)),
                 qint64(2));
        std::map<QString, qint64> active;
        // Active rentals are grouped by mediaId cell; the one without a mediaId forms a null
        // group, and the returned rental is not counted.
        queries::activeRentalsByMedia(*s, [&](const Cell& m, qint64 n) { active[shown(m)] = n; });
        QCOMPARE(active, (std::map<QString, qint64>{{QStringLiteral("integer:1"), 2},
                                                    {QStringLiteral("integer:2"), 1},
                                                    {QStringLiteral("null:"), 1}}));
    }

    // The catalogue's cards skip the posters' megabytes; the import's odd
    // identities come as the database reads them; closings and backups.
    void mediaClosingsAndBackups_data() { BackendStore::rows(); }
    // Card 1 comes back without its 5000-character poster, and the poster flag says it has one. An
    // empty poster gives no flag and stays in the record. mediaPoster returns the full text, or an
    // empty QString when there is none.
    void mediaClosingsAndBackups() {
        QFETCH(QString, backend);
        BackendStore s(backend);
        s->addText(table::kMedias,
                   R"({"title":"Été","category":"Film","posterBase64":")" + std::string(5000, 'A') + R"("})");
        s->addText(table::kMedias, R"({"title":"Court","posterBase64":""})");
        s->addText(table::kMedias, R"({"title":"\u00c9t\u00e9 2","language":"fr"})");
        std::map<qint64, std::pair<Json, std::optional<bool>>> cards;
        queries::mediaCards(*s, {"title"}, [&](qint64 id, const Json& r, std::optional<bool> poster) {
            cards[id] = {r, poster};
        });
        QCOMPARE(cards.size(), size_t(3));
        QCOMPARE(QString::fromStdString(cards[1].first.dump()),
                 QStringLiteral(R"({"id":1,"title":"Été","category":"Film"})"));
        QCOMPARE(cards[1].second, std::optional<bool>(true));
        QCOMPARE(cards[2].second, std::nullopt);
        QVERIFY(cards[2].first.contains("posterBase64"));
        QCOMPARE(queries::mediaPoster(*s, 1).size(), 5000);
        QCOMPARE(queries::mediaPoster(*s, 3), QString());

        std::vector<Json> odd;
        qint64 expected = 0;
        queries::MediaIdentityReading reading{
            [&](qint64 n) { expected = n; },
            [&](std::string_view record) { return record.find("\\u") == std::string_view::npos; },
            [&](std::string_view fields) { odd.push_back(Json::parse(fields)); }};
        queries::mediaIdentities(*s, reading);
        QCOMPARE(expected, qint64(3));
        QCOMPARE(odd.size(), size_t(1));
        QCOMPARE(odd[0].dump(), Json::parse(R"(["Été 2",null,"fr"])").dump());

        s->addText("closings", R"({"day":"2024-05-01","total":1})");
        s->addText("closings", R"({"day":"2024-05-02","total":2})");
        s->addText("closings", R"({"day":"2024-05-01","total":3})");
        // Of the two closings for 1 May, the one with the higher key, 3, is returned as its stored
        // text with the id first. An empty day also returns key 3, and a day without closings
        // returns nothing.
        QCOMPARE(queries::lastClosing(*s, QStringLiteral("2024-05-01")),
                 std::optional<std::string>(R"({"id":3,"day":"2024-05-01","total":3})"));
        QVERIFY(queries::lastClosing(*s, QString())->find("\"total\":3") != std::string::npos);
        QCOMPARE(queries::lastClosing(*s, QStringLiteral("2024-05-03")), std::nullopt);

        s->clear(table::kExpenses);
        s->addText(table::kExpenses, R"({"description":"é"})");
        s->addText(table::kExpenses, R"({"description":"b"})");
        // The byte size equals the total length of the texts in key order. "é" still precedes "b"
        // even though byte order would put "b" first.
        const qint64 bytes = queries::storedRecordBytes(*s, {table::kExpenses});
        std::string all;
        queries::recordTextsInKeyOrder(*s, table::kExpenses, [&](std::string_view r) { all += r; });
        QCOMPARE(qint64(all.size()), bytes);
        QVERIFY(all.find("\"é\"") < all.find("\"b\""));
    }

    void keysStopWhenAsked_data() { BackendStore::rows(); }
    // countUpTo counts keys at or below 3, and countAbove counts 4 and 5. keysUpTo stops once the
    // callback returns false: 1 < 2 continues, 2 < 2 stops, so seen ends at 2.
    void keysStopWhenAsked() {
        QFETCH(QString, backend);
        BackendStore s(backend);
        for (int i = 0; i < 5; ++i)
            s->add(table::kExpenses, Json{{"category", "Loyer"}, {"amount", 1}});
        QCOMPARE(queries::highestKey(*s, table::kExpenses), std::optional<qint64>(5));
        QCOMPARE(queries::countUpTo(*s, table::kExpenses, 3), qint64(3));
        QCOMPARE(queries::countAbove(*s, table::kExpenses, 3), qint64(2));
        int seen = 0;
        queries::keysUpTo(*s, table::kExpenses, 4, [&](qint64) { return ++seen < 2; });
        QCOMPARE(seen, 2);
        s->clear(table::kExpenses);
        QVERIFY(!queries::highestKey(*s, table::kExpenses));
        QCOMPARE(queries::recordCount(*s, table::kExpenses), qint64(0));
    }

    void barcodes_data() { BackendStore::rows(); }
    // The store files each code under the GTIN it stands for and the database
    // refuses a second holder, across products and media, whoever writes.
    void barcodes() {
        QFETCH(QString, backend);
        BackendStore s(backend);
        // True when the store refuses the record for a code held by (holderTable, holderId), storing nothing.
        auto refused = [&](std::string_view table, const Json& record, const char* holderTable,
                           qint64 holderId) -> bool {
            // True only when the add throws BarcodeTakenError naming the expected holder and the
            // table's count is unchanged. No throw means the record was stored, and any other
            // exception propagates.
            const int64_t before = s->count(table);
            try {
                s->add(table, record);
            } catch (const BarcodeTakenError& e) {
                return e.holderTable == holderTable && e.holderId == holderId && s->count(table) == before;
            }
            return false;
        };
        auto holder = [&](std::string_view key) {
            const auto h = queries::barcodeHolder(*s, key);
            return h ? h->table + " " + std::to_string(h->id) : std::string();
        };
        const qint64 a =
            s->add(table::kProducts, Json{{"name", "A"}, {"barcode", "036000291452"}}).get<qint64>();
        // The 12-digit "036000291452", the 13-digit "0036000291452" and " 00036000291452 " with
        // blanks all file the same 14-digit key, "00036000291452", so each later one is refused.
        QVERIFY(refused(table::kProducts, Json{{"name", "B"}, {"barcode", "0036000291452"}}, "products", a));
        QVERIFY(
            refused(table::kMedias, Json{{"title", "B"}, {"barcode", " 00036000291452 "}}, "products", a));
        // A number in barcode stores the product but files no key, as the final key set shows.
        s->add(table::kProducts, Json{{"name", "C"}, {"barcode", 36000291452}}); // a number is no barcode
        const qint64 d =
            s->add(table::kProducts, Json{{"name", "D"}, {"barcode", "CODE \"128\"\\é"}}).get<qint64>();
        // Codes that are not digits are filed as typed, with case kept, so "code…" and "CODE…" do
        // not clash.
        s->add(table::kMedias, Json{{"title", "E"}, {"barcode", "code \"128\"\\é"}}); // texts as typed
        QVERIFY(refused(table::kMedias, Json{{"title", "F"}, {"barcode", "CODE \"128\"\\é"}}, "products", d));
        // A code that is an EAN-8 and a UPC-E holds both GTINs.
        const qint64 g =
            s->add(table::kMedias, Json{{"title", "G"}, {"poster", "data:x"}, {"barcode", "01234565"}})
                .get<qint64>();
        // "01234565" files two keys: "00000001234565" as an EAN-8 and "00012345000065" from its
        // UPC-E expansion "012345000065"; either one is refused.
        QVERIFY(refused(table::kProducts, Json{{"name", "H"}, {"barcode", "012345000065"}}, "medias", g));
        QVERIFY(refused(table::kProducts, Json{{"name", "H"}, {"barcode", "00000001234565"}}, "medias", g));
        QCOMPARE(holder("00000001234565"), "medias " + std::to_string(g));
        QCOMPARE(holder("00012345000065"), "medias " + std::to_string(g));
        QCOMPARE(holder("' OR '1'='1"), std::string());

        // A new code frees the old one; a stock update leaves it; a deletion frees it.
        QVERIFY(s->update(table::kProducts, Json(a), Json{{"barcode", "4006381333931"}}));
        // An update that does not touch barcode keeps the code filed under product a.
        QVERIFY(s->update(table::kProducts, Json(a), Json{{"stock", 3}}));
        QCOMPARE(holder("04006381333931"), "products " + std::to_string(a));
        const qint64 i =
            s->add(table::kMedias, Json{{"title", "I"}, {"barcode", "036000291452"}}).get<qint64>();
        QVERIFY(refused(table::kMedias, Json{{"title", "J"}, {"barcode", "4006381333931"}}, "products", a));
        // Replacing the record without a barcode frees its key, and removing medium i frees its
        // key as well.
        s->put(table::kProducts, Json{{"id", a}, {"name", "A"}}); // its code taken off
        QCOMPARE(holder("04006381333931"), std::string());
        QVERIFY(s->remove(table::kMedias, Json(i)));
        QCOMPARE(holder("00036000291452"), std::string());
        // A refused write inside a group the caller carries on leaves every
        // code where it was, the first of two keys filed included.
        s->put(table::kMedias, Json{{"id", g}, {"title", "G"}});
        const qint64 k =
            s->add(table::kProducts, Json{{"name", "K"}, {"barcode", "012345000065"}}).get<qint64>();
        // Product a's new code would file two keys. The first, "00000001234565", is free, but the
        // second is held by k, so the write is refused and the first is not left filed. The group
        // then goes on and commits a's "96385074".
        s->transaction([&] {
            QVERIFY(refused(table::kProducts, Json{{"id", a}, {"name", "A"}, {"barcode", "01234565"}},
                            "products", k));
            QCOMPARE(holder("00000001234565"), std::string());
            s->put(table::kProducts, Json{{"id", a}, {"name", "A"}, {"barcode", "96385074"}});
        });
        QCOMPARE(holder("00000096385074"), "products " + std::to_string(a));
        QCOMPARE(holder("00012345000065"), "products " + std::to_string(k));
        QCOMPARE(holder("00000001234565"), std::string());
        s->add(table::kMedias, Json{{"title", "L"}, {"barcode", "00000001234565"}});
        std::set<std::string> keys;
        queries::barcodeKeys(*s, [&](std::string_view key) { keys.emplace(key); });
        // The keys are a's "96385074", D, E, K's UPC-E key and L's, which was written as 14 digits
        // and files only that key.
        QCOMPARE(keys, (std::set<std::string>{"00000096385074", "CODE \"128\"\\é", "code \"128\"\\é",
                                              "00012345000065", "00000001234565"}));
        s->clear(table::kMedias);
        keys.clear();
        queries::barcodeKeys(*s, [&](std::string_view key) { keys.emplace(key); });
        // Clearing the media frees the keys of E and L.
        QCOMPARE(keys, (std::set<std::string>{"00000096385074", "CODE \"128\"\\é", "00012345000065"}));
    }
};

// Runs without a GUI application; the .moc include is needed for the Q_OBJECT class declared in
// this .cpp file.
QTEST_GUILESS_MAIN(TestStoreQueries)
#include "tst_StoreQueries.moc"
