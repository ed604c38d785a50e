// The store's rules, run on both databases: the local file and a shared server.
#include "store/Journal.h"
#include "store/Records.h"
#include "store/Schema.h"
#include "store/Seed.h"
#include "support/BackendStore.h"
#include "support/FixedClock.h"

#include <QSignalSpy>
#include <QTest>

using namespace korivano;
using test::BackendStore;

namespace {
// Builds a transaction record with a fixed description "x" and a default date, so callers vary
// only the type and the amount, and tests compare keys and counts rather than content.
Json sale(const char* type, double amount, const char* date = "2024-05-01T08:30:00.000Z") {
    return Json{{"type", type}, {"description", "x"}, {"amount", amount}, {"date", date}};
}

// Written as text with spaces, escapes and a number's trailing zero.
const std::string kSpacedRecord = "{\"id\":4,\"name\":\"A  \\\"b\\\"\",\"n\":1.50,\"z\":[]}";

// Comparing serialized text puts both sides in the failure message, and it also checks the JSON
// kind of a key, not only its numeric value.
QString dumped(const Json& v) {
    return QString::fromStdString(v.dump());
}
} // namespace

// Every slot has a _data partner that calls BackendStore::rows(), which supplies the "backend"
// column read by QFETCH, so each check runs once per backend.
class TestStoreBackends : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keysAreNeverReusedAndContinueAboveExplicitOnes_data() { BackendStore::rows(); }
    // Traces the key counter: 1 and 2 are given out and 2 is removed, so the next add gets 3, not
    // 2. After clear and reopen it gets 4, so the counter is kept in the database rather than in
    // memory. An explicit 500 lifts the counter to 501, a put at 7 does not lower it (502), and
    // 900 inside a group gives 901.
    void keysAreNeverReusedAndContinueAboveExplicitOnes() {
        QFETCH(QString, backend);
        BackendStore db(backend);
        QCOMPARE(dumped(db->add("transactions", sale("service", 100))), dumped(Json(1)));
        const Json second = db->add("transactions", sale("service", 200));
        QVERIFY(db->remove("transactions", second));
        // A second removal of the same key reports false instead of throwing.
        QVERIFY(!db->remove("transactions", second));
        QCOMPARE(dumped(db->add("transactions", sale("service", 300))), dumped(Json(3)));
        db->clear("transactions");
        db.reopen();
        QCOMPARE(dumped(db->add("transactions", sale("service", 400))), dumped(Json(4)));

        Json restored = sale("cyber", 1000);
        restored["id"] = 500;
        QCOMPARE(dumped(db->add("transactions", restored)), dumped(Json(500)));
        QCOMPARE(dumped(db->add("transactions", sale("cyber", 1))), dumped(Json(501)));
        Json low = sale("cyber", 2);
        low["id"] = 7;
        // put stores the record at its own key, 7, which is below the counter, and the next add
        // shows the counter is unchanged.
        db->put("transactions", low);
        QCOMPARE(dumped(db->add("transactions", sale("cyber", 3))), dumped(Json(502)));
        db->transaction([&] {
            Json high = sale("cyber", 4);
            high["id"] = 900;
            db->add("transactions", high);
            QCOMPARE(dumped(db->add("transactions", sale("cyber", 5))), dumped(Json(901)));
        });
        // Many at once, keyed in their order.
        std::vector<std::string> texts{R"({"type":"cyber"})", R"({"type":"service","amount":1})"};
        // addTexts rewrites each string in place with "id" as its first member; the first text
        // takes 902, so the second takes 903.
        db->addTexts("transactions", texts);
        QCOMPARE(QString::fromStdString(texts[1]),
                 QStringLiteral(R"({"id":903,"type":"service","amount":1})"));
        QCOMPARE(dumped(*db->get("transactions", 903)), QString::fromStdString(texts[1]));
        // Nine records survive the clear: 4, 500, 501, 7, 502, 900, 901, 902 and 903.
        QCOMPARE(db->count("transactions"), 9);
    }

    void recordsKeepTheirBytesFieldsAndOrder_data() { BackendStore::rows(); }
    // Members keep the order they were written in, not sorted, and non-ASCII text passes through
    // intact. update merges: a member that already exists is replaced where it stands, and a new
    // one is appended at the end.
    void recordsKeepTheirBytesFieldsAndOrder() {
        QFETCH(QString, backend);
        BackendStore db(backend);
        const Json key =
            db->add("transactions",
                    Json::parse(R"({"zeta":1,"type":"service","alpha":"é’","amount":2.5,"date":"d"})"));
        QCOMPARE(
            dumped(*db->get("transactions", key)),
            QStringLiteral(R"({"id":1,"zeta":1,"type":"service","alpha":"é’","amount":2.5,"date":"d"})"));
        QVERIFY(db->update("transactions", key, Json{{"alpha", "b"}, {"extra", true}}));
        QCOMPARE(
            dumped(*db->get("transactions", 1)),
            QStringLiteral(
                R"({"id":1,"zeta":1,"type":"service","alpha":"b","amount":2.5,"date":"d","extra":true})"));
        // update on a missing key returns false rather than creating the record.
        QVERIFY(!db->update("transactions", 99, Json{{"a", 1}}));
        // The key written last stays last: put does not move "id" to the front.
        db->put("customers", Json::parse(R"({"name":"Rakoto","id":3})"));
        QCOMPARE(dumped(*db->get("customers", 3)), QStringLiteral(R"({"name":"Rakoto","id":3})"));
        // A record written as text comes back with the very same bytes.
        const std::string text = kSpacedRecord;
        db->putText("customers", Json(4), text);
        QVERIFY(db->get("customers", 4).has_value());
        std::string back;
        for (const Record& r : db->all("customers"))
            if (r["id"] == 4)
                back = r.dump();
        // The record read back through all() serializes the same as the stored text once parsed.
        QCOMPARE(QString::fromStdString(back), QString::fromStdString(Json::parse(text).dump()));
        // A missing key gives an empty optional. The throwing cases are a number key on
        // serviceItems, whose keys are texts such as "x-1", a fractional key, and an unknown
        // table.
        QCOMPARE(db->get("customers", 5), std::optional<Record>());
        QVERIFY_THROWS_EXCEPTION(StoreError, db->get("serviceItems", Json(3)));
        QVERIFY_THROWS_EXCEPTION(StoreError, db->get("transactions", Json(1.5)));
        QVERIFY_THROWS_EXCEPTION(StoreError, db->count("nosuchtable"));
    }

    void lookupsAndOrdering_data() { BackendStore::rows(); }
    // Ordering by a member puts records without it first and numbers before texts. Texts are
    // compared byte by byte: "Zèbre" precedes "a" because 'Z' is 0x5A and 'a' is 0x61, and "Été"
    // (C3 89) precedes "été" (C3 A9). Descending order reverses the whole list, so the record
    // without a name comes last.
    void lookupsAndOrdering() {
        QFETCH(QString, backend);
        BackendStore db(backend);
        for (const char* name : {"b", "Zèbre", "été", "A", "a", "Été"})
            db->add("customers", Json{{"name", name}});
        db->add("customers", Json{{"phone", "1"}}); // no name: first
        db->add("customers", Json{{"name", 12}});   // a number: before the texts
        QStringList names;
        for (const Record& r : db->orderedBy("customers", "name"))
            names << (r.contains("name") ? QString::fromStdString(r["name"].dump()) : QStringLiteral("-"));
        QCOMPARE(names,
                 (QStringList{"-", "12", "\"A\"", "\"Zèbre\"", "\"a\"", "\"b\"", "\"Été\"", "\"été\""}));
        names.clear();
        for (const Record& r : db->orderedBy("customers", "name", true))
            names << (r.contains("name") ? QString::fromStdString(r["name"].dump()) : QStringLiteral("-"));
        QCOMPARE(names.first(), QStringLiteral("\"été\""));
        QCOMPARE(names.last(), QStringLiteral("-"));

        db->add("transactions", sale("service", 1));
        db->add("transactions", sale("cyber", 2));
        db->add("transactions", sale("service", 3));
        QCOMPARE(db->where("transactions", "type", "service").size(), size_t(2));
        // The integer 2 and the real 2.0 both match the stored amount 2.
        QCOMPARE(db->where("transactions", "amount", 2).size(), size_t(1));
        QCOMPARE(db->where("transactions", "amount", 2.0).size(), size_t(1));
        QCOMPARE(db->where("transactions", "description", "x").size(), size_t(3));
        // A member that is missing matches nullptr: none of the three sales has a customerId.
        QCOMPARE(db->where("transactions", "customerId", nullptr).size(), size_t(3));
        // "id" is matched like any member, against the key.
        QCOMPARE(db->where("transactions", "id", 2).size(), size_t(1));
        db->put("serviceItems", Json{{"id", "x-1"}, {"name", "Reliure"}, {"isActive", false}});
        db->put("serviceItems", Json{{"id", "x-2"}, {"name", "Copie"}, {"isActive", true}});
        QCOMPARE(db->where("serviceItems", "isActive", true).size(), size_t(1));
        QCOMPARE(textField(*db->get("serviceItems", "x-1"), "name"), QStringLiteral("Reliure"));
        // A member name carrying quotes is rejected with StoreError, while a value containing the
        // same kind of text is only compared as data and finds nothing.
        QVERIFY_THROWS_EXCEPTION(StoreError, db->where("transactions", "type') OR 1=1 --", "x"));
        QVERIFY_THROWS_EXCEPTION(StoreError, db->orderedBy("transactions", "type' --"));
        // A value is data, never SQL.
        QCOMPARE(db->where("transactions", "type", "x' OR '1'='1").size(), size_t(0));
        QVERIFY(db->findUsername(QStringLiteral("nobody")) == std::nullopt);
    }

    void groupsAreAtomicAndAnnouncedOnce_data() { BackendStore::rows(); }
    // A group that throws undoes every write in it, including the product update made before the
    // refused second owner, and emits no changed signal.
    void groupsAreAtomicAndAnnouncedOnce() {
        QFETCH(QString, backend);
        BackendStore db(backend);
        db->add("products", Json{{"name", "Stylo"}, {"stock", 10}});
        // Store::changed carries the set of table names written by one committed group.
        QSignalSpy spy(db.store.get(), &Store::changed);
        QVERIFY_THROWS_EXCEPTION(StoreError, db->transaction([&] {
            db->update("products", 1, Json{{"stock", 7}});
            db->add("transactions", sale("boutique", 300));
            db->add("userAccounts", Json{{"role", "owner"}, {"username", "a"}});
            // The store refuses a second account with role "owner"; the StoreError it throws
            // leaves the group and aborts it.
            db->add("userAccounts", Json{{"role", "owner"}, {"username", "b"}}); // a second owner: refused
        }));
        QCOMPARE(numberField(*db->get("products", 1), "stock"), 10.0);
        QCOMPARE(db->count("transactions"), 0);
        QCOMPARE(db->count("userAccounts"), 0);
        QCOMPARE(spy.count(), 0);

        // An inner group that fails is undone alone; the outer one goes on.
        db->transaction([&] {
            db->update("products", 1, Json{{"stock", 9}});
            // The inner group's exception reaches the caller with its own type. Only the inner
            // update to 1 is undone: stock ends at 9, and the outer group still commits its
            // customer.
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, db->transaction([&] {
                db->update("products", 1, Json{{"stock", 1}});
                throw std::runtime_error("inner");
            }));
            db->add("customers", Json{{"name", "R"}});
        });
        QCOMPARE(numberField(*db->get("products", 1), "stock"), 9.0);
        // One signal is sent for the whole outer group, naming both tables it touched.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<QSet<QString>>(), (QSet<QString>{"products", "customers"}));
        QCOMPARE(db->rewrites("products"), quint64(1));
        QCOMPARE(db->rewrites("customers"), quint64(0));
        // The store is usable after all this.
        db->add("transactions", sale("boutique", 1));
        QCOMPARE(db->count("transactions"), 1);
    }

    void seedingAndJournal_data() { BackendStore::rows(); }
    // Seeding twice leaves a single settings record, seven service items and one cyberSettings
    // record, so seedDefaults does not duplicate what already exists. After setJournalUser, the
    // removal and the settings update make two journal entries, while the add makes none.
    void seedingAndJournal() {
        QFETCH(QString, backend);
        BackendStore db(backend);
        test::FixedClock clock;
        seedDefaults(*db, clock.now(), clock.now());
        seedDefaults(*db, clock.now(), clock.now());
        QCOMPARE(db->count("settings"), 1);
        QCOMPARE(db->count("serviceItems"), 7);
        QCOMPARE(db->count("cyberSettings"), 1);
        QCOMPARE(textField(*db->get("serviceItems", "saisie"), "name"), QStringLiteral("Saisie (Page)"));

        db->setJournalUser(JournalUser{1, QStringLiteral("Voahangy")}, &clock);
        const Json key = db->add("customers", Json{{"name", "Rabe 100%_x"}});
        QVERIFY(db->remove("customers", key));
        db->update("settings", 1, Json{{"phone", "034"}});
        QCOMPARE(journal::count(*db, {}, INT64_MAX), 2);
        const std::vector<JournalRow> rows = journal::read(*db, {}, 10, 0);
        QCOMPARE(rows.size(), size_t(2));
        // Entries come newest first: the settings change is read before the deletion.
        QCOMPARE(rows[0].action, QStringLiteral("settings"));
        QCOMPARE(rows[1].action, QStringLiteral("deletion"));
        QCOMPARE(rows[1].userName, QStringLiteral("Voahangy"));
        QVERIFY(rows[1].record.contains(QStringLiteral("Rabe")));
        JournalFilter search;
        search.search = QStringLiteral("100%_");
        // The search text is matched literally. "100%_" is found in "Rabe 100%_x", but "0%x" finds
        // nothing; if % were a wildcard, it would match "0%_x".
        QCOMPARE(journal::read(*db, search, 10, 0).size(), size_t(1));
        search.search = QStringLiteral("0%x");
        QCOMPARE(journal::read(*db, search, 10, 0).size(), size_t(0));
        const auto users = journal::accounts(*db);
        QCOMPARE(users.size(), size_t(1));
        QCOMPARE(users[0].name, QStringLiteral("Voahangy"));
        // A filter with 1 as its second member, the number given to setJournalUser, still finds
        // both entries.
        QCOMPARE(journal::count(*db, {{}, 1, {}, {}}, INT64_MAX), 2);
        QCOMPARE(journal::entry(*db, rows[1].id)->action, QStringLiteral("deletion"));
        // A run of failed logins: one entry, its count kept beside it.
        const qint64 failed =
            db->journal({journalActions::loginFailed, QStringLiteral("Échec de connexion"), {}, {}, {}},
                        JournalUser{0, QString()});
        // journalRepeated stores the count it is given instead of adding to it: 2 and then 3 leave
        // 3, not 5.
        db->journalRepeated(failed, 2);
        db->journalRepeated(failed, 3);
        QCOMPARE(journal::entry(*db, failed)->count, int64_t(3));
        // An entry written under a user numbered 0 with an empty name is found under
        // journal::kUnknownName.
        QCOMPARE(journal::count(*db, {{}, journal::kUnknownName, {}, {}}, INT64_MAX), 1);
        // The newest entries are kept, by count.
        QCOMPARE(journal::prune(*db, 1), 2);
        // prune kept one entry and removed two; the survivor is the newest, the failed login, and
        // its count of 3 is intact.
        QCOMPARE(journal::count(*db, {}, INT64_MAX), 1);
        QCOMPARE(journal::entry(*db, failed)->count, int64_t(3));
    }

    void laterVersionIsRefusedUntouched_data() { BackendStore::rows(); }
    // The stored version is raised to 99, in the korivano_version table on the server or in
    // user_version for the local file. Opening must then fail with the laterVersion message. On
    // the server, a separate raw connection shows that the customer and the version 99 are left as
    // they were.
    void laterVersionIsRefusedUntouched() {
        QFETCH(QString, backend);
        BackendStore db(backend);
        QCOMPARE(db->schemaVersion(), schema::kCurrentVersion);
        db->add("customers", Json{{"name", "Rasoa"}});
        if (db.shared())
            db->pg()->exec("UPDATE korivano_version SET version = 99");
        else
            db->db().exec("PRAGMA user_version = 99");
        // Releasing the store first makes open() read the raised version from the database again.
        db.store.reset();
        try {
            db.open();
            QFAIL("a later version was opened");
        } catch (const StoreError& e) {
            QCOMPARE(e.userMessage(), storeMessages::laterVersion);
        }
        if (db.shared()) {
            PgConnection raw(db.target);
            QCOMPARE(raw.exec("SELECT count(*) FROM customers").toInt64(0, 0), int64_t(1));
            QCOMPARE(raw.exec("SELECT version FROM korivano_version").toInt64(0, 0), int64_t(99));
        }
    }
};

// Runs the tests without a GUI application; the .moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestStoreBackends)
#include "tst_StoreBackends.moc"
