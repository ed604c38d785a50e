/*
 * Tests the formatting helpers: half-up rounding, money and grouped digits, French amounts in
 * words, local-time date patterns, customer labels and clock-based invoice numbers. Most checks
 * are table-driven: each `_data` slot fills named rows and its matching slot fetches one row at a
 * time and compares. `initTestCase` runs before every other slot and fixes the process time zone
 * at UTC+3, so every expected date and invoice number is written in that local time.
 */
#include "core/Format.h"

#include "store/Records.h"
#include "support/FixedClock.h"

#include <QtTest>

#include <ctime>
#include <limits>

using namespace korivano;

// Registers `Json` with Qt's meta-type system so it can be a QTest column type and be read back
// with `QFETCH`.
Q_DECLARE_METATYPE(korivano::Json)

namespace {
// Non-finite inputs feed rows checking that a NaN or infinite amount formats as zero and reads as
// "zéro".
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInfinity = std::numeric_limits<double>::infinity();
} // namespace

class TestFormat : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void roundHalfUp_data();
    void roundHalfUp();
    void money_data();
    void money();
    void words_data();
    void words();
    void wordsOfHugeAmountsNeverFail();
    void formatDate_data();
    void formatDate();
    void formatDateOfUnreadableInstant();
    void customerLabel_data();
    void customerLabel();
    void invoiceNumber();
};

// QtTest calls this slot first, so the zone set here governs all date and invoice-number rows that
// follow.
void TestFormat::initTestCase() {
    // Madagascar time, UTC+3 all year: local dates differ from UTC ones after 21:00 UTC.
    qputenv("TZ", "Indian/Antananarivo");
    // `tzset` makes the C library read the new `TZ` value in the running process; without it,
    // local conversions could keep the zone the process started with.
    tzset();
    // Fails here, in one place, if the zone did not take effect: midnight UTC must read 03:00
    // locally, rather than every date row failing later.
    QCOMPARE(QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC).toLocalTime().time(), QTime(3, 0));
}

void TestFormat::roundHalfUp_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("rounded");
    QTest::newRow("2.5 up") << 2.5 << 3.0;
    QTest::newRow("-2.5 up") << -2.5 << -2.0;
    QTest::newRow("-1.5 up") << -1.5 << -1.0;
    QTest::newRow("999.5") << 999.5 << 1000.0;
    QTest::newRow("-0.5 to zero") << -0.5 << 0.0;
    // This is the largest double below 0.5. Adding 0.5 to it rounds to exactly 1.0 in double
    // arithmetic, so the row catches an implementation built on `floor(x + 0.5)`.
    QTest::newRow("just below a half") << 0.49999999999999994 << 0.0;
    QTest::newRow("-2.6") << -2.6 << -3.0;
    // value + 0.5 is not representable here and would round to the even neighbour.
    QTest::newRow("odd integer above 2^52") << 4503599627370497.0 << 4503599627370497.0;
}

// Compares exact doubles, so the helper's result must equal the expected integer value with no
// stray fraction.
void TestFormat::roundHalfUp() {
    QFETCH(double, value);
    QFETCH(double, rounded);
    QCOMPARE(korivano::roundHalfUp(value), rounded);
}

