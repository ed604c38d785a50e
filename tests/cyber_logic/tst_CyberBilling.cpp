/*
 * Tests the cyber post's pure computations at a fixed instant: stopwatch seconds from a machine
 * record, duration text, billed minutes, the amount with its minimum, and pricing read from a
 * settings record. Each elapsed-seconds row is checked on both the raw `Json` and the typed
 * `CyberMachine`, so the two readers must agree. `kNow` stands in for the clock, so running
 * periods are computed against 08:30:00 UTC.
 */
#include "modules/cyber/logic/CyberBilling.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace korivano;

// Allows `Json` as a QTest column type.
Q_DECLARE_METATYPE(Json)

namespace {
// 2024-05-01T08:30:00.000Z
const qint64 kNow = QDateTime(QDate(2024, 5, 1), QTime(8, 30), Qt::UTC).toMSecsSinceEpoch();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Builds settings with only the two fields that billing reads.
CyberSettings pricing(double perMinute, double minimum) {
    CyberSettings p;
    p.pricePerMinute = perMinute;
    p.minimumAmount = minimum;
    return p;
}
} // namespace

// The cyber post's computations: stopwatch, duration format, minutes and amount.
class TestCyberBilling : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The result is the stored `elapsedSeconds` plus, only while running with a readable
    // `startedAt`, the whole seconds from start to `kNow`. A start in the future adds nothing, and
    // non-numeric or null stored values count 0 while numeric text is read.
    void elapsedSeconds_data() {
        QTest::addColumn<Json>("machine");
        QTest::addColumn<qint64>("seconds");
        QTest::newRow("never ran") << Json{{"isRunning", false}, {"elapsedSeconds", 0}} << qint64(0);
        QTest::newRow("stopped with time")
            << Json{{"isRunning", false}, {"startedAt", ""}, {"elapsedSeconds", 60}} << qint64(60);
        // 08:28:29.500 to 08:30:00 is 90.5 s, truncated to 90.
        QTest::newRow("running: fraction of a second dropped")
            << Json{{"isRunning", true}, {"startedAt", "2024-05-01T08:28:29.500Z"}, {"elapsedSeconds", 0}}
            << qint64(90);
        QTest::newRow("running: 999 ms is no second yet")
            << Json{{"isRunning", true}, {"startedAt", "2024-05-01T08:29:59.001Z"}, {"elapsedSeconds", 0}}
            << qint64(0);
        // 30 stored plus 30 running gives 60.
        QTest::newRow("resumed: both periods add up")
            << Json{{"isRunning", true}, {"startedAt", "2024-05-01T08:29:30.000Z"}, {"elapsedSeconds", 30}}
            << qint64(60);
        QTest::newRow("start in the future: the period counts 0")
            << Json{{"isRunning", true}, {"startedAt", "2024-05-01T09:00:00.000Z"}, {"elapsedSeconds", 45}}
            << qint64(45);
        QTest::newRow("start without milliseconds")
            << Json{{"isRunning", true}, {"startedAt", "2024-05-01T08:29:00Z"}, {"elapsedSeconds", 0}}
            << qint64(60);
        QTest::newRow("running without a start")
            << Json{{"isRunning", true}, {"startedAt", ""}, {"elapsedSeconds", 12}} << qint64(12);
        QTest::newRow("running, start absent")
            << Json{{"isRunning", true}, {"elapsedSeconds", 12}} << qint64(12);
        QTest::newRow("unreadable start")
            << Json{{"isRunning", true}, {"startedAt", "hier"}, {"elapsedSeconds", 5}} << qint64(5);
        QTest::newRow("stopped keeps no running period")
            << Json{{"isRunning", false}, {"startedAt", "2024-05-01T08:00:00.000Z"}, {"elapsedSeconds", 7}}
            << qint64(7);
        QTest::newRow("elapsed absent")
            << Json{{"isRunning", true}, {"startedAt", "2024-05-01T08:29:00.000Z"}} << qint64(60);
        QTest::newRow("elapsed not a number")
            << Json{{"isRunning", false}, {"elapsedSeconds", "beaucoup"}} << qint64(0);
        QTest::newRow("elapsed as a numeric text")
            << Json{{"isRunning", false}, {"elapsedSeconds", "120"}} << qint64(120);
        QTest::newRow("elapsed null") << Json{{"isRunning", false}, {"elapsedSeconds", nullptr}} << qint64(0);
        QTest::newRow("100 hours") << Json{{"isRunning", false}, {"elapsedSeconds", 360000}}
                                   << qint64(360000);
        QTest::newRow("empty record") << Json::object() << qint64(0);
    }
    void elapsedSeconds() {
        QFETCH(Json, machine);
        QFETCH(qint64, seconds);
        QCOMPARE(computeElapsedSeconds(machine, kNow), seconds);
        // The typed record reads the same.
        QCOMPARE(computeElapsedSeconds(CyberMachine::fromJson(machine), kNow), seconds);
    }

    // Durations are mm:ss under an hour and hh:mm:ss from an hour on, with hours not wrapped at
    // 24. Fractions are dropped from the text. Billed minutes round up any started minute: 0.2 s
    // bills 1, 61 s bills 2 and 601 s bills 11. Negative and NaN inputs give 00:00 and 0.
    void durationAndMinutes_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<qint64>("minutes");
        QTest::newRow("zero") << 0.0 << "00:00" << qint64(0);
        QTest::newRow("one second") << 1.0 << "00:01" << qint64(1);
        QTest::newRow("a fifth of a second") << 0.2 << "00:00" << qint64(1);
        QTest::newRow("59") << 59.0 << "00:59" << qint64(1);
        QTest::newRow("59.9") << 59.9 << "00:59" << qint64(1);
        QTest::newRow("60") << 60.0 << "01:00" << qint64(1);
        QTest::newRow("61") << 61.0 << "01:01" << qint64(2);
        QTest::newRow("307") << 307.0 << "05:07" << qint64(6);
        QTest::newRow("10 min 1 s") << 601.0 << "10:01" << qint64(11);
        QTest::newRow("one hour") << 3600.0 << "01:00:00" << qint64(60);
        QTest::newRow("1 h 1 min 1 s") << 3661.0 << "01:01:01" << qint64(62);
        QTest::newRow("100 hours") << 360000.0 << "100:00:00" << qint64(6000);
        QTest::newRow("negative") << -5.0 << "00:00" << qint64(0);
        QTest::newRow("not a number") << kNaN << "00:00" << qint64(0);
    }
    void durationAndMinutes() {
        QFETCH(double, seconds);
        QFETCH(QString, duration);
        QFETCH(qint64, minutes);
        QCOMPARE(formatDuration(seconds), duration);
        QCOMPARE(billedMinutes(seconds), minutes);
    }

    // The amount is billed minutes × price. The minimum replaces it only when that base is above
    // zero but below the minimum: 59 s at 100 is 100, raised to 500. 300 s is exactly 500, so it
    // is not flagged. Zero seconds or a price of zero or less gives 0, and 90 s at 37.5 is 2 ×
    // 37.5 = 75, left unrounded.
    void amount_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<double>("perMinute");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("amount");
        QTest::addColumn<bool>("minimumApplied");
        QTest::newRow("1 s at 100") << 1.0 << 100.0 << 0.0 << 100.0 << false;
        QTest::newRow("59 s at 100, minimum 500") << 59.0 << 100.0 << 500.0 << 500.0 << true;
        QTest::newRow("10 min 1 s at 100, minimum 500") << 601.0 << 100.0 << 500.0 << 1100.0 << false;
        QTest::newRow("base equal to the minimum") << 300.0 << 100.0 << 500.0 << 500.0 << false;
        QTest::newRow("nothing billed, minimum set") << 0.0 << 100.0 << 500.0 << 0.0 << false;
        QTest::newRow("price 0") << 60.0 << 0.0 << 500.0 << 0.0 << false;
        QTest::newRow("negative price") << 60.0 << -100.0 << 0.0 << 0.0 << false;
        QTest::newRow("decimal price kept unrounded") << 90.0 << 37.5 << 0.0 << 75.0 << false;
        QTest::newRow("100 hours") << 360000.0 << 100.0 << 500.0 << 600000.0 << false;
    }
    void amount() {
        QFETCH(double, seconds);
        QFETCH(double, perMinute);
        QFETCH(double, minimum);
        QFETCH(double, amount);
        QFETCH(bool, minimumApplied);
        QCOMPARE(cyberAmount(seconds, pricing(perMinute, minimum)), amount);
        QCOMPARE(korivano::minimumApplied(seconds, pricing(perMinute, minimum)), minimumApplied);
    }

    // A missing record, missing fields, non-numeric text or "Infinity" read as 0. Numeric text is
    // trimmed and read, so " 500 " gives 500.
    void pricingRecord_data() {
        QTest::addColumn<bool>("present");
        QTest::addColumn<Json>("record");
        QTest::addColumn<double>("perMinute");
        QTest::addColumn<double>("minimum");
        QTest::newRow("no record") << false << Json() << 0.0 << 0.0;
        QTest::newRow("seeded") << true << Json{{"id", 1}, {"pricePerMinute", 100}, {"minimumAmount", 0}}
                                << 100.0 << 0.0;
        QTest::newRow("fields absent") << true << Json{{"id", 1}} << 0.0 << 0.0;
        QTest::newRow("not numbers") << true
                                     << Json{{"id", 1}, {"pricePerMinute", "cent"}, {"minimumAmount", "x"}}
                                     << 0.0 << 0.0;
        QTest::newRow("numeric texts")
            << true << Json{{"id", 1}, {"pricePerMinute", "150"}, {"minimumAmount", " 500 "}} << 150.0
            << 500.0;
        QTest::newRow("infinite") << true << Json{{"id", 1}, {"pricePerMinute", "Infinity"}} << 0.0 << 0.0;
    }
    void pricingRecord() {
        QFETCH(bool, present);
        QFETCH(Json, record);
        QFETCH(double, perMinute);
        QFETCH(double, minimum);
        // `std::optional(record)` deduces `std::optional<Json>`; `nullopt` stands for a store with
        // no pricing record.
        const CyberSettings read = readCyberPricing(present ? std::optional(record) : std::nullopt);
        QCOMPARE(read.pricePerMinute, perMinute);
        QCOMPARE(read.minimumAmount, minimum);
        // Without a pricing every amount is 0.
        if (perMinute == 0)
            QCOMPARE(cyberAmount(3600, read), 0.0);
    }
};

// These checks need no widgets, so the GUI-less application object is enough.
QTEST_GUILESS_MAIN(TestCyberBilling)
#include "tst_CyberBilling.moc"
