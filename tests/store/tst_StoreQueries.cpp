#include "store/Keys.h"
#include "store/Store.h"
#include "store/queries/Cells.h"
#include "store/queries/Expenses.h"
#include "store/queries/Receipts.h"
#include "store/queries/Tables.h"
#include "support/TempStore.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <map>

using namespace korivano;
using queries::Cell;

namespace {
Cell text(std::string_view t) {
    return Cell{Cell::Kind::Text, t, 0};
}
Cell integer(double n) {
    return Cell{Cell::Kind::Integer, {}, n};
}
Cell real(double n) {
    return Cell{Cell::Kind::Real, {}, n};
}

Json receipt(const char* type, Json amount) {
    Json r{{"type", type}, {"description", "x"}, {"date", "2024-05-01T08:30:00.000Z"}};
    if (!amount.is_null())
        r["amount"] = std::move(amount);
    return r;
}
} // namespace

// The readings every backend's cells go through: they decide what a screen
// shows for a value stored otherwise than the program writes it.
class TestStoreQueries : public QObject {
    Q_OBJECT
private Q_SLOTS:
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
    void textAmountsInSums() {
        test::TempStore s;
        s->add(table::kTransactions, receipt("boutique", 100));
        s->add(table::kTransactions, receipt("boutique", "50"));
        s->add(table::kTransactions, receipt("boutique", "12abc"));
        s->add(table::kTransactions, receipt("service", Json()));
        s->add(table::kTransactions, receipt("service", 5));

        std::map<QString, queries::TypeSums> byType;
        queries::receiptsByType(*s, std::nullopt, [&](const queries::TypeSums& t) {
            byType[queries::textOf(t.type)] = queries::TypeSums{{}, t.firstKey, t.count, t.amount};
        });
        QCOMPARE(byType.size(), size_t(2));
        QCOMPARE(byType["boutique"].amount, 150.0);
        QCOMPARE(byType["boutique"].count, qint64(3));
        QCOMPARE(byType["boutique"].firstKey, qint64(1));
        QCOMPARE(byType["service"].amount, 5.0);
        QCOMPARE(byType["service"].firstKey, qint64(4));

        QCOMPARE(queries::receiptTotal(*s), 167.0);
        QCOMPARE(queries::receiptTotal(*s, 3), 5.0);

        byType.clear();
        queries::receiptsByType(*s, 3, [&](const queries::TypeSums& t) {
            byType[queries::textOf(t.type)] = queries::TypeSums{{}, t.firstKey, t.count, t.amount};
        });
        QCOMPARE(byType.size(), size_t(1));
        QCOMPARE(byType["service"].count, qint64(2));
    }

    void keysStopWhenAsked() {
        test::TempStore s;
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
};

QTEST_GUILESS_MAIN(TestStoreQueries)
#include "tst_StoreQueries.moc"
