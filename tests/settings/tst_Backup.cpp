/*
 * Qt Test suite for backups and restores. It covers the exact backup text (number forms, layout,
 * locale), restoring from raw text or parsed JSON, and the rules for absent or odd members. It
 * checks that refused files leave every table unchanged, and that save and open work both through
 * the native host and through the application's picker. It also covers safety copies before a
 * restore or reset, daily automatic backups, file permissions and the start-up check of a damaged
 * database. Most tests build a ScreenFixture and queue scripted dialog answers and chosen paths.
 * They then drive a path and compare snapshots, dialog texts and the diagnostic log, which
 * initTestCase points into a temporary folder once for the whole run.
 */
#include "settings/BackupFixture.h"

#include "core/Format.h"
#include "host/DiagnosticLog.h"
#include "settings/AutomaticBackups.h"
#include "settings/DataMaintenance.h"
#include "settings/JsonLayout.h"
#include "store/Seed.h"
#include "support/LookupColumns.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <random>
#include <sys/stat.h>

using namespace korivano;
using namespace korivano::test;
namespace texts = korivano::maintenanceTexts;

namespace {

// Returns the file's bytes unchanged, so saved files can be compared byte for byte with backupText
// output.
std::string readAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll().toStdString();
}

// QVERIFY inside a void helper returns from the helper on failure and marks the test as failed.
void writeFile(const QString& path, const std::string& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// The same backup as another JSON writer would write it: members of each record
// in reverse order, every non-ASCII character escaped, whole numbers as 12.0 or 3e3.
std::string otherWriter(const std::string& text) {
    // Each top-level member that is an array is a table. Each record in it is rebuilt by inserting
    // its members from last to first.
    Json backup = Json::parse(text);
    for (auto& [name, member] : backup.items())
        if (member.is_array())
            for (Json& record : member) {
                Json reversed = Json::object();
                for (auto it = record.rbegin(); it != record.rend(); ++it)
                    reversed[it.key()] = it.value();
                record = reversed;
            }
    QString out = QString::fromStdString(backup.dump(4, ' ', true));
    // Matches only non-negative integers that are the whole value of a member and end their line.
    // Array elements have no quote-colon before them, and negatives and decimals do not match, so
    // they are left as they are.
    static const QRegularExpression whole(QStringLiteral("(\": )(\\d+)(,?\n)"));
    QString result;
    qsizetype from = 0;
    // Rebuilds the text piece by piece: the text between matches is copied unchanged and only the
    // digits of capture 2 are replaced.
    for (auto it = whole.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        const qint64 n = m.captured(2).toLongLong();
        result += out.mid(from, m.capturedStart(2) - from);
        // Multiples of 1000 get exponent form, the others a trailing .0. For example, 45000
        // becomes 45e3, 500 becomes 500.0, 1 becomes 1.0, and 0 becomes 0.0 because n > 0 fails.
        result += n > 0 && n % 1000 == 0 ? QString::number(n / 1000) + QStringLiteral("e3")
                                         : QString::number(n) + QStringLiteral(".0");
        from = m.capturedEnd(2);
    }
    // Copies the tail after the last match, or the whole text when nothing matched.
    result += out.mid(from);
    return result.toStdString();
}

} // namespace

