/*
 * Builds databases laid out as older program versions left them, opens them through Store, and
 * checks what the opening does. The schema must reach schema::kCurrentVersion, the media, product
 * and settings rules must rewrite records, duplicate barcodes must be set aside with a journal
 * entry, and earlier generated lookup columns must be dropped. buildOldDatabase creates each
 * version's tables inside one transaction and stamps user_version, so Store sees only a version
 * number and raw data. Other slots check that a later version or an unreadable file is refused
 * with the right user message, with a later file and its write-ahead log left byte for byte, and
 * that new files are created with mode 0600.
 */
#include "host/DiagnosticLog.h"
#include "store/BarcodeKeys.h"
#include "store/Schema.h"
#include "store/Sqlite.h"
#include "store/Store.h"
#include "support/LookupColumns.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace korivano;

// Compares records through their dumps, so that on failure QCOMPARE prints both sides as text.
static QString dumped(const Json& v) {
    return QString::fromStdString(v.dump());
}

namespace {

// Builds a database as version `version` of the program left it, holding the
// given raw records.
void buildOldDatabase(const QString& path, int version,
                      const std::vector<std::pair<std::string, Json>>& records) {
    // Applies each version's schema from 1 up to version in order, so the tables match what that
    // version reached step by step.
    SqliteDb db(path);
    db.exec("BEGIN");
    for (int v = 1; v <= version; ++v)
        schema::createVersion(db, v);
    for (const auto& [table, record] : records) {
        SqliteStatement st = db.prepare("INSERT INTO \"" + table + "\" (id, data) VALUES (?, ?)");
        // serviceItems rows take their key from the record's "id" string, while every other table
        // here binds an integer id.
        if (table == "serviceItems")
            st.bind(1, std::string_view(record["id"].get_ref<const std::string&>()));
        else
            st.bind(1, record["id"].get<int64_t>());
        st.bind(2, record.dump()).run();
    }
    // user_version tells Store which upgrades remain. Setting it inside the same transaction as
    // the tables keeps the schema and its number together.
    db.exec("PRAGMA user_version = " + std::to_string(version));
    db.exec("COMMIT");
}

// Adds raw records to a database built by buildOldDatabase.
void buildOldDatabaseRows(const QString& path, const std::vector<std::pair<std::string, Json>>& records) {
    // Unlike buildOldDatabase, this runs without a transaction or a version change and always
    // binds an integer id, so it suits only tables with numeric keys.
    SqliteDb db(path);
    for (const auto& [table, record] : records) {
        SqliteStatement st = db.prepare("INSERT INTO \"" + table + "\" (id, data) VALUES (?, ?)");
        st.bind(1, record["id"].get<int64_t>()).bind(2, record.dump()).run();
    }
}

// Lists each index as its name followed by its SQL, ordered by name. Automatic indexes, whose sql
// is NULL, are left out, so two databases can be compared on the indexes they declare.
QStringList indexNames(SqliteDb& db) {
    QStringList out;
    SqliteStatement st = db.prepare("SELECT name || ' ' || sql FROM sqlite_schema WHERE type = 'index' AND "
                                    "sql IS NOT NULL ORDER BY name");
    while (st.step())
        out << QString::fromUtf8(st.columnText(0).data(), qsizetype(st.columnText(0).size()));
    return out;
}

// Returns an empty array when the file cannot be opened.
QByteArray fileHash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

// Each slot builds a database by hand in a temporary directory, opens it through Store and checks
// the result. The directory and its files go when the slot ends.
class TestUpgrades : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Version 9 checked a new code by reading only: a database may hold two
    // items with one GTIN. It opens, keeps every item, and leaves the code
    // with the earliest holder, the journal naming each code taken off.
    void duplicateBarcodesAreSetAsideWhenTheKeysAreFiled() {
        QTemporaryDir dir;
        const QString path = dir.filePath("old.sqlite");
        // Products 1 and 2 carry the same code, differing by one leading zero, and media 1 carries
        // it too. Product 3's text code appears only once, and media 2's numeric barcode 12 stays
        // in place with no journal entry.
        buildOldDatabase(
            path, 9,
            {{"products", Json{{"id", 1}, {"name", "Stylo"}, {"barcode", "036000291452"}}},
             {"products", Json{{"id", 2}, {"name", "Cahier"}, {"stock", 4}, {"barcode", "0036000291452"}}},
             {"products", Json{{"id", 3}, {"name", "Gomme"}, {"barcode", "LIV-7"}}},
             {"medias",
              Json{{"id", 1}, {"title", "Titanic"}, {"barcode", "036000291452"}, {"posterBase64", "data:x"}}},
             {"medias", Json{{"id", 2}, {"title", "Clip"}, {"barcode", 12}}}});
        Store store(path);
        QCOMPARE(store.schemaVersion(), schema::kCurrentVersion);
        QCOMPARE(store.count("products"), int64_t(3));
        QCOMPARE(store.count("medias"), int64_t(2));
        QCOMPARE(dumped(*store.get("products", Json(1))),
                 dumped(Json{{"id", 1}, {"name", "Stylo"}, {"barcode", "036000291452"}}));
        // Product 2 loses only its barcode member; stock and the rest of the record stay as
        // stored.
        QCOMPARE(dumped(*store.get("products", Json(2))),
                 dumped(Json{{"id", 2}, {"name", "Cahier"}, {"stock", 4}}));
        QCOMPARE(dumped(*store.get("medias", Json(1))),
                 dumped(Json{{"id", 1}, {"title", "Titanic"}, {"posterBase64", "data:x"}}));
        QCOMPARE(dumped(*store.get("medias", Json(2))),
                 dumped(Json{{"id", 2}, {"title", "Clip"}, {"barcode", 12}}));
        // Reads the journal in id order. Each line joins the action, table, key, French summary
        // and a JSON record naming the removed code and the item that kept it.
        QStringList journal;
        SqliteStatement st = store.db().prepare("SELECT action || ' ' || tableName || ' ' || recordKey || ' "
                                                "' || summary || ' ' || record FROM journal ORDER BY id");
        while (st.step())
            journal << QString::fromUtf8(st.columnText(0).data(), qsizetype(st.columnText(0).size()));
        QCOMPARE(journal,
                 (QStringList{
                     QStringLiteral(
                         "barcodeSetAside products 2 Code-barres 0036000291452 retiré du produit « Cahier » "
                         ": déjà porté par le produit « Stylo » "
                         "{\"barcode\":\"0036000291452\",\"keptBy\":{\"table\":\"products\",\"id\":1}}"),
                     QStringLiteral(
                         "barcodeSetAside medias 1 Code-barres 036000291452 retiré du média « Titanic » : "
                         "déjà porté par le produit « Stylo » "
                         "{\"barcode\":\"036000291452\",\"keptBy\":{\"table\":\"products\",\"id\":1}}")}));
        // From then on the store keeps each code once; the items set aside sell as before.
        QVERIFY_THROWS_EXCEPTION(BarcodeTakenError,
                                 store.add("medias", Json{{"title", "X"}, {"barcode", "00036000291452"}}));
        // With the check before, which adds yet another leading zero, this shows that codes are
        // compared across products and medias together, not within one table.
        QVERIFY_THROWS_EXCEPTION(BarcodeTakenError,
                                 store.add("medias", Json{{"title", "X"}, {"barcode", "LIV-7"}}));
        // The product that lost its code still takes other updates, and the next line gives it a
        // new code held by nobody.
        QVERIFY(store.update("products", Json(2), Json{{"stock", 3}}));
        store.update("products", Json(2), Json{{"barcode", "4006381333931"}});
    }

