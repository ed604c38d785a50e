/*
 * Checks that StoredFields reads the members a, b and c of a JSON record exactly as SQLite's
 * json_extract reads them, and that it refuses records it cannot be sure to read the same way.
 * Each data row pairs a record with whether the quick reading should accept it. Accepted records
 * are read again through the database, and the two results are compared field by field. A separate
 * slot reuses one StoredFields across several records to show that nothing from an earlier record
 * stays behind.
 */
#include "store/Sqlite.h"
#include "store/StoredFields.h"
#include "support/TempStore.h"

#include <QTest>

using namespace korivano;
using namespace korivano::test;

// The quick reading of stored records against the database's own: whatever it
// takes must read as json_extract reads it, and what it leaves must be what it
// cannot be sure of.
class TestStoredFields : public QObject {
    Q_OBJECT

private:
    // Compares kind, text and number for each field in order. Both sides are built from the same
    // three names, so index i names the same member in each.
    static bool same(const StoredFields& a, const StoredFields& b) {
        for (size_t i = 0; i < a.size(); ++i) {
            if (a[i].kind != b[i].kind || a[i].text != b[i].text || a[i].number != b[i].number)
                return false;
        }
        return true;
    }

private Q_SLOTS:
    void readsAsTheDatabaseReads_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<bool>("quick"); // whether the quick reading takes it
        QTest::newRow("stored form") << QByteArray("{\"a\":\"x\",\"b\":12,\"c\":1.5,\"id\":3}") << true;
        QTest::newRow("members absent") << QByteArray("{\"z\":1}") << true;
        QTest::newRow("empty record") << QByteArray("{}") << true;
        QTest::newRow("blanks") << QByteArray(" {\n \"b\" : -3 , \"a\":\t\"y\" } ") << true;
        QTest::newRow("null, true, false") << QByteArray("{\"a\":null,\"b\":true,\"c\":false}") << true;
        QTest::newRow("escapes") << QByteArray(
                                        "{\"a\":\"l\\u2019\\u00e9t\\u00E9 \\\"q\\\" \\\\ \\/ \\n\\t\"}")
                                 << true;
        QTest::newRow("accents as bytes") << QByteArray("{\"a\":\"Société Œuvres\"}") << true;
        QTest::newRow("exponent and fraction") << QByteArray("{\"b\":-0,\"c\":2.5e3}") << true;
        // Members other than a, b and c are skipped whole, including nested braces and a quoted
        // closing brace. The skipping therefore has to track both string state and depth.
        QTest::newRow("others passed over")
            << QByteArray("{\"x\":{\"a\":[1,{\"b\":\"}\"}],\"c\":\"\\\"\"},\"y\":[],\"a\":\"ok\",\"z\":1e-7}")
            << true;
        QTest::newRow("amount as text") << QByteArray("{\"c\":\"1200\"}") << true;
        // From here on every row must be refused: object and list values, a name given twice or
        // escaped, a surrogate pair, a NUL escape, numbers too long or too large, bytes that are
        // not UTF-8, a non-object, trailing text and a bare minus sign.
        QTest::newRow("object value") << QByteArray("{\"a\":{\"k\":1}}") << false;
        QTest::newRow("list value") << QByteArray("{\"b\":[1,2]}") << false;
        QTest::newRow("given twice") << QByteArray("{\"a\":\"1\",\"a\":\"2\"}") << false;
        QTest::newRow("escaped name") << QByteArray("{\"\\u0061\":\"1\"}") << false;
        QTest::newRow("surrogate pair") << QByteArray("{\"a\":\"\\ud83d\\ude00\"}") << false;
        QTest::newRow("NUL escape") << QByteArray("{\"a\":\"x\\u0000y\"}") << false;
        QTest::newRow("long integer") << QByteArray("{\"b\":12345678901234567890}") << false;
        QTest::newRow("long real") << QByteArray("{\"c\":0.1234567890123456789}") << false;
        QTest::newRow("huge exponent") << QByteArray("{\"c\":1e400}") << false;
        QTest::newRow("not UTF-8") << QByteArray("{\"a\":\"\xC3\x28\"}") << false;
        QTest::newRow("not an object") << QByteArray("[1]") << false;
        QTest::newRow("text after") << QByteArray("{\"a\":1} x") << false;
        QTest::newRow("bad number") << QByteArray("{\"z\":-}") << false;
    }

    void readsAsTheDatabaseReads() {
        QFETCH(QByteArray, record);
        QFETCH(bool, quick);
        StoredFields fields({"a", "b", "c"});
        QCOMPARE(fields.read(std::string_view(record.constData(), static_cast<size_t>(record.size()))),
                 quick);
        // A refused record is left for the database to read, so there is nothing to compare and
        // the slot ends here.
        if (!quick)
            return;
        TempStore store;
        // ?1 is bound once and serves all three json_extract calls, giving columns 0 to 2 in the
        // order a, b, c that fromColumns reads from column 0.
        SqliteStatement st = store->db().prepare(
            "SELECT json_extract(?1, '$.a'), json_extract(?1, '$.b'), json_extract(?1, '$.c')");
        st.bind(1, std::string_view(record.constData(), static_cast<size_t>(record.size())));
        QVERIFY(st.step());
        StoredFields database({"a", "b", "c"});
        database.fromColumns(st, 0);
        QVERIFY(same(fields, database));
    }

    void buffersServeRecordAfterRecord() {
        StoredFields fields({"a", "b"});
        // The first record gives a a long text. The second lacks a, so a must come back Null with
        // empty text rather than keep the old text, and b must switch from number to text.
        QVERIFY(fields.read("{\"a\":\"premier texte assez long\",\"b\":2}"));
        QVERIFY(fields.read("{\"b\":\"x\"}"));
        QCOMPARE(fields[0].kind, StoredFields::Kind::Null);
        QCOMPARE(fields[0].text, std::string());
        QCOMPARE(fields[1].kind, StoredFields::Kind::Text);
        QCOMPARE(fields[1].text, std::string("x"));
        // A refused record must not spoil the next one: the following read behaves as if the
        // refusal had not happened.
        QVERIFY(!fields.read("{\"a\":\"y\",\"a\":\"z\"}"));
        QVERIFY(fields.read("{\"a\":\"y\"}"));
        QCOMPARE(fields[0].text, std::string("y"));
    }
};

QTEST_GUILESS_MAIN(TestStoredFields)
#include "tst_StoredFields.moc"