// Each slot is one test. The _data slots fill rows that Qt Test runs through the slot of the same
// name, one row at a time.
class TestBackup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_logDir.isValid());
        // Every test afterwards reads this file back, to check what a refused or failed path wrote
        // to the log.
        diagnosticLog::setPath(m_logDir.filePath(QStringLiteral("korivano.log")));
    }

    // The expected forms: the shortest digits that read back to the same double, and plain
    // decimals from 0.000001 up to below 1e21. Outside that range the exponent form is used, with
    // a plus sign on positive exponents.
    void numbersAreWrittenInTheirShortestExactForm_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0";
        // Negative zero is written without its sign.
        QTest::newRow("negative zero") << -0.0 << "0";
        QTest::newRow("whole") << 1500.0 << "1500";
        QTest::newRow("half") << -2.5 << "-2.5";
        QTest::newRow("sum of tenths") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("small") << 0.000001 << "0.000001";
        QTest::newRow("smaller") << 1.5e-7 << "1.5e-7";
        // 2^60 has nineteen digits, but its shortest exact digits are 1152921504606847, so the
        // rest is padded with zeros.
        QTest::newRow("2^60") << 1152921504606846976.0 << "1152921504606847000";
        // 1e21 is the first value written in exponent form.
        QTest::newRow("1e21") << 1e21 << "1e+21";
        QTest::newRow("huge") << 1.7976931348623157e308 << "1.7976931348623157e+308";
    }
    void numbersAreWrittenInTheirShortestExactForm() {
        QFETCH(double, value);
        QFETCH(QString, text);
        std::string out;
        // appendNumber appends to the string it is given, so an empty string leaves only the
        // number.
        jsonLayout::appendNumber(out, value);
        QCOMPARE(QString::fromStdString(out), text);
    }

    // The short cuts for number tokens give what reading the token as a number
    // gives: in the store, what the parser and Json::dump make of it; in the
    // backup file, the shortest exact form.
    void numberTokensAsTheGeneralWriters_data() {
        QTest::addColumn<QString>("token");
        // The tokens are: zeros with and without a sign; integers of 15 and 16 digits; 2^53 + 1,
        // which no double holds exactly; and integers just past the 64-bit ranges. Then come
        // decimals with trailing zeros, exponent spellings in either case, values next to the
        // 0.000001 and 1e21 limits, the largest double, the smallest subnormal, a value that
        // underflows, and a 30-digit integer.
        for (const char* token : {"0",
                                  "-0",
                                  "7",
                                  "-12",
                                  "123456789012345",
                                  "-123456789012345",
                                  "1234567890123456",
                                  "9007199254740993",
                                  "18446744073709551616",
                                  "-9223372036854775809",
                                  "1.0",
                                  "1e3",
                                  "-2E2",
                                  "2200.5",
                                  "100.25",
                                  "-0.25",
                                  "0.1",
                                  "2.50",
                                  "4.35",
                                  "0.000001",
                                  "0.0000012",
                                  "0.0000001",
                                  "0.30000000000000004",
                                  "1.5e-7",
                                  "1e21",
                                  "123456789012.345",
                                  "1234567890123.456",
                                  "0.000123456789012345",
                                  "0.0001234567890123456",
                                  "1.7976931348623157e308",
                                  "5e-324",
                                  "1e-400",
                                  "123456789012345678901234567890"})
            QTest::newRow(token) << QString::fromLatin1(token);
    }
    void numberTokensAsTheGeneralWriters() {
        QFETCH(QString, token);
        const std::string t = token.toStdString();
        // The reference for the stored form: the general parser followed by normaliseNumbers, then
        // Json::dump.
        Json parsed = Json::parse(t);
        jsonLayout::normaliseNumbers(parsed);
        std::string stored;
        // appendStoredNumber works on the token text alone, with no parsed value, and must give
        // exactly the reference text.
        jsonLayout::appendStoredNumber(stored, t);
        QCOMPARE(QString::fromStdString(stored), QString::fromStdString(parsed.dump()));
        // Both the token as read and its stored form must go through the fast path to the same
        // text as the general writer applied to the value strtod reads.
        for (const std::string& text : {t, stored}) {
            std::string fast, general;
            jsonLayout::appendNumberToken(fast, text);
            jsonLayout::appendNumber(general, std::strtod(text.c_str(), nullptr));
            QCOMPARE(QString::fromStdString(fast), QString::fromStdString(general));
        }
    }

    // Records read straight into the stored text are stored exactly as records
    // parsed first: escapes, members given twice, numbers in every form, keys
    // in every form, blanks anywhere.
    void restoredTextIsStoredAsParsedRecords() {
        // The records cover escapes of every kind including a surrogate pair, and members given
        // twice at top level and nested. Ids are written as 4.0 and 5e0, and one record gives its
        // id twice. Keys are spelt with escapes, the blanks include tabs and a carriage return,
        // and service items have text ids.
        const std::string text = "{\"appName\": \"KORIVANO\", \"version\": 2, \"customers\": [\n"
                                 "  {\"id\": 1, \"name\": \"H\u00e9l\u00e8ne "
                                 "\\u00e9\\/\\\"\\\\\\n\\u0001\\ud83d\\ude00\", \"n\": 2200.5},\n"
                                 "  {\"id\": 2, \"a\": 1, \"b\": 2, \"a\": 3},\n"
                                 "  {\"id\": 3, \"x\": {\"k\": 1, \"k\": [1, {\"k\": 2, \"\\u006b\": 3}]}},\n"
                                 "  {\"name\": \"x\", \"id\": 4.0}, {\"id\": 5e0}, {\"id\": 6, \"id\": 7}, "
                                 "{\"id\": 123456789012345},\n"
                                 "  {\"id\": 8, \"a\": -0, \"b\": 1e3, \"c\": 1.5e-7, \"d\": "
                                 "12345678901234567890, \"e\": 0.1, \"f\": -2.50},\n"
                                 "  {\"id\": 9, \"a\": [], \"b\": {}, \"c\": [[], {}, [[]]], \"d\": null, "
                                 "\"e\": true, \"f\": false},\n"
                                 "\t{ \"id\" :10 ,\r\n\"a\" : [ 1 , \"b\" ] , \"\" : \"\" }\n"
                                 "], \"serviceItems\": [{\"id\": \"photo\", \"p\": 1}, {\"id\": "
                                 "\"ph\\u006fto-2\"}, {\"id\": \"\u00e9\"}]}";
        const QDateTime now(QDate(2025, 1, 2), QTime(3, 4), Qt::UTC);
        // Two empty stores, one for each way in, so the only difference can come from how the text
        // is read.
        TempStore direct, parsed;
        // applyBackupText reads the text straight into stored records; applyBackup gets a tree
        // already parsed by Json::parse.
        applyBackupText(*direct.store, text, now);
        applyBackup(*parsed.store, Json::parse(text), now);
        // Ten customer objects in the text give ten records: the one with two ids counts once.
        QCOMPARE(direct->count("customers"), 10);
        // The snapshot compares the stored text byte for byte, so member order, the winning
        // duplicate and the number spellings must all agree between the two ways in.
        QCOMPARE(snapshot(*direct.store), snapshot(*parsed.store));
    }

    // Qt takes the system's locale at start, and a French one reads and writes
    // numbers with a decimal comma: the backup and the restore must not follow it.
    void decimalsWhateverTheLocale() {
        // setlocale returns a pointer to storage that later calls may overwrite, so the name is
        // copied into a std::string before the locale is changed.
        const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
        bool french = false;
        // The locale names installed differ between systems, so the first one that setlocale
        // accepts is used.
        for (const char* name : {"fr_FR.UTF-8", "fr_FR.utf8", "fr_MG.UTF-8", "fr_FR"})
            if (std::setlocale(LC_NUMERIC, name)) {
                french = true;
                break;
            }
        if (!french)
            QSKIP("no French locale installed");
        // The destructor puts back the previous locale on every exit from the test, including an
        // early return from a failed QCOMPARE.
        struct Restore {
            std::string name;
            ~Restore() { std::setlocale(LC_NUMERIC, name.c_str()); }
        } restore{previous};
        // The time is fixed, so the backup's exportedAt is the same whatever the test's clock
        // says.
        const QDateTime at(QDate(2025, 1, 2), QTime(3, 4), Qt::UTC);
        TempStore source, target;
        source->add("transactions",
                    Json{{"amount", 2200.5}, {"rate", 1.5e-7}, {"lines", Json::array({100.25, 0.1})}});
        const std::string text = backupText(*source.store, at);
        // The decimals must keep a point under the French numeric locale, and the array elements
        // must be laid out one per line at the expected indent.
        QVERIFY2(
            text.find("\"amount\": 2200.5,\n      \"rate\": 1.5e-7,\n      \"lines\": [\n        100.25,\n"
                      "        0.1\n") != std::string::npos,
            text.c_str());
        // The restore must read 2200.5 as a number with a fraction even though the locale now
        // expects a comma.
        applyBackupText(*target.store, text, at);
        // Reads the single transaction's stored text directly, so the comparison sees the exact
        // spelling of every number.
        auto storedText = [](Store& store) {
            SqliteStatement st = store.db().prepare("SELECT data FROM transactions");
            return st.step() ? QString::fromUtf8(st.columnText(0)) : QString();
        };
        QCOMPARE(storedText(*target.store), storedText(*source.store));
    }

    // The whole text of a small backup: member order, layout, escapes, empty
    // tables, accents as they are, no final newline; streamed and built agree.
    void backupTextIsExact() {
        // The array and the object are empty, and must be written as [] and {} on one line.
        TempStore store;
        store->add("customers", Json{{"name", "Hélène"}, {"tags", Json::array()}, {"extra", Json::object()}});
        store->add("transactions",
                   Json{{"amount", 0.1 + 0.2},
                        {"description", "a \"b\"\n\t\x01"},
                        {"lines", Json::array({Json{{"quantity", 2.5}, {"unitPrice", 1e21}}})}});
        store->add("serviceItems", Json{{"id", "photo-nb"}, {"isActive", true}, {"note", nullptr}});
        const QDateTime at(QDate(2025, 12, 14), QTime(6, 5, 9, 123), Qt::UTC);
        const std::string expected = "{\n"
                                     "  \"version\": 2,\n"
                                     "  \"appName\": \"KORIVANO\",\n"
                                     "  \"exportedAt\": \"2025-12-14T06:05:09.123Z\",\n"
                                     "  \"settings\": [],\n"
                                     "  \"customers\": [\n"
                                     "    {\n"
                                     "      \"id\": 1,\n"
                                     "      \"name\": \"Hélène\",\n"
                                     "      \"tags\": [],\n"
                                     "      \"extra\": {}\n"
                                     "    }\n"
                                     "  ],\n"
                                     "  \"serviceItems\": [\n"
                                     "    {\n"
                                     "      \"id\": \"photo-nb\",\n"
                                     "      \"isActive\": true,\n"
                                     "      \"note\": null\n"
                                     "    }\n"
                                     "  ],\n"
                                     "  \"products\": [],\n"
                                     "  \"medias\": [],\n"
                                     "  \"mediaPacks\": [],\n"
                                     "  \"rentals\": [],\n"
                                     "  \"transactions\": [\n"
                                     "    {\n"
                                     "      \"id\": 1,\n"
                                     "      \"amount\": 0.30000000000000004,\n"
                                     "      \"description\": \"a \\\"b\\\"\\n\\t\\u0001\",\n"
                                     "      \"lines\": [\n"
                                     "        {\n"
                                     "          \"quantity\": 2.5,\n"
                                     "          \"unitPrice\": 1e+21\n"
                                     "        }\n"
                                     "      ]\n"
                                     "    }\n"
                                     "  ],\n"
                                     "  \"expenses\": [],\n"
                                     "  \"cyberSettings\": [],\n"
                                     "  \"cyberMachines\": [],\n"
                                     "  \"userAccounts\": []\n"
                                     "}";
        // The streamed writer works on the store.
        QCOMPARE(QString::fromStdString(backupText(*store, at)), QString::fromStdString(expected));
        // buildBackup first makes a Json tree, which backupText then writes; both must give the
        // same bytes.
        QCOMPARE(QString::fromStdString(backupText(buildBackup(*store, at))),
                 QString::fromStdString(expected));
        // The default file name comes from the export time to the second: 2025-12-14 06:05:09.123
        // gives 20251214_060509, with the milliseconds dropped.
        QCOMPARE(backup::defaultFileName(at), QStringLiteral("Sauvegarde_KORIVANO_20251214_060509.json"));
    }

    // Restored into a fresh installation and saved again, a backup gives the same
    // text; a file written by another JSON writer restores to the same data; keys
    // continue above every restored key.
    void roundTripAndOtherWriters() {
        // The same filled data serves both passes: one with the text as written here, one with the
        // same backup rewritten by another writer.
        ScreenFixture source;
        fillEveryTable(source);
        const std::string text = backupText(*source.store, source.clock.now());
        for (const bool ours : {true, false}) {
            ScreenFixture target;
            // The target already holds a sale, so the restore must replace the tables, not merge
            // into them.
            target.addSale("cyber", 100, target.clock.now()); // replaced by the restore
            // restoreBackupFromText goes through the user path, which ends with the restored
            // message.
            restoreBackupFromText(target.context, ours ? text : otherWriter(text));
            QCOMPARE(target.dialogs.lastText(), texts::restored);
            // The source's time is used again, so exportedAt matches and the whole text can be
            // compared.
            const std::string again = backupText(*target.store, source.clock.now());
            if (ours) {
                QCOMPARE(QString::fromStdString(again), QString::fromStdString(text));
            } else {
                // The same members and values, whole numbers as whole numbers; the
                // members of a record keep the order of the file they came from.
                QCOMPARE(QString::fromStdString(nlohmann::json::parse(again).dump()),
                         QString::fromStdString(nlohmann::json::parse(text).dump()));
            }
            // The restored transactions hold keys 1, 2, 4 and 5, so the next key must be 6. The
            // target's own earlier sale plays no part.
            QVERIFY(target.store->add("transactions", Json{{"type", "service"}}) == Json(6));
            // Two customers were restored, so the next customer key is 3.
            QVERIFY(target.store->add("customers", Json{{"name", "x"}}) == Json(3));
        }
    }

    void restoreRulesOfMembers() {
        // One full backup is built from a filled fixture, and each block below restores an altered
        // copy into a fresh fixture.
        ScreenFixture source;
        fillEveryTable(source);
        const Json full = buildBackup(*source.store, source.clock.now());
        // The lambda copies the full backup before changing it, so each block starts from the same
        // file.
        auto restored = [&](const std::function<void(Json&)>& change, ScreenFixture& target) {
            Json b = full;
            change(b);
            applyBackup(*target.store, b, target.clock.now());
        };
        {
            // An older backup without the cyber tables and packs: the target's own pack must still
            // go.
            ScreenFixture t; // a backup made before cyber and packs existed, version 1
            t.store->add("mediaPacks", Json{{"name", "old"}});
            restored(
                [](Json& b) {
                    b.erase("cyberMachines"), b.erase("cyberSettings"), b.erase("mediaPacks"),
                        b["version"] = 1;
                },
                t);
            // A table missing from the file ends up empty, not kept as it was.
            QCOMPARE(t.store->count("cyberMachines"), 0);
            QCOMPARE(t.store->count("mediaPacks"), 0);
            // cyberSettings missing from the file gets its default record, with a price per minute
            // of 100.
            QCOMPARE(numberField(*t.store->get("cyberSettings", 1), "pricePerMinute"), 100.0);
            QCOMPARE(t.store->count("customers"), 2);
        }
        // The same rule is checked for both ways the file can give no accounts.
        for (const char* accounts : {"missing", "empty"}) {
            ScreenFixture t;
            const auto before = t.store->all("userAccounts");
            restored(
                [&](Json& b) {
                    if (accounts == std::string("missing"))
                        b.erase("userAccounts");
                    else
                        b["userAccounts"] = Json::array();
                },
                t);
            // An absent member and an empty array both leave the current accounts exactly as they
            // were.
            QVERIFY(t.store->all("userAccounts") == before);
        }
        {
            // Unlike an empty list, a non-empty userAccounts member replaces the accounts,
            // including one changed locally.
            ScreenFixture t; // accounts in the file replace the current ones
            t.store->update("userAccounts", 1, Json{{"fullName", "Ancien"}});
            restored([](Json&) {}, t);
            QVERIFY(t.store->all("userAccounts") == source.store->all("userAccounts"));
        }
        {
            // Each member here goes its own way: an empty settings array restores the defaults,
            // and a transactions object instead of an array empties that table. An empty
            // serviceItems array restores the default items.
            ScreenFixture t; // no settings, transactions not an array, service items an empty array
            restored(
                [](Json& b) {
                    b["settings"] = Json::array();
                    b["transactions"] = Json::object({{"1", Json{{"id", 1}}}});
                    b["serviceItems"] = Json::array();
                },
                t);
            QCOMPARE(textField(*t.store->get("settings", 1), "companyName"),
                     QStringLiteral("Mon Cyber & Multiservice"));
            QCOMPARE(t.store->count("transactions"), 0);
            // The defaults hold seven service items.
            QCOMPARE(t.store->count("serviceItems"), 7);
        }
    }

    // Files that are refused: the user sees the message of the path, the log says
    // why, and every table keeps exactly its contents.
    void refusedFilesChangeNothing_data() {
        // Each row gives the file's bytes and a piece of text the log must contain once the file
        // has been refused.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("logged");
        ScreenFixture source;
        fillEveryTable(source);
        // Built once, then every with() call changes its own copy and writes it out with
        // backupText.
        const Json full = buildBackup(*source.store, source.clock.now());
        auto with = [&](const std::function<void(Json&)>& change) {
            Json b = full;
            change(b);
            return QByteArray::fromStdString(backupText(b));
        };
        // Parsing fails for any bytes that are not JSON, including an empty file.
        QTest::newRow("not JSON") << QByteArray("Bonjour") << "not valid JSON";
        QTest::newRow("empty") << QByteArray() << "not valid JSON";
        // Valid JSON that is not an object, or whose appName is wrong or missing, is refused as
        // not being a backup.
        QTest::newRow("array") << QByteArray("[1, 2]") << "sauvegarde KORIVANO";
        QTest::newRow("wrong app") << with([](Json& b) { b["appName"] = "AUTRE"; }) << "sauvegarde KORIVANO";
        QTest::newRow("no app") << with([](Json& b) { b.erase("appName"); }) << "sauvegarde KORIVANO";
        // Record checks: each element must be an object with an id. The id must be a whole number
        // above zero that a double holds exactly, as 9007199254740993 does not.
        QTest::newRow("record not an object")
            << with([](Json& b) { b["customers"].push_back(3); }) << "customers is not an object";
        QTest::newRow("record without id")
            << with([](Json& b) { b["expenses"][0].erase("id"); }) << "expenses has no id";
        QTest::newRow("fractional id")
            << with([](Json& b) { b["customers"][0]["id"] = 1.5; }) << "unusable id";
        QTest::newRow("text id") << with([](Json& b) { b["customers"][0]["id"] = "1"; }) << "unusable id";
        QTest::newRow("zero id") << with([](Json& b) { b["customers"][0]["id"] = 0; }) << "unusable id";
        QTest::newRow("id beyond exact numbers")
            << with([](Json& b) { b["customers"][0]["id"] = 9007199254740993ULL; }) << "unusable id";
        QTest::newRow("service item with a number id")
            << with([](Json& b) { b["serviceItems"][0]["id"] = 4; }) << "not a text";
        // A second owner breaks a unique index in the database itself, so the refusal happens
        // while writing; the snapshot shows it is still undone.
        QTest::newRow("two owners") << with([](Json& b) { b["userAccounts"][1]["role"] = "owner"; })
                                    << "UNIQUE constraint failed";
        QTest::newRow("same user name ignoring case")
            << with([](Json& b) { b["userAccounts"][1]["username"] = "ADMIN"; }) << "share the user name";
        // Renaming the medias key to customers makes customers appear twice at the top level,
        // which a plain parse would hide by keeping one of them.
        QTest::newRow("member twice")
            << QByteArray::fromStdString(backupText(full)).replace("\"medias\"", "\"customers\"")
            << "appears twice";
        // Dropping the last 40 bytes leaves an unclosed document.
        QTest::newRow("truncated") << QByteArray::fromStdString(backupText(full)).chopped(40)
                                   << "not valid JSON";
        // A UTF-8 byte-order mark before the text is refused on this path and named in the log.
        QTest::newRow("byte-order mark")
            << QByteArray("\xEF\xBB\xBF") + QByteArray::fromStdString(backupText(full)) << "byte-order mark";
        // One hundred nested empty arrays inside a record go past the depth the reader accepts.
        QTest::newRow("nested too deeply") << with([](Json& b) {
            b["customers"][0]["deep"] = Json::parse(std::string(100, '[') + std::string(100, ']'));
        }) << "nested too deeply";
    }
    // The target gets a sale and an extra customer first, so any partial restore would show in the
    // snapshot.
    void refusedFilesChangeNothing() {
        QFETCH(QByteArray, file);
        QFETCH(QString, logged);
        ScreenFixture f;
        f.addSale("service", 2500, f.clock.now());
        f.store->add("customers", Json{{"name", "Avant"}});
        const QString before = snapshot(*f.store);
        const QString path = f.files.filePath(QStringLiteral("restore.json"));
        writeFile(path, file.toStdString());
        // The host will return this path from its open dialog, and the confirmation question will
        // be answered yes.
        f.host.chooseOpenPath(path);
        f.dialogs.answer(true);
        // restoreBackup returns false for a refused file.
        QVERIFY(!restoreBackup(f.context));
        // Exactly two dialogs: the confirmation, then the native path's failure message. No
        // success message appears.
        QCOMPARE(f.dialogs.texts(), QStringList({texts::restoreQuestion, texts::nativeRestoreFailed}));
        QCOMPARE(snapshot(*f.store), before);
        // The user sees only the general message, so the reason is looked for in the log.
        QVERIFY2(QString::fromUtf8(readAll(diagnosticLog::path())).contains(logged), qPrintable(logged));
    }

    // A backup whose codes the forms would refuse, or that gives one GTIN to
    // two items (a scan would find only one), is refused with a message naming
    // them, before any safety copy, changing nothing.
    void refusedBarcodesNameTheirItems_data() {
        // Each row adds records to the full backup and gives the exact refusal message, which
        // names the records concerned.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("message");
        ScreenFixture source;
        fillEveryTable(source);
        const Json full = buildBackup(*source.store, source.clock.now());
        // Each pair is a table and a record appended to that table's array.
        auto with = [&](const std::vector<std::pair<const char*, Json>>& records) {
            Json b = full;
            for (const auto& [table, record] : records)
                b[table].push_back(record);
            return QByteArray::fromStdString(backupText(b));
        };
        // A 12-digit UPC-A and the same digits with a leading zero are one GTIN; the message gives
        // the 13-digit spelling.
        QTest::newRow("two products, one UPC-A spelt twice")
            << with({{"products", Json{{"id", 90}, {"name", "Cahier"}, {"barcode", "036000291452"}}},
                     {"products", Json{{"id", 91}, {"name", "Cahier bis"}, {"barcode", "0036000291452"}}}})
            << QStringLiteral(
                   "Restauration refusée : le produit « Cahier » et le produit « Cahier bis » ont le "
                   "même code-barres (0036000291452). Rien n’a été modifié.");
        QTest::newRow("a product and a media")
            << with({{"products", Json{{"id", 90}, {"name", "Cahier"}, {"barcode", "4006381333931"}}},
                     {"medias", Json{{"id", 90}, {"title", "Titanic"}, {"barcode", "4006381333931"}}}})
            << QStringLiteral(
                   "Restauration refusée : le produit « Cahier » et le média « Titanic » ont le même "
                   "code-barres (4006381333931). Rien n’a été modifié.");
        // An 8-digit UPC-E and a 12-digit code expected to be the same item; the message gives the
        // 12-digit spelling.
        QTest::newRow("a UPC-E and its UPC-A")
            << with({{"medias", Json{{"id", 90}, {"title", "Clip"}, {"barcode", "04252614"}}},
                     {"medias", Json{{"id", 91}, {"title", "Clip 2"}, {"barcode", "042100005264"}}}})
            << QStringLiteral("Restauration refusée : le média « Clip » et le média « Clip 2 » ont le même "
                              "code-barres (042100005264). Rien n’a été modifié.");
        // An escape character in a barcode gets the message about invisible or control characters.
        QTest::newRow("a control character")
            << with({{"products", Json{{"id", 90}, {"name", "Cahier"}, {"barcode", "LIV\u001b7"}}}})
            << QStringLiteral(
                   "Restauration refusée : le code-barres du produit « Cahier » n’est pas accepté (il "
                   "contient un caractère invisible ou de commande, comme un retour à la ligne ou une "
                   "tabulation). Rien n’a été modifié.");
        // 49 characters, one more than the 48 allowed.
        QTest::newRow("too long")
            << with({{"medias", Json{{"id", 90}, {"title", "Clip"}, {"barcode", std::string(49, 'A')}}}})
            << QStringLiteral("Restauration refusée : le code-barres du média « Clip » n’est pas accepté (48 "
                              "caractères au plus). Rien n’a été modifié.");
    }
    void refusedBarcodesNameTheirItems() {
        QFETCH(QByteArray, file);
        QFETCH(QString, message);
        // A fresh fixture whose product already has its own barcode, which must still be there
        // afterwards.
        ScreenFixture f;
        f.store->add("products", Json{{"name", "Avant"}, {"barcode", "96385074"}});
        const QString before = snapshot(*f.store);
        const QString path = f.files.filePath(QStringLiteral("restore.json"));
        writeFile(path, file.toStdString());
        f.host.chooseOpenPath(path);
        f.dialogs.answer(true);
        // restoreBackup must return false.
        QVERIFY(!restoreBackup(f.context));
        // The second dialog is the specific barcode message, not the general failure one.
        QCOMPARE(f.dialogs.texts(), QStringList({texts::restoreQuestion, message}));
        QCOMPARE(snapshot(*f.store), before);
        // An empty safety folder shows that the check runs before any safety copy is written.
        QCOMPARE(QDir(automaticBackups::safetyFolder(*f.store)).entryList(QDir::Files).size(), 0);
        // The store refuses it too, on its own.
        QVERIFY_THROWS_EXCEPTION(BackupError, applyBackupText(*f.store, file.toStdString(), f.clock.now()));
        // The direct call threw before writing anything.
        QCOMPARE(snapshot(*f.store), before);
    }

    // Cut, flipped and swapped bytes: a file that is refused leaves every table as
    // it was; one that still reads as a backup is restored whole.
    void mutatedBackups() {
        // A filled fixture; its backup text is the source of every altered copy below.
        ScreenFixture f;
        fillEveryTable(f);
        const std::string text = backupText(*f.store, f.clock.now());
        const QString before = snapshot(*f.store);
        // The snapshot without counters is kept for the accepted cases, where an altered id may
        // raise a counter.
        const QString records = snapshot(*f.store, false);
        // The fixed seed makes the same cuts and flips on every run.
        std::mt19937 random(15);
        std::vector<std::string> mustFail;
        // Each cut is shorter than the whole text minus one byte, so at least the closing brace is
        // always gone.
        for (int i = 0; i < 40; ++i)
            mustFail.push_back(text.substr(0, random() % (text.size() - 1)));
        // Structure outside the texts: a brace, bracket, colon, comma or quote replaced.
        std::vector<size_t> structural;
        // Finds positions that carry the structure: quotes not preceded by a backslash switch
        // inString, and braces, brackets, colons and commas count only outside strings.
        bool inString = false;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '"' && text[i - 1] != '\\')
                inString = !inString, structural.push_back(i);
            else if (!inString && std::string_view("{}[]:,").find(text[i]) != std::string_view::npos)
                structural.push_back(i);
        }
        // Replacing any of those characters with x breaks the JSON, so all 60 copies must be
        // refused.
        for (int i = 0; i < 60; ++i) {
            std::string m = text;
            m[structural[random() % structural.size()]] = 'x';
            mustFail.push_back(m);
        }
        // Every one must throw BackupError and leave the tables and counters unchanged.
        for (const std::string& m : mustFail) {
            QVERIFY_THROWS_EXCEPTION(BackupError, applyBackupText(*f.store, m, f.clock.now()));
            QCOMPARE(snapshot(*f.store), before);
        }
        // Counts how many random changes are refused.
        int refused = 0;
        // Odd rounds flip one bit of one byte; even rounds swap two bytes, which may be equal or
        // inside a text. Some copies therefore still read as a backup.
        for (int i = 0; i < 150; ++i) {
            std::string m = text;
            const size_t at = random() % m.size();
            if (i % 2)
                m[at] = static_cast<char>(m[at] ^ (1 << (random() % 8)));
            else
                std::swap(m[at], m[random() % m.size()]);
            // The state before this attempt, which may differ from the original after an earlier
            // accepted copy, so a refusal is compared with this one.
            const QString current = snapshot(*f.store);
            try {
                applyBackupText(*f.store, m, f.clock.now());
            } catch (const std::exception&) {
                ++refused;
                QCOMPARE(snapshot(*f.store), current);
                continue;
            }
            // lookupMismatches must report nothing after an accepted copy.
            QCOMPARE(test::lookupMismatches(*f.store), QStringList());
            // Applying the original text again puts back its records before the next round.
            applyBackupText(*f.store, text, f.clock.now()); // accepted: put the data back
            // Counters are left out because the accepted copy may have raised them above the
            // original's.
            QCOMPARE(snapshot(*f.store, false), records);
        }
        // Most random damage must be caught. A bound of 50 out of 150 leaves room for changes that
        // still read as valid.
        QVERIFY(refused > 50);
        QCOMPARE(test::lookupMismatches(*f.store), QStringList());
    }

    void createBackupPaths() {
        ScreenFixture f;
        // The host's save dialog will return this path.
        const QString path = f.files.filePath(QStringLiteral("b.json"));
        f.host.chooseSavePath(path);
        // On success createBackup returns the path written.
        QVERIFY(createBackup(f.context) == std::optional<QString>(path));
        QCOMPARE(f.host.saveDialogs.back().title, texts::saveTitle);
        // The suggested name comes from the fixture's fixed clock.
        QCOMPARE(f.host.saveDialogs.back().defaultPath,
                 QStringLiteral("Sauvegarde_KORIVANO_20240501_083015.json"));
        QCOMPARE(f.host.saveDialogs.back().filters.front().extensions, QStringList{QStringLiteral("json")});
        QCOMPARE(f.dialogs.lastText(), texts::backupSaved.arg(path));
        // The file holds exactly what backupText gives for the same store and time.
        QCOMPARE(readAll(path), backupText(*f.store, f.clock.now()));

        // Cancelling the save dialog returns nullopt and shows a cancelled message.
        f.host.cancelSave();
        QVERIFY(createBackup(f.context) == std::nullopt);
        QCOMPARE(f.dialogs.lastText(), texts::backupCancelled);

        // Three host failures are tried in turn: the write command fails, the save dialog fails,
        // and the host is unavailable. Each must fall back to a download under the default name.
        const QString name = QStringLiteral("Sauvegarde_KORIVANO_20240501_083015.json");
        f.dialogs.clear();
        f.host.chooseSavePath(path);
        // The host's error text is expected to end up in the log.
        f.host.failNextCommand(QStringLiteral("No space left on device (os error 28)"));
        QVERIFY(createBackup(f.context) == std::optional<QString>(name));
        f.host.failSaveDialog(QStringLiteral("no portal"));
        QVERIFY(createBackup(f.context) == std::optional<QString>(name));
        // With no host, no failure message comes first: only the download message.
        f.host.available = false;
        QVERIFY(createBackup(f.context) == std::optional<QString>(name));
        const QString downloaded = texts::backupDownloaded.arg(name);
        // The two native failures each give a failure message followed by the download message;
        // the unavailable host gives only the download message.
        QCOMPARE(f.dialogs.texts(), QStringList({texts::nativeBackupFailed, downloaded,
                                                 texts::nativeBackupFailed, downloaded, downloaded}));
        QCOMPARE(f.host.downloads.size(), 3);
        QCOMPARE(readAll(f.host.downloads.back()), backupText(*f.store, f.clock.now()));
        // The write error reported by the host reaches the log.
        QVERIFY(QString::fromUtf8(readAll(diagnosticLog::path())).contains(QStringLiteral("os error 28")));

        // As a cashier, createBackup does nothing but show the owner-only message.
        f.logIn(roles::cashier);
        f.dialogs.clear();
        QVERIFY(createBackup(f.context) == std::nullopt);
        QCOMPARE(f.dialogs.texts(), QStringList{texts::ownerOnly});
    }

    void restorePaths() {
        ScreenFixture source;
        fillEveryTable(source);
        const std::string text = backupText(*source.store, source.clock.now());
        ScreenFixture f;
        // The target starts empty, and every path below before the real restore must leave this
        // snapshot.
        const QString before = snapshot(*f.store);
        const QString path = f.files.filePath(QStringLiteral("bom.json"));
        // The source's backup with a byte-order mark in front.
        writeFile(path, "\xEF\xBB\xBF" + text);

        // No to the confirmation: restoreBackup returns false and no open dialog is involved.
        f.dialogs.answer(false); // the confirmation cancelled
        QVERIFY(!restoreBackup(f.context));
        f.dialogs.answer(true);
        f.host.cancelOpen();
        // Cancelling the open dialog on the native path returns true, with a cancelled message and
        // no change.
        QVERIFY(restoreBackup(f.context));
        QCOMPARE(f.host.openDialogs.back().title, texts::openTitle);
        QCOMPARE(f.dialogs.lastText(), texts::restoreCancelled);
        QCOMPARE(snapshot(*f.store), before);

        // The byte-order mark stays in the text read by read_backup_file, which is then refused…
        f.dialogs.answer(true);
        f.host.chooseOpenPath(path);
        QVERIFY(!restoreBackup(f.context));
        QCOMPARE(f.dialogs.lastText(), texts::nativeRestoreFailed);
        QCOMPARE(snapshot(*f.store), before);
        // …while the application's own picker drops it.
        f.host.available = false;
        QVERIFY(!restoreBackupWithDialog(f.context));
        // On the picker path a cancelled open returns false, and the only dialog is the question.
        f.dialogs.answer(true);
        f.host.cancelOpen();
        f.dialogs.clear();
        QVERIFY(!restoreBackup(f.context));
        QCOMPARE(f.dialogs.texts(), QStringList{texts::restoreQuestion});
        // The picker reads the file, drops the mark and restores the source's data.
        f.dialogs.answer(true);
        f.host.chooseOpenPath(path);
        QVERIFY(restoreBackup(f.context));
        QCOMPARE(f.dialogs.lastText(), texts::restored);
        // The store now gives back the source's backup text byte for byte.
        QCOMPARE(backupText(*f.store, source.clock.now()), text);

        // A huge file is refused before it is read, on both paths.
        const QString huge = f.files.filePath(QStringLiteral("huge.json"));
        QFile big(huge);
        // Resizing sets the size one byte past backup::kMaxFileBytes without writing those bytes,
        // so the size check is what refuses it.
        QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(backup::kMaxFileBytes + 1));
        big.close();
        // So are a pipe, which would block the window, and a device that never ends.
        const QString pipe = f.files.filePath(QStringLiteral("tube.json"));
        // Opening a named pipe for reading waits until something writes to it.
        QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        const QString zero = f.files.filePath(QStringLiteral("zero.json"));
        // A link to /dev/zero reads zero bytes without end.
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), zero));
        const QString restoredData = snapshot(*f.store);
        // Each of the three files is tried on the picker path and on the native path.
        for (const QString& refused : {huge, pipe, zero}) {
            for (bool native : {false, true}) {
                f.host.available = native;
                f.dialogs.answer(true);
                f.host.chooseOpenPath(refused);
                QVERIFY(!restoreBackup(f.context));
                // Each path has its own failure message, and the data restored earlier stays as it
                // was.
                QCOMPARE(f.dialogs.lastText(),
                         native ? texts::nativeRestoreFailed : texts::pickerRestoreFailed);
                QCOMPARE(snapshot(*f.store), restoredData);
            }
        }
    }

    // A backup carries the accounts' hashes as they are stored: one written
    // before Argon2id (salted SHA-256) restores and its accounts log in, their
    // hash replaced then; the next backup carries the new form, and restores too.
    void accountHashesOfEitherFormRestore() {
        ScreenFixture source;
        const QString salt = Accounts::newSalt();
        // Account key 2 gets a salted hash made by Accounts::hashSecret, the form stored before
        // Argon2id.
        source.store->update("userAccounts", Json(2),
                             Record{{"passwordSalt", salt.toStdString()},
                                    {"passwordHash", Accounts::hashSecret("ancien-mdp", salt).toStdString()},
                                    {"mustChangeProfile", false}});
        const std::string older = backupText(*source.store, source.clock.now());
        // The owner's hash in the same backup is already in the Argon2id form.
        QVERIFY(older.find("$argon2id$") != std::string::npos); // the owner's, since its login
        ScreenFixture f;
        restoreBackupFromText(f.context, older);
        f.accounts.logout();
        // login returns an empty string on success; the old-form hash still accepts the password.
        QCOMPARE(f.accounts.login(QStringLiteral("caissier"), QStringLiteral("ancien-mdp")), QString());
        const std::string newer = backupText(*f.store, f.clock.now());
        // After that login the stored hash of account 2 has the Argon2id form.
        QVERIFY(textField(*f.store->get("userAccounts", 2), "passwordHash").startsWith("$argon2id$"));
        // The old salt no longer appears anywhere in the next backup.
        QVERIFY(newer.find(salt.toStdString()) == std::string::npos);
        ScreenFixture g;
        restoreBackupFromText(g.context, newer);
        g.accounts.logout();
        QCOMPARE(g.accounts.login(QStringLiteral("caissier"), QStringLiteral("ancien-mdp")), QString());
        // The owner's password is the fixture's own, carried across by the backup.
        QCOMPARE(g.accounts.login(QStringLiteral("admin"), QStringLiteral("owner-pass-1")), QString());
    }

    // Before a restore or a reset replaces anything, the current data is saved
    // into safety/, the last ten kept; restoring a copy brings that data back.
    void safetyCopiesAndReset() {
        // A filled fixture whose backup text is the reference for every check below.
        ScreenFixture f;
        fillEveryTable(f);
        const std::string original = backupText(*f.store, f.clock.now());
        const QString safety = automaticBackups::safetyFolder(*f.store);
        // safety/ sits in the store's folder.
        QCOMPARE(safety, QDir(f.store.dir.path()).filePath(QStringLiteral("safety")));

        // The reset asks twice: no to the first question, then yes and no. Both calls return
        // false.
        f.dialogs.answer(false);
        QVERIFY(!resetAllData(f.context));
        f.dialogs.answer(true);
        f.dialogs.answer(false);
        QVERIFY(!resetAllData(f.context));
        // Not even the folder exists, so the safety copy is written only after both answers are
        // yes.
        QVERIFY(!QDir(safety).exists());
        QCOMPARE(backupText(*f.store, f.clock.now()), original);

        const auto accounts = f.store->all("userAccounts");
        f.dialogs.clear();
        f.dialogs.answer(true);
        f.dialogs.answer(true);
        // Two yes answers: the reset goes ahead and ends with its done message.
        QVERIFY(resetAllData(f.context));
        QCOMPARE(f.dialogs.texts(), QStringList({texts::resetFirst, texts::resetSecond, texts::resetDone}));
        // Accounts survive a reset unchanged.
        QVERIFY(f.store->all("userAccounts") == accounts);
        QCOMPARE(textField(*f.store->get("settings", 1), "companyName"),
                 QStringLiteral("Mon Cyber & Multiservice"));
        QCOMPARE(f.store->count("serviceItems"), 7);
        QCOMPARE(f.store->count("cyberSettings"), 1);
        for (const char* table : {"customers", "products", "medias", "mediaPacks", "rentals", "transactions",
                                  "expenses", "cyberMachines"})
            QCOMPARE(f.store->count(table), 0);
        // Transactions held keys up to 5 before the reset; after it the next key is still 6.
        QVERIFY(f.store->add("transactions", Json{{"type", "cyber"}}) == Json(6)); // keys never reused
        // The owner can still log in with the same password.
        QVERIFY(f.accounts.login(QStringLiteral("admin"), QStringLiteral("owner-pass-1")).isEmpty());

        // The copy written before the reset, found by newestIn.
        const auto copy = automaticBackups::newestIn(safety);
        QVERIFY(copy);
        // The copy's path is written to the log.
        QVERIFY(QString::fromUtf8(readAll(diagnosticLog::path())).contains(*copy));
        // Restoring that copy gives back the original backup text exactly.
        restoreBackupFromText(f.context, readAll(*copy));
        QCOMPARE(backupText(*f.store, f.clock.now()), original);

        // Twelve more resets, each a second later on the clock, write more copies than are kept.
        for (int i = 0; i < 12; ++i) {
            f.clock.advance(1000);
            f.dialogs.answer(true);
            f.dialogs.answer(true);
            QVERIFY(resetAllData(f.context));
        }
        // Only automaticBackups::kSafetyCopiesKept files remain.
        QCOMPARE(QDir(safety).entryList(QDir::Files).size(), automaticBackups::kSafetyCopiesKept);

        // No safety copy, no reset.
        ScreenFixture g;
        g.addSale("service", 1000, g.clock.now());
        const QString before = snapshot(*g.store);
        // A plain file where the safety folder should be makes the copy fail.
        writeFile(automaticBackups::safetyFolder(*g.store), "a file where the folder should be");
        g.dialogs.answer(true);
        g.dialogs.answer(true);
        // With no copy, the reset does not happen: safetyCopyFailed is shown and nothing changes.
        QVERIFY(!resetAllData(g.context));
        QCOMPARE(g.dialogs.lastText(), texts::safetyCopyFailed);
        QCOMPARE(snapshot(*g.store), before);
    }

    // A refused file replaces nothing and leaves no safety copy, however many are
    // tried: the copy taken before a reset stays among the ten kept. An accepted
    // file gets its copy, of the data it replaces, and only then is applied.
    void refusedRestoresWriteNoSafetyCopy() {
        // The reset below leaves exactly one safety copy, which holds the filled data.
        ScreenFixture f;
        fillEveryTable(f);
        const QString safety = automaticBackups::safetyFolder(*f.store);
        f.dialogs.answer(true);
        f.dialogs.answer(true);
        QVERIFY(resetAllData(f.context));
        const auto resetCopy = automaticBackups::newestIn(safety);
        QVERIFY(resetCopy);
        // The reset copy is read back and reused below as a valid backup.
        const std::string filled = readAll(*resetCopy);
        QVERIFY(filled.find("Hélène Rasoanaivo") != std::string::npos);
        const QString afterReset = snapshot(*f.store);

        // With a byte-order mark in front, the native path refuses the copy while the picker
        // accepts it.
        std::string bom = "\xEF\xBB\xBF" + filled;
        Json withoutId = Json::parse(filled);
        // The id is removed from the last transaction only, so every table before it would pass
        // its checks.
        withoutId["transactions"].back().erase("id"); // the last record: every table before it is valid
        const std::string noId = withoutId.dump();
        // Each entry is refused for a different reason: not JSON, wrong or missing appName, an
        // array, a cut, a missing id, or a byte-order mark on the native path.
        const std::vector<std::pair<const char*, std::string>> refused = {
            {"not JSON", "Ceci n’est pas une sauvegarde"},
            {"other application", R"({"appName": "AUTRE", "transactions": []})"},
            {"no appName", R"({"version": 2, "transactions": []})"},
            {"an array", "[]"},
            {"cut short after appName", filled.substr(0, filled.size() / 2)},
            {"a record without id", noId},
            {"byte-order mark (native)", bom},
        };
        // Moves the clock on, so a copy written now would have a later time than the reset copy.
        f.clock.advance(1000);
        // Two rounds of seven files on two paths give more refusals than the ten copies kept. Any
        // copy written by a refusal would therefore push the reset copy out.
        for (int round = 0; round < 2; ++round) // more refusals than copies kept
            for (const auto& [name, text] : refused)
                for (bool native : {false, true}) {
                    // The picker path strips the mark and would restore, so that combination is
                    // skipped.
                    if (!native && text == bom)
                        continue; // the picker drops the mark and restores the file
                    const QString path = f.files.filePath(QStringLiteral("refused.json"));
                    writeFile(path, text);
                    f.host.available = native;
                    f.dialogs.answer(true);
                    f.host.chooseOpenPath(path);
                    QVERIFY2(!restoreBackup(f.context), name);
                    QCOMPARE(f.dialogs.lastText(),
                             native ? texts::nativeRestoreFailed : texts::pickerRestoreFailed);
                    // The folder still holds only the reset copy after each refusal.
                    QCOMPARE(QDir(safety).entryList(QDir::Files).size(), 1);
                    QCOMPARE(snapshot(*f.store), afterReset);
                }
        // The newest copy is still the one from the reset.
        QCOMPARE(automaticBackups::newestIn(safety), resetCopy);

        // The backup text of the data that the accepted restore will replace.
        const std::string beforeRestore = backupText(*f.store, f.clock.now());
        restoreBackupFromText(f.context, filled);
        QCOMPARE(QDir(safety).entryList(QDir::Files).size(), 2);
        const auto restoreCopy = automaticBackups::newestIn(safety);
        QVERIFY(restoreCopy && restoreCopy != resetCopy);
        // The new safety copy holds the data as it was just before the restore, and the restore
        // then brings back the two customers.
        QCOMPARE(readAll(*restoreCopy), beforeRestore);
        QCOMPARE(f.store->count("customers"), 2);
    }

    void dailyBackupOncePerLocalDay() {
        ScreenFixture f;
        const QString folder = automaticBackups::dailyFolder(*f.store);
        // The first call of the day writes a file holding the store's backup text.
        const auto first = automaticBackups::dailyBackup(*f.store, f.clock);
        QVERIFY(first);
        QCOMPARE(readAll(*first), backupText(*f.store, f.clock.now()));
        f.clock.advance(3600 * 1000);
        // An hour later nothing is written, and the call returns nullopt.
        QVERIFY(automaticBackups::dailyBackup(*f.store, f.clock) == std::nullopt);
        // Sixteen days in a row each write a new daily backup.
        for (int day = 1; day <= 16; ++day) {
            f.clock.advance(24 * 3600 * 1000);
            QVERIFY(automaticBackups::dailyBackup(*f.store, f.clock));
        }
        // Only automaticBackups::kDailyBackupsKept files remain.
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), automaticBackups::kDailyBackupsKept);

        // A failure is logged, never thrown.
        ScreenFixture g;
        // A file in place of the daily folder makes the write fail.
        writeFile(automaticBackups::dailyFolder(*g.store), "not a folder");
        QVERIFY(automaticBackups::dailyBackup(*g.store, g.clock) == std::nullopt);
        QVERIFY(
            QString::fromUtf8(readAll(diagnosticLog::path())).contains(QStringLiteral("du jour impossible")));
        // The failure appears in the log only; no dialog is shown.
        QVERIFY(g.dialogs.requests().isEmpty());
    }

    void automaticCopiesAreForTheUserOnly() {
        ScreenFixture f;
        // With umask 022, new files would normally be readable by group and others, so the code
        // must restrict them itself.
        const mode_t oldMask = ::umask(022);
        const auto daily = automaticBackups::dailyBackup(*f.store, f.clock);
        // A safety copy written directly, as restore and reset write theirs.
        const auto safety = automaticBackups::writeInto(*f.store, automaticBackups::safetyFolder(*f.store),
                                                        f.clock.now(), automaticBackups::kSafetyCopiesKept);
        ::umask(oldMask);
        QVERIFY(daily && safety);
        for (const QString& file : {*daily, *safety}) {
            // The mask 0x7077 keeps owner, group and other bits and ignores Qt's user bits. Files
            // must allow only the owner to read and write.
            QCOMPARE(QFileInfo(file).permissions() & 0x7077, QFile::ReadOwner | QFile::WriteOwner);
            // Their folders must be owner-only too, with execute so the owner can enter them.
            QCOMPARE(QFileInfo(QFileInfo(file).absolutePath()).permissions() & 0x7077,
                     QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }

    void damagedDatabaseIsLeftAsItIs() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("KorivanoDB.sqlite"));
        ScriptedDialogs dialogs;
        // A path with no file is treated as a first start and passes.
        QVERIFY(checkDatabaseAtStart(path, dialogs)); // no file yet: a first start
        QString daily;
        QString safetyCopy;
        FixedClock clock;
        // The daily backup is dated at the clock's time, and the safety copy an hour later.
        const QDateTime dailyAt = clock.now();
        const QDateTime copyAt = dailyAt.addSecs(3600);
        {
            // The store is closed at the end of this block, before the file is checked and
            // damaged.
            Store store(path);
            seedDefaults(store, QDateTime::currentDateTimeUtc(), QDateTime::currentDateTimeUtc());
            std::vector<Record> many;
            // 3000 sales with long descriptions make the database big enough that the damage below
            // lands inside it.
            for (int i = 0; i < 3000; ++i)
                many.push_back(
                    Json{{"type", "service"}, {"description", std::string(200, 'x')}, {"amount", i}});
            store.addMany("transactions", std::move(many));
            // The daily backup holds the first 3000 sales.
            daily = *automaticBackups::dailyBackup(store, clock);
            // An hour later, a safety copy that holds more than the day's backup.
            for (int i = 0; i < 4; ++i)
                store.add("transactions",
                          Json{{"type", "cyber"}, {"description", "{\n    {"}, {"amount", 1}});
            // The safety copy holds 3004 sales. The extra descriptions spell braces and
            // indentation inside a string, which must not change the count shown below.
            safetyCopy = *automaticBackups::writeInto(store, automaticBackups::safetyFolder(store), copyAt,
                                                      automaticBackups::kSafetyCopiesKept);
        }
        // Sets each file's modification time explicitly, so the choice of newest depends on these
        // times and not on the order of writing.
        auto setModified = [](const QString& file, const QDateTime& when) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
        };
        // The daily backup gets an older time than the safety copy.
        setModified(daily, dailyAt);
        setModified(safetyCopy, copyAt);
        // An intact database passes without any dialog.
        QVERIFY(checkDatabaseAtStart(path, dialogs));
        QVERIFY(dialogs.requests().isEmpty());

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Overwrites 4096 bytes in the middle of the database file.
        QVERIFY(file.seek(file.size() / 2));
        file.write(QByteArray(4096, '\x5a'));
        file.close();
        // The damaged bytes are kept so the file can be checked for changes later.
        const std::string damaged = readAll(path);
        QVERIFY(!checkDatabaseAtStart(path, dialogs));
        QCOMPARE(dialogs.requests().size(), 1);
        const QString hint =
            QStringLiteral(
                "\n\nPour repartir de cette sauvegarde, déplacez le fichier %1 hors de son dossier, relancez "
                "KORIVANO, puis restaurez la sauvegarde dans Paramètres.")
                .arg(QDir::toNativeSeparators(path));
        const QString damagedHead =
            QStringLiteral("La base de données locale est endommagée. KORIVANO ne l’a pas modifiée et va se "
                           "fermer.\n\nLa dernière sauvegarde automatique (%1) se trouve ici :\n%2");
        // The message names the newest file by modification time, here the safety copy. Its date
        // and a sale count of 3004 are written with a space between thousands, followed by the
        // hint with the database path.
        QCOMPARE(dialogs.lastText(),
                 damagedHead.arg(formatDate(copyAt, QStringLiteral("dd/MM/yyyy à HH:mm")) +
                                     QStringLiteral(", 3 004 ventes"),
                                 QDir::toNativeSeparators(safetyCopy)) +
                     hint);
        // The damaged file is left byte for byte as it was.
        QVERIFY(readAll(path) == damaged);
        QVERIFY(QString::fromUtf8(readAll(diagnosticLog::path())).contains(QStringLiteral("endommagée")));

        // The daily backup when it is the newer one; a copy written in another layout
        // gives the file's date and no count.
        setModified(daily, copyAt.addSecs(60));
        // The daily backup is now newer by modification time, so it is named. The date shown is
        // its export time, dailyAt, not the file's time, and it gives 3000 sales.
        QVERIFY(!checkDatabaseAtStart(path, dialogs));
        QCOMPARE(dialogs.lastText(),
                 damagedHead.arg(formatDate(dailyAt, QStringLiteral("dd/MM/yyyy à HH:mm")) +
                                     QStringLiteral(", 3 000 ventes"),
                                 QDir::toNativeSeparators(daily)) +
                     hint);
        // Rewritten in another layout, the daily backup gives no count, and its date comes from
        // the file's modification time.
        writeFile(daily, otherWriter(readAll(daily)));
        setModified(daily, copyAt.addSecs(60));
        QVERIFY(!checkDatabaseAtStart(path, dialogs));
        QCOMPARE(dialogs.lastText(),
                 damagedHead.arg(formatDate(copyAt.addSecs(60), QStringLiteral("dd/MM/yyyy à HH:mm")),
                                 QDir::toNativeSeparators(daily)) +
                     hint);
        QVERIFY(readAll(path) == damaged);

        // A file that is not an SQLite database at all is also refused at start.
        writeFile(path, "SQLite format 2 ... not a database at all");
        QVERIFY(!checkDatabaseAtStart(path, dialogs));
    }

private:
    // The log folder of the whole run. QTemporaryDir removes it when the test object is destroyed.
    QTemporaryDir m_logDir;
};

// Runs the suite with a QCoreApplication, so no window system is needed.
QTEST_GUILESS_MAIN(TestBackup)
#include "tst_Backup.moc"