    void everyOlderVersionReachesTheCurrentOne_data() {
        QTest::addColumn<int>("version");
        // One row per starting version, from 1 through 7.
        for (int v = 1; v <= 7; ++v)
            QTest::addRow("from %d", v) << v;
    }
    void everyOlderVersionReachesTheCurrentOne() {
        QFETCH(int, version);
        QTemporaryDir dir;
        const QString path = dir.filePath("old.sqlite");
        // Transaction 2 carries an accented type and a comma amount stored as text. Transaction 4
        // has the highest id, so the next transaction added must get 5.
        buildOldDatabase(
            path, version,
            {{"transactions", Json{{"id", 4}, {"type", "service"}, {"amount", 100}}},
             {"transactions", Json{{"id", 2}, {"type", "caf\u00e9"}, {"amount", "12,5"}, {"date", "d"}}},
             {"settings", Json{{"id", 1}, {"companyName", "Boutique"}}}});
        // customers and expenses are filled only from version 2 on, since buildOldDatabaseRows
        // needs their tables to exist. The 700-character name, null category and numeric date are
        // odd values the upgrade must carry through.
        if (version >= 2)
            buildOldDatabaseRows(path, {{"customers", Json{{"id", 3}, {"name", std::string(700, 'n')}}},
                                        {"expenses", Json{{"id", 5}, {"category", nullptr}, {"date", 12}}}});
        Store store(path);
        QCOMPARE(store.schemaVersion(), schema::kCurrentVersion);
        // The lookup columns are plain ones now, filled from every record, with their indexes.
        QCOMPARE(
            store.db().scalarInt("SELECT count(*) FROM sqlite_schema AS s, pragma_table_xinfo(s.name) AS c "
                                 "WHERE s.type = 'table' AND c.hidden != 0"),
            int64_t(0));
        QCOMPARE(test::lookupMismatches(store), QStringList());
        // The upgraded database must end with the same indexes, names and SQL alike, as a fresh
        // one created at the current version.
        QCOMPARE(indexNames(store.db()), indexNames(Store(dir.filePath("fresh.sqlite")).db()));
        QCOMPARE(store.where("transactions", "type", "café").size(), size_t(1));
        // Every table in kTableNames must exist and be countable after the upgrade.
        for (std::string_view table : schema::kTableNames)
            QVERIFY(store.count(table) >= 0);
        QCOMPARE(textField(*store.get("transactions", 4), "type"), QStringLiteral("service"));
        QCOMPARE(store.where("transactions", "type", "service").size(), size_t(1));
        // add returns the new id: the highest stored id, 4, plus one.
        QCOMPARE(dumped(store.add("transactions", Json{{"type", "cyber"}})), dumped(Json(5)));
        // The settings rule of version 7 ran over an older record.
        const Record settings = *store.get("settings", 1);
        QCOMPARE(textField(settings, "companyName"), QStringLiteral("Boutique"));
        // A database already at version 7 does not go through that settings rule again, so the
        // defaults are checked only for earlier starting versions.
        if (version < 7) {
            QCOMPARE(textField(settings, "invoiceFormat"), QStringLiteral("A4"));
            QCOMPARE(textField(settings, "invoiceFontFamily"), QStringLiteral("times"));
            QCOMPARE(dumped(settings["invoiceFontSize"]), dumped(Json(11)));
            QCOMPARE(dumped(settings["invoiceTableRows"]), dumped(Json(10)));
            QCOMPARE(dumped(settings["rcs"]), dumped(Json("")));
        }
        // Opening again changes nothing more.
        const std::string before = store.get("settings", 1)->dump();
        Store again(path);
        QVERIFY(again.get("settings", 1)->dump() == before);
    }