// Each value has two forms: `formatMoney` groups by dots and appends " Ar", and
// `formatGroupedDigits` groups by spaces. The value is rounded half up before grouping. For
// example, 1234567.6 becomes 1234568, giving "1.234.568 Ar".
void TestFormat::money_data() {
    QTest::addColumn<Json>("value");
    QTest::addColumn<QString>("money");
    QTest::addColumn<QString>("grouped");
    QTest::newRow("zero") << Json(0) << "0 Ar"
                          << "0";
    QTest::newRow("1500") << Json(1500) << "1.500 Ar"
                          << "1 500";
    QTest::newRow("three digits") << Json(999) << "999 Ar"
                                  << "999";
    QTest::newRow("six digits") << Json(100000) << "100.000 Ar"
                                << "100 000";
    QTest::newRow("rounded up") << Json(1234567.6) << "1.234.568 Ar"
                                << "1 234 568";
    QTest::newRow("grouped example") << Json(1234567) << "1.234.567 Ar"
                                     << "1 234 567";
    QTest::newRow("negative") << Json(-2500) << "-2.500 Ar"
                              << "-2 500";
    QTest::newRow("negative grouped") << Json(-1234567) << "-1.234.567 Ar"
                                      << "-1 234 567";
    // Both -0.4 and -0.5 round to zero, and the text shows no minus sign for a zero result.
    QTest::newRow("-0.4 has no sign") << Json(-0.4) << "0 Ar"
                                      << "0";
    QTest::newRow("-0.5 has no sign") << Json(-0.5) << "0 Ar"
                                      << "0";
    QTest::newRow("999.5") << Json(999.5) << "1.000 Ar"
                           << "1 000";
    // Half-up rounding takes -1.5 to -1, not to -2.
    QTest::newRow("-1.5") << Json(-1.5) << "-1 Ar"
                          << "-1";
    // 10^15 is exactly representable and prints all six groups, so large amounts are not shown in
    // exponent form.
    QTest::newRow("10^15") << Json(1e15) << "1.000.000.000.000.000 Ar"
                           << "1 000 000 000 000 000";
    // Numeric text is parsed as a number, and surrounding blanks are trimmed first: " 12.5 " reads
    // as 12.5 and rounds to 13.
    QTest::newRow("numeric text") << Json("1500") << "1.500 Ar"
                                  << "1 500";
    QTest::newRow("padded text") << Json(" 12.5 ") << "13 Ar"
                                 << "13";
    // Unparsable text, empty text, null, objects, NaN and the text "Infinity" all format as zero.
    QTest::newRow("letters") << Json("abc") << "0 Ar"
                             << "0";
    QTest::newRow("empty text") << Json("") << "0 Ar"
                                << "0";
    QTest::newRow("null") << Json(nullptr) << "0 Ar"
                          << "0";
    QTest::newRow("object") << Json::object() << "0 Ar"
                            << "0";
    QTest::newRow("NaN") << Json(kNaN) << "0 Ar"
                         << "0";
    QTest::newRow("Infinity text") << Json("Infinity") << "0 Ar"
                                   << "0";
}

// Both functions are checked on the same row, so dot and space grouping stay in step for every
// input.
void TestFormat::money() {
    QFETCH(Json, value);
    QFETCH(QString, money);
    QFETCH(QString, grouped);
    QCOMPARE(formatMoney(value), money);
    QCOMPARE(formatGroupedDigits(value), grouped);
}

// Amounts are rounded half up before being spelled. Anything not at least 1 after rounding, and
// any non-finite or non-numeric value, reads "zéro".
void TestFormat::words_data() {
    QTest::addColumn<Json>("value");
    QTest::addColumn<QString>("words");
    // Every expected text gets " ariary" appended, so the currency word follows "zéro" too.
    // `fromUtf8` keeps the accented literals intact.
    auto row = [](const char* name, Json value, const char* words) {
        QTest::newRow(name) << value << QString::fromUtf8(words) + QStringLiteral(" ariary");
    };
    // Not a positive amount.
    row("0", 0, "zéro");
    row("-5", -5, "zéro");
    row("0.4", 0.4, "zéro");
    row("NaN", kNaN, "zéro");
    row("letters", "douze", "zéro");
    row("null", nullptr, "zéro");
    row("infinity", kInfinity, "zéro");
    // Units, tens and their joins.
    row("0.5 rounds up", 0.5, "un");
    row("16", 16, "seize");
    row("17", 17, "dix-sept");
    row("19", 19, "dix-neuf");
    row("20", 20, "vingt");
    // "et un" joins only 21, 31… 71: 71 is "soixante et onze", while 81 is hyphenated
    // "quatre-vingt-un".
    row("21", 21, "vingt et un");
    row("22", 22, "vingt-deux");
    row("61", 61, "soixante et un");
    row("69", 69, "soixante-neuf");
    row("70", 70, "soixante-dix");
    row("71", 71, "soixante et onze");
    row("72", 72, "soixante-douze");
    row("77", 77, "soixante-dix-sept");
    // "quatre-vingts" takes its "s" only when nothing follows it, as 81 shows.
    row("80", 80, "quatre-vingts");
    row("81", 81, "quatre-vingt-un");
    row("90", 90, "quatre-vingt-dix");
    row("91", 91, "quatre-vingt-onze");
    row("99", 99, "quatre-vingt-dix-neuf");
    // Hundreds.
    row("100", 100, "cent");
    row("101", 101, "cent un");
    row("180", 180, "cent quatre-vingts");
    row("200", 200, "deux cents");
    row("230", 230, "deux cent trente");
    row("300", 300, "trois cents");
    row("999", 999, "neuf cent quatre-vingt-dix-neuf");
    // Thousands: "mille" alone for one, never plural, and no "s" just before it.
    row("1000", 1000, "mille");
    row("1001", 1001, "mille un");
    row("1234.5 rounds up", 1234.5, "mille deux cent trente-cinq");
    row("2000", 2000, "deux mille");
    row("21000", 21000, "vingt et un mille");
    // Before "mille", 80 and 200 lose their plural "s": 80000 is "quatre-vingt mille", while 80080
    // ends in "quatre-vingts".
    row("80000", 80000, "quatre-vingt mille");
    row("80080", 80080, "quatre-vingt mille quatre-vingts");
    row("100000", 100000, "cent mille");
    row("180000", 180000, "cent quatre-vingt mille");
    row("200000", 200000, "deux cent mille");
    row("300000", 300000, "trois cent mille");
    row("numeric text", "1000", "mille");
    // Millions and above keep the "s" before their name.
    row("10^6", 1000000, "un million");
    row("2000000", 2000000, "deux millions");
    row("1500250", 1500250, "un million cinq cent mille deux cent cinquante");
    row("80000000", 80000000, "quatre-vingts millions");
    row("200000000", 200000000, "deux cents millions");
    row("300000000", 300000000, "trois cents millions");
    row("10^9", 1000000000, "un milliard");
    // An all-zero million group is skipped entirely, so 2 000 001 000 goes straight from milliards
    // to "mille".
    row("2000001000", 2000001000, "deux milliards mille");
    row("10^12", 1e12, "un billion");
    row("80 × 10^12", 8e13, "quatre-vingts billions");
    row("largest below 10^15", 999999999999999.0,
        "neuf cent quatre-vingt-dix-neuf billions neuf cent quatre-vingt-dix-neuf milliards "
        "neuf cent quatre-vingt-dix-neuf millions neuf cent quatre-vingt-dix-neuf mille "
        "neuf cent quatre-vingt-dix-neuf");
    // From 10^15 the count of billions is itself written with the lower scales.
    row("10^15", 1e15, "mille billions");
    // The remainder below 10^12 is spelled after the nested count as usual: 10^15 + 1 ends in
    // "un".
    row("10^15 + 1", 1e15 + 1, "mille billions un");
    row("80000 × 10^12", 8e16, "quatre-vingt mille billions");
    row("2 500 000 × 10^12", 2.5e18, "deux millions cinq cent mille billions");
    // 10^22 is 10^10 billions, and that count is spelled with the lower scales as "dix milliards".
    row("10^22", 1e22, "dix milliards billions");
}