    void mediaRule_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QByteArray>("expected");
        // The media rule fills language, salePrice and isAvailable. A missing sale price takes the
        // rental price, text prices are trimmed and read as numbers, and unreadable text falls
        // back to the rental price or to 0. Empty text counts as 0, and isAvailable becomes true
        // even when stored false. Members already present keep their place and new ones are
        // appended, so the expected text fixes the order too.
        QTest::newRow("sale price from rental")
            << QByteArray(R"({"id":1,"title":"T","rentalPrice":500})")
            << QByteArray(
                   R"({"id":1,"title":"T","rentalPrice":500,"language":"Non précisée","salePrice":500,"isAvailable":true})");
        QTest::newRow("text prices")
            << QByteArray(
                   R"({"id":1,"language":"VF","salePrice":" 1200 ","rentalPrice":"300","isAvailable":false})")
            << QByteArray(
                   R"({"id":1,"language":"VF","salePrice":1200,"rentalPrice":"300","isAvailable":true})");
        QTest::newRow("unreadable sale price")
            << QByteArray(R"({"id":1,"language":"","salePrice":"abc","rentalPrice":"400"})")
            << QByteArray(
                   R"({"id":1,"language":"Non précisée","salePrice":400,"rentalPrice":"400","isAvailable":true})");
        QTest::newRow("empty text is zero")
            << QByteArray(R"({"id":1,"salePrice":"","rentalPrice":800})")
            << QByteArray(
                   R"({"id":1,"salePrice":0,"rentalPrice":800,"language":"Non précisée","isAvailable":true})");
        QTest::newRow("nothing readable")
            << QByteArray(R"({"id":1,"rentalPrice":"x"})")
            << QByteArray(
                   R"({"id":1,"rentalPrice":"x","language":"Non précisée","salePrice":0,"isAvailable":true})");
    }
    void mediaRule() {
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, expected);
        QTemporaryDir dir;
        // The record is stored as version 5 left it, so the later media rule runs on it when Store
        // opens.
        buildOldDatabase(dir.filePath("db"), 5, {{"medias", Json::parse(stored.toStdString())}});
        Store store(dir.filePath("db"));
        QCOMPARE(QByteArray::fromStdString(store.get("medias", 1)->dump()), expected);
    }

    // Earlier builds gave the catalogue a generated column and an index per
    // lookup field; opening drops both and leaves every record as it was.
    void mediaLookupColumnsOfEarlierBuildsAreDropped() {
        QTemporaryDir dir;
        const QString path = dir.filePath("db");
        const Json media =
            Json::parse(R"({"id":1,"title":"Zorro","category":"Film","language":"VF","isAvailable":true})");
        // Two medias at version 7; the loop then adds a generated column and an index per field by
        // hand, as earlier builds did.
        buildOldDatabase(path, 7, {{"medias", media}, {"medias", Json{{"id", 2}, {"title", "Aladin"}}}});
        {
            SqliteDb db(path);
            for (const char* field : {"title", "category", "isAvailable", "language"}) {
                db.exec(std::string("ALTER TABLE medias ADD COLUMN \"") + field +
                        "\" GENERATED ALWAYS AS (json_extract(data, '$." + field + "')) VIRTUAL");
                db.exec(std::string("CREATE INDEX \"medias_") + field + "\" ON medias (\"" + field + "\")");
            }
        }
        // Opening twice shows that a second opening finds nothing to drop. The ids 3 then 4 show
        // that the first opening's added media stayed stored.
        for (int opening = 0; opening < 2; ++opening) {
            Store store(path);
            // Only id and data remain once the generated columns are gone.
            QCOMPARE(store.db().scalarInt("SELECT count(*) FROM pragma_table_xinfo('medias')"), int64_t(2));
            QCOMPARE(store.db().scalarInt("SELECT count(*) FROM sqlite_master WHERE tbl_name = 'medias' AND "
                                          "type = 'index' AND name LIKE 'medias%'"),
                     int64_t(0));
            QCOMPARE(dumped(*store.get("medias", 1)), dumped(media));
            // where and orderedBy still answer with the columns gone. Aladin sorts before Zorro,
            // so id 2 comes first.
            QCOMPARE(store.where("medias", "category", "Film").size(), size_t(1));
            QCOMPARE(dumped(store.orderedBy("medias", "title").front()["id"]), dumped(Json(2)));
            QCOMPARE(dumped(store.add("medias", Json{{"title", "Mulan"}})), dumped(Json(3 + opening)));
        }
    }

    void mediaColumnsThatCannotGoDoNotStopTheOpening() {
        QTemporaryDir dir;
        diagnosticLog::setPath(dir.filePath("korivano.log"));
        const QString path = dir.filePath("db");
        buildOldDatabase(path, 7, {{"medias", Json{{"id", 1}, {"title", "Zorro"}}}});
        {
            SqliteDb db(path);
            db.exec(
                "ALTER TABLE medias ADD COLUMN \"title\" GENERATED ALWAYS AS (json_extract(data, '$.title')) "
                "VIRTUAL");
            // A view reading the generated column makes dropping it fail. The store must still
            // open, keep the record readable, and write the French notice to the diagnostic log
            // set at the start of the slot.
            db.exec(
                "CREATE VIEW titles AS SELECT title FROM medias"); // the column cannot be dropped under it
        }
        Store store(path);
        QCOMPARE(textField(*store.get("medias", 1), "title"), QStringLiteral("Zorro"));
        QFile log(dir.filePath("korivano.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(log.readAll()).contains(u"Colonnes de recherche des médias non retirées"));
    }

    void productRule_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QByteArray>("expected");
        // unitsPerWholesale that is zero, negative or text becomes a number of at least 1, and
        // missing unit names get defaults. A missing wholesale price is price times units (150 × 1
        // = 150, 100 × 12 = 1200), while a stored one is only turned into a number. An unreadable
        // price gives 0, and the price itself is left as stored.
        QTest::newRow("zero units, no wholesale price")
            << QByteArray(R"({"id":1,"price":150,"unitsPerWholesale":0})")
            << QByteArray(
                   R"({"id":1,"price":150,"unitsPerWholesale":1,"detailUnit":"Pièce","wholesaleUnit":"Paquet","wholesalePrice":150})");
        QTest::newRow("units as text")
            << QByteArray(R"({"id":1,"price":"100","unitsPerWholesale":"12","detailUnit":"Boîte"})")
            << QByteArray(
                   R"({"id":1,"price":"100","unitsPerWholesale":12,"detailUnit":"Boîte","wholesaleUnit":"Paquet","wholesalePrice":1200})");
        QTest::newRow("kept wholesale price")
            << QByteArray(R"({"id":1,"price":100,"wholesalePrice":"900","wholesaleUnit":"Rame"})")
            << QByteArray(
                   R"({"id":1,"price":100,"wholesalePrice":900,"wholesaleUnit":"Rame","detailUnit":"Pièce","unitsPerWholesale":1})");
        QTest::newRow("unreadable price")
            << QByteArray(R"({"id":1,"price":"abc","unitsPerWholesale":-3})")
            << QByteArray(
                   R"({"id":1,"price":"abc","unitsPerWholesale":1,"detailUnit":"Pièce","wholesaleUnit":"Paquet","wholesalePrice":0})");
    }
    void productRule() {
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, expected);
        QTemporaryDir dir;
        buildOldDatabase(dir.filePath("db"), 6, {{"products", Json::parse(stored.toStdString())}});
        Store store(dir.filePath("db"));
        QCOMPARE(QByteArray::fromStdString(store.get("products", 1)->dump()), expected);
    }

    void settingsRule_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QByteArray>("expected");
        // An unreadable font size and zero table rows become 11 and 10, and a missing rcs, format
        // or font family gets its default. A readable text number such as "9" becomes a number,
        // and other present values are kept.
        QTest::newRow("font size abc")
            << QByteArray(R"({"id":1,"invoiceFontSize":"abc","invoiceTableRows":"0"})")
            << QByteArray(
                   R"({"id":1,"invoiceFontSize":11,"invoiceTableRows":10,"rcs":"","invoiceFormat":"A4","invoiceFontFamily":"times"})");
        QTest::newRow("kept values")
            << QByteArray(
                   R"({"id":1,"rcs":"R1","invoiceFormat":"THERMAL_58","invoiceFontFamily":"courier","invoiceFontSize":"9","invoiceTableRows":4})")
            << QByteArray(
                   R"({"id":1,"rcs":"R1","invoiceFormat":"THERMAL_58","invoiceFontFamily":"courier","invoiceFontSize":9,"invoiceTableRows":4})");
    }
    void settingsRule() {
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, expected);
        QTemporaryDir dir;
        buildOldDatabase(dir.filePath("db"), 6, {{"settings", Json::parse(stored.toStdString())}});
        Store store(dir.filePath("db"));
        QCOMPARE(QByteArray::fromStdString(store.get("settings", 1)->dump()), expected);
    }

    void laterVersionIsRefusedAndLeftAlone() {
        QTemporaryDir dir;
        const QString path = dir.filePath("future.sqlite");
        {
            SqliteDb db(path);
            // The database is stamped one version ahead. Store must throw StoreError with the
            // later-version message and write nothing, which is checked by hash and by no -wal
            // file appearing.
            db.exec("CREATE TABLE future (x)");
            db.exec("PRAGMA user_version = " + std::to_string(schema::kCurrentVersion + 1));
        }
        const QByteArray before = fileHash(path);
        try {
            Store store(path);
            QFAIL("a later version must not open");
        } catch (const StoreError& e) {
            QCOMPARE(e.userMessage(), storeMessages::laterVersion);
        }
        QCOMPARE(fileHash(path), before);
        QVERIFY(!QFile::exists(path + "-wal"));
    }

    void laterVersionWithPendingLogIsLeftByteForByte() {
        // A later version left its last writes in the write-ahead log (it was
        // stopped without a checkpoint): neither the file nor the log may change.
        QTemporaryDir dir;
        const QString source = dir.filePath("source.sqlite");
        const QString path = dir.filePath("future.sqlite");
        {
            SqliteDb db(source);
            db.exec("PRAGMA journal_mode = WAL");
            // With automatic checkpoints off, the writes stay in the log instead of reaching the
            // main file.
            db.exec("PRAGMA wal_autocheckpoint = 0");
            db.exec("CREATE TABLE future (x)");
            db.exec("INSERT INTO future VALUES (1)");
            db.exec("PRAGMA user_version = " + std::to_string(schema::kCurrentVersion + 2));
            // Copied while the connection is open: the log is still pending.
            QVERIFY(QFile::copy(source, path));
            QVERIFY(QFile::copy(source + "-wal", path + "-wal"));
        }
        // A non-empty log shows writes are pending. The refused opening must neither checkpoint it
        // nor bring it into the file.
        QVERIFY(QFileInfo(path + "-wal").size() > 0);
        const QByteArray file = fileHash(path);
        const QByteArray log = fileHash(path + "-wal");
        try {
            Store store(path);
            QFAIL("a later version must not open");
        } catch (const StoreError& e) {
            QCOMPARE(e.userMessage(), storeMessages::laterVersion);
        }
        QCOMPARE(fileHash(path), file);
        QCOMPARE(fileHash(path + "-wal"), log);
    }

    void newDatabaseFilesAreForThisUserOnly() {
        QTemporaryDir dir;
        const QString path = dir.filePath("KorivanoDB.sqlite");
        // Under umask 022 new files would be readable by others, yet the database, its log and its
        // shared-memory file must still come out as 0600. The add makes sure -wal and -shm exist,
        // and the old mask is restored afterwards.
        const mode_t oldMask = ::umask(022);
        {
            Store store(path);
            store.add("customers", Json{{"name", "Rakoto"}});
            for (const QString& file : {path, path + "-wal", path + "-shm"}) {
                QVERIFY2(QFile::exists(file), qPrintable(file));
                struct stat info {};
                QVERIFY(::stat(QFile::encodeName(file).constData(), &info) == 0);
                QCOMPARE(info.st_mode & 0777, mode_t(0600));
            }
        }
        ::umask(oldMask);
    }

    void unreadableFileGivesTheOpeningMessage() {
        QTemporaryDir dir;
        const QString path = dir.filePath("garbage.sqlite");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 4096 bytes of 'z' carry no SQLite header, so the opening must fail with the cannotOpen
        // message.
        f.write(QByteArray(4096, 'z'));
        f.close();
        try {
            Store store(path);
            QFAIL("garbage must not open");
        } catch (const StoreError& e) {
            QCOMPARE(e.userMessage(), storeMessages::cannotOpen);
        }
    }
};

QTEST_GUILESS_MAIN(TestUpgrades)
#include "tst_Upgrades.moc"