void TestFormat::words() {
    QFETCH(Json, value);
    QFETCH(QString, words);
    QCOMPARE(amountInWords(value), words);
}

void TestFormat::wordsOfHugeAmountsNeverFail() {
    // The largest double is a 309-digit integer, 179 769… 858 368: every
    // group of it still gets words, nested billions included.
    const QString words = amountInWords(std::numeric_limits<double>::max());
    QVERIFY2(words.startsWith(QStringLiteral("cent soixante-dix-neuf ")), qPrintable(words));
    QVERIFY2(
        words.endsWith(QStringLiteral(" huit cent cinquante-huit mille trois cent soixante-huit ariary")),
        qPrintable(words));
    // 309 digits: 25 levels of twelve digits above a nine-digit head.
    QCOMPARE(words.count(QStringLiteral(" billions")), 25);
    // The group holding 2^1023's zeros must leave no gap, so empty groups add no extra space.
    QVERIFY(!words.contains(QStringLiteral("  ")));
}

// Instants are stored as ISO UTC text, and expected texts are local UTC+3. For example,
// 08:30:05.250Z reads 11:30:05 with the milliseconds dropped. The tokens dd, MM, yyyy, HH, mm and
// ss are fields, and any other text, such as "à", is copied as is.
void TestFormat::formatDate_data() {
    QTest::addColumn<QString>("instant");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    const QString morning = QStringLiteral("2024-05-01T08:30:05.250Z");
    QTest::newRow("lists") << morning << "dd/MM/yyyy HH:mm"
                           << "01/05/2024 11:30";
    QTest::newRow("date alone") << morning << "dd/MM/yyyy"
                                << "01/05/2024";
    QTest::newRow("report heading") << morning << QStringLiteral("dd/MM/yyyy à HH:mm")
                                    << QStringLiteral("01/05/2024 à 11:30");
    QTest::newRow("invoice number") << morning << "yyyyMMdd-HHmmss"
                                    << "20240501-113005";
    QTest::newRow("file name") << morning << "yyyyMMdd_HHmm"
                               << "20240501_1130";
    QTest::newRow("file name with seconds") << morning << "yyyyMMdd_HHmmss"
                                            << "20240501_113005";
    // 22:15 UTC on New Year's Eve is already the next year in Antananarivo.
    QTest::newRow("day and year boundary") << "2024-12-31T22:15:09.000Z"
                                           << "dd/MM/yyyy HH:mm:ss"
                                           << "01/01/2025 01:15:09";
    QTest::newRow("zero padding") << "2024-01-02T00:03:04.000Z"
                                  << "yyyyMMdd-HHmmss"
                                  << "20240102-030304";
    // The offset is honoured: 08:30+02:00 is 06:30 UTC, which is 09:30 locally.
    QTest::newRow("stored with an offset") << "2024-05-01T08:30:00.000+02:00"
                                           << "HH:mm"
                                           << "09:30";
    // Single letters are text, not fields ("a" would be AM/PM for QDateTime).
    QTest::newRow("other letters as they are") << morning << "d/M/y h a"
                                               << "d/M/y h a";
}

// Both the text overload and the `QDateTime` overload, fed through `fromIsoUtc`, must give the
// same text for every row.
void TestFormat::formatDate() {
    QFETCH(QString, instant);
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QCOMPARE(korivano::formatDate(instant, pattern), text);
    QCOMPARE(korivano::formatDate(fromIsoUtc(instant), pattern), text);
}

// Unparsable or empty input yields an empty string, so callers get a blank rather than a made-up
// date.
void TestFormat::formatDateOfUnreadableInstant() {
    QCOMPARE(korivano::formatDate(QStringLiteral("pas une date"), QStringLiteral("dd/MM/yyyy")), QString());
    QCOMPARE(korivano::formatDate(QString(), QStringLiteral("dd/MM/yyyy")), QString());
}

// The label is "company - name". Only the company is trimmed; the name keeps its blanks, hence the
// two spaces in the first object row. A blank-only or missing company leaves the name alone, and a
// non-object gives the "not filled in" text.
void TestFormat::customerLabel_data() {
    QTest::addColumn<Json>("customer");
    QTest::addColumn<QString>("label");
    QTest::newRow("no customer") << Json(nullptr) << QStringLiteral("Client non renseigné");
    QTest::newRow("not a record") << Json(42) << QStringLiteral("Client non renseigné");
    QTest::newRow("company trimmed, name as stored")
        << Json{{"name", " Rakoto "}, {"companyName", "  SARL Fitiavana "}} << "SARL Fitiavana -  Rakoto ";
    QTest::newRow("blank-only company") << Json{{"name", "Rakoto"}, {"companyName", " \t "}} << "Rakoto";
    QTest::newRow("no company field") << Json{{"name", "Rasoa"}} << "Rasoa";
    QTest::newRow("accents kept") << Json{{"name", "Hélène"}, {"companyName", "Épicerie"}}
                                  << QStringLiteral("Épicerie - Hélène");
}

void TestFormat::customerLabel() {
    QFETCH(Json, customer);
    QFETCH(QString, label);
    QCOMPARE(korivano::customerLabel(customer), label);
    // Only objects are turned into a typed `Customer`; null and numbers become `nullopt`, and the
    // typed overload must print the same fallback label.
    const std::optional<Customer> record =
        customer.is_object() ? std::optional<Customer>(Customer::fromJson(customer)) : std::nullopt;
    QCOMPARE(korivano::customerLabel(record), label);
}

// Numbers are the prefix plus local date and time to the second. 08:30:00.100 UTC is 11:30:00
// locally. After 800 ms more it is 00.900, still the same second and the same number. After
// another 100 ms it reaches 01.000, the next second.
void TestFormat::invoiceNumber() {
    test::FixedClock clock(QDateTime(QDate(2024, 5, 1), QTime(8, 30, 0, 100), Qt::UTC));
    const QString first = makeInvoiceNumber(QStringLiteral("MS"), clock);
    QCOMPARE(first, QStringLiteral("MS-20240501-113000"));
    clock.advance(800);
    QCOMPARE(makeInvoiceNumber(QStringLiteral("MS"), clock), first);
    clock.advance(100);
    QCOMPARE(makeInvoiceNumber(QStringLiteral("MS"), clock), QStringLiteral("MS-20240501-113001"));

    // 21:00 UTC is midnight of the next day locally, so the date part moves to 20240502.
    clock.set(QDateTime(QDate(2024, 5, 1), QTime(21, 0), Qt::UTC));
    QCOMPARE(makeInvoiceNumber(QStringLiteral("FG"), clock), QStringLiteral("FG-20240502-000000"));
}

// Builds the application object and runs the private slots in declaration order, `initTestCase`
// first.
QTEST_MAIN(TestFormat)
#include "tst_Format.moc"
