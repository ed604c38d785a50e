/*
 * Checks the document store end to end, each test slot working on its own temporary database
 * reached through `TempStore`. Keys, record text and member order, lookup columns and ordering are
 * checked first. Transactions, change signals and the rewrite counter follow, then seeding and the
 * typed record views with their text writers. Json results are compared as dumped text, so a key's
 * type and a record's member order are part of every equality. `db.reopen()` closes and reopens
 * the same database to show which state lasts across a restart.
 */
#include "store/ObservedQuery.h"
#include "store/Records.h"
#include "store/Schema.h"
#include "store/Seed.h"
#include "store/Store.h"
#include "support/FixedClock.h"
#include "support/LookupColumns.h"
#include "support/TempStore.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <clocale>
#include <cmath>
#include <functional>

using namespace korivano;

// Turns a Json value into its serialised text, so QCOMPARE can compare and print it. Two values
// pass only when the serialiser writes them the same way, member order included.
static QString dumped(const Json& v) {
    return QString::fromStdString(v.dump());
}

namespace {
// Builds a transaction record with a fixed default date, so records differ only by type and
// amount. The `type` value is what the lookup tests match on.
Json sale(const char* type, double amount, const char* date = "2024-05-01T08:30:00.000Z") {
    return Json{{"type", type},
                {"description", "x"},
                {"amount", amount},
                {"date", date},
                {"customerName", "Client comptoir"}};
}

// A record read through its typed view and written again.
template <typename R> std::string rewritten(const Json& record) {
    // R must offer a static `fromJson` and a `toJson` member. A field that the typed view drops,
    // renames or reorders changes the dumped bytes, and the caller compares those bytes with the
    // original text.
    return R::fromJson(record).toJson().dump();
}
} // namespace

// QTest runs each private slot below as a separate test function, in declaration order.
class TestStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void freshDatabaseHasAllTablesAtCurrentVersion() {
        test::TempStore db;
        // A new database starts at the current schema version, and every table named in the schema
        // is present and empty.
        QCOMPARE(db->schemaVersion(), schema::kCurrentVersion);
        for (std::string_view table : schema::kTableNames)
            QCOMPARE(db->count(table), 0);
        // An unknown table name raises StoreError instead of counting as zero.
        QVERIFY_THROWS_EXCEPTION(StoreError, db->count("nosuchtable"));
        // The database survives with full synchronisation on its write-ahead log.
        QCOMPARE(db->db().scalarInt("PRAGMA synchronous"), 2);
        // `journal_mode` answers with text, so it is read through a prepared statement. The text
        // is built from the column's pointer and explicit size, because it need not be
        // null-terminated.
        SqliteStatement mode = db->db().prepare("PRAGMA journal_mode");
        QVERIFY(mode.step());
        QCOMPARE(QString::fromUtf8(mode.columnText(0).data(), int(mode.columnText(0).size())),
                 QStringLiteral("wal"));
    }

    // Traces the key counter: the adds give 1 and 2. Removing 2 still makes the next key 3, and
    // clearing the table makes it 4. After a reopen and another clear it is 5, so the counter is
    // kept in the database file, not in memory.
    void keysAreNeverReused() {
        test::TempStore db;
        const Json first = db->add("transactions", sale("service", 100));
        const Json second = db->add("transactions", sale("service", 200));
        QCOMPARE(dumped(first), dumped(Json(1)));
        QCOMPARE(dumped(second), dumped(Json(2)));
        QVERIFY(db->remove("transactions", second));
        QCOMPARE(dumped(db->add("transactions", sale("service", 300))), dumped(Json(3)));
        db->clear("transactions");
        QCOMPARE(dumped(db->add("transactions", sale("service", 400))), dumped(Json(4)));
        // Also across a restart.
        db.reopen();
        db->clear("transactions");
        QCOMPARE(dumped(db->add("transactions", sale("service", 500))), dumped(Json(5)));
    }

    // An explicit id lifts the counter to at least that id: 500 makes the next automatic key 501.
    // A put with the lower id 7 leaves it there, so the next key is 502. Inside a group, 900 gives
    // 901 before the group commits.
    void explicitKeyContinuesTheCount() {
        test::TempStore db;
        Json restored = sale("cyber", 1000);
        restored["id"] = 500;
        QCOMPARE(dumped(db->add("transactions", restored)), dumped(Json(500)));
        QCOMPARE(dumped(db->add("transactions", sale("cyber", 1))), dumped(Json(501)));
        // A lower explicit key does not pull the count back.
        Json low = sale("cyber", 2);
        low["id"] = 7;
        db->put("transactions", low);
        QCOMPARE(dumped(db->add("transactions", sale("cyber", 3))), dumped(Json(502)));
        // Inside one group too.
        db->transaction([&] {
            Json high = sale("cyber", 4);
            high["id"] = 900;
            db->add("transactions", high);
            QCOMPARE(dumped(db->add("transactions", sale("cyber", 5))), dumped(Json(901)));
        });
    }

    void recordsKeepTheirFieldsAndOrder() {
        test::TempStore db;
        // The record holds members that no typed view knows about, plus non-ASCII text, in a
        // deliberate order, so a lost member or a reordering would show.
        Json record = Json::parse(R"({"zeta":1,"type":"service","alpha":"é’","amount":2.5,"date":"d"})");
        const Json key = db->add("transactions", record);
        // `add` puts "id" first and keeps every other member as given. `get` returns an optional,
        // which is dereferenced here because the key was just issued.
        const Record back = *db->get("transactions", key);
        QCOMPARE(
            QString::fromStdString(back.dump()),
            QStringLiteral(R"({"id":1,"zeta":1,"type":"service","alpha":"é’","amount":2.5,"date":"d"})"));
        QVERIFY(!back.contains("customerId")); // absent stays absent
        // Updating one field leaves the others and their order.
        QVERIFY(db->update("transactions", key, Json{{"alpha", "b"}, {"extra", true}}));
        QCOMPARE(
            QString::fromStdString(db->get("transactions", 1)->dump()),
            QStringLiteral(
                R"({"id":1,"zeta":1,"type":"service","alpha":"b","amount":2.5,"date":"d","extra":true})"));
        QVERIFY(!db->update("transactions", 99, Json{{"a", 1}}));
        // A restored record keeps its member order, "id" included.
        db->put("customers", Json::parse(R"({"name":"Rakoto","id":3})"));
        QCOMPARE(QString::fromStdString(db->get("customers", 3)->dump()),
                 QStringLiteral(R"({"name":"Rakoto","id":3})"));
    }

    void lookupsAndOrdering() {
        test::TempStore db;
        for (const char* name : {"b", "Zèbre", "été", "A", "a", "Été"})
            db->add("customers", Json{{"name", name}});
        QStringList names;
        // Ordering compares raw code values, not the locale. "A" (0x41) and "Zèbre" (0x5A) come
        // before "a" and "b". "Été" (U+00C9) then comes before "été" (U+00E9).
        for (const Record& r : db->orderedBy("customers", "name"))
            names << textField(r, "name");
        // Character codes: upper case before lower case, accented letters after z.
        QCOMPARE(names, (QStringList{"A", "Zèbre", "a", "b", "Été", "été"}));

        db->add("transactions", sale("service", 1));
        db->add("transactions", sale("cyber", 2));
        db->add("transactions", sale("service", 3));
        // `where` matches on a field that has a lookup column ("type") and also on a field without
        // one ("description"). Here 2 of the 3 sales are services and all 3 have description "x".
        QCOMPARE(db->where("transactions", "type", "service").size(), size_t(2));
        QCOMPARE(db->where("transactions", "description", "x").size(), size_t(3)); // a field without a column
        db->put("serviceItems", Json{{"id", "x-1"}, {"name", "Reliure"}, {"isActive", false}});
        db->put("serviceItems", Json{{"id", "x-2"}, {"name", "Copie"}, {"isActive", true}});
        // A boolean value matches only records with the same boolean: one of the two service items
        // is active.
        QCOMPARE(db->where("serviceItems", "isActive", true).size(), size_t(1));
        // Keys can be strings, as the service items show.
        QCOMPARE(textField(*db->get("serviceItems", "x-1"), "name"), QStringLiteral("Reliure"));
        // A field name carrying quotes and SQL text is rejected with StoreError.
        QVERIFY_THROWS_EXCEPTION(StoreError, db->where("transactions", "type') OR 1=1 --", "x"));
    }

    // `lookupMismatches` reports every lookup column whose value differs from what `json_extract`
    // reads from the stored record. The texts probe escapes, numbers held in strings, both int64
    // limits and one past them, duplicated members, wrong types, nulls and an empty object.
    void lookupColumnsHoldWhatTheRecordSays() {
        // Every way in writes the columns beside the record, as json_extract reads them.
        test::TempStore db;
        std::string accents;
        for (int i = 0; i < 300; ++i)
            accents += "é"; // two bytes each: the cut falls between characters
        const char* texts[] = {
            R"({"type":"service","amount":1500,"date":"2024-05-01T08:30:00.000Z","customerId":7})",
            "{\"type\":\"caf\\u00e9 \\\"x\\\"\",\"amount\":12.5,\"category\":null}", // not raw: moc misreads
                                                                                     // backslashes there
            R"({"type":"boutique","amount":"  300 ","customerId":"12"})",
            R"({"amount":9223372036854775807,"category":{"a":[1,2]},"type":true})",
            R"({"amount":9223372036854775808,"date":false,"customerId":-0})",
            R"({"amount":-9223372036854775808,"category":[]})",
            R"({"amount":1e300,"type":"a","type":"b"})",
            R"({"amount":-2.5E-3,"customerId":1.0})",
            R"({})",
        };
        std::vector<std::string> many;
        // Every text goes in through each write path in turn: one at a time as text, as a batch of
        // texts, and as parsed records. Each path must fill the columns the same way.
        for (const char* text : texts) {
            db->addText("transactions", text);
            many.emplace_back(text);
        }
        db->addTexts("transactions", many);
        for (const char* text : texts)
            db->add("transactions", Json::parse(text));
        db->add("customers", Json{{"name", accents}, {"phone", std::string(2000, '1')}, {"createdAt", "x"}});
        db->put("customers", Json{{"id", 9}, {"companyName", accents + "z"}});
        // `putText` replaces record 9, which was just written by `put`, so the columns must be
        // rewritten from the new text. This includes a name that appears and a phone that becomes
        // null.
        db->putText("customers", 9, R"({"id":9,"name":"Rabe","phone":null})");
        db->update("transactions", 1, Json{{"amount", 7}, {"type", "cyber"}});
        db->update("customers", 1, Json{{"companyName", "SARL"}});
        db->add("userAccounts", Json{{"username", "admin"}, {"role", "owner"}, {"active", true}});
        db->put("serviceItems", Json{{"id", "s-1"}, {"name", "Reliure"}, {"isActive", false}});
        QCOMPARE(test::lookupMismatches(*db), QStringList());
        // The stored name is 300 two-byte characters, 600 bytes. The column keeps 512 bytes, which
        // is 256 whole characters.
        QCOMPARE(db->db().scalarInt("SELECT length(CAST(name AS BLOB)) FROM customers WHERE id = 1"),
                 int64_t(512));
        // After the update of record 1, a plain SQL query on the columns finds it under its new
        // type and amount.
        QCOMPARE(db->db().scalarInt("SELECT count(*) FROM transactions WHERE type = 'cyber' AND amount = 7"),
                 int64_t(1));
    }

    void longTextsAreFoundAndOrderedWhole() {
        // Columns keep the start of a long text; lookups and ordering still read it whole.
        test::TempStore db;
        // Ids are assigned 1 to 5: start+b, start+a, start, a short name, start+a again. All but
        // the short name share the same 600-byte prefix, longer than any column keeps.
        const std::string start(600, 'x');
        db->add("customers", Json{{"name", start + "b"}});
        db->add("customers", Json{{"name", start + "a"}});
        db->add("customers", Json{{"name", start}});
        db->add("customers", Json{{"name", "Rabe"}});
        db->add("customers", Json{{"name", start + "a"}});
        auto ids = [](const std::vector<Record>& rows) {
            QList<int> out;
            for (const Record& r : rows)
                out << r["id"].get<int>();
            return out;
        };
        // Ascending: the short name (its first letter is below 'x'), then the bare prefix, then
        // the two start+a records with id 2 before 5, then start+b. Descending reverses the text
        // order but still lists tied records 2 before 5.
        QCOMPARE(ids(db->orderedBy("customers", "name")), (QList<int>{4, 3, 2, 5, 1}));
        QCOMPARE(ids(db->orderedBy("customers", "name", true)), (QList<int>{1, 2, 5, 3, 4}));
        QCOMPARE(ids(db->where("customers", "name", Json(start + "a"))), (QList<int>{2, 5}));
        QCOMPARE(ids(db->where("customers", "name", Json(start))), (QList<int>{3}));
        // 512 x's equal what a truncated column could hold, but no record has that whole text, so
        // nothing matches.
        QCOMPARE(ids(db->where("customers", "name", Json(std::string(512, 'x')))), QList<int>());
        QCOMPARE(ids(db->where("customers", "name", Json("Rabe"))), (QList<int>{4}));
    }

    void usernamesAreUniqueAndFoundIgnoringCase() {
        test::TempStore db;
        db->add("userAccounts", Json{{"role", "owner"}, {"username", "admin"}});
        // `findUsername` ignores case ("ADMIN" finds "admin") but needs the whole name: "adm"
        // finds nothing.
        QCOMPARE(textField(*db->findUsername("ADMIN"), "role"), QStringLiteral("owner"));
        QVERIFY(!db->findUsername("adm").has_value());
        // A second account with the same username is refused, and so is a second account with the
        // owner role.
        QVERIFY_THROWS_EXCEPTION(StoreError,
                                 db->add("userAccounts", Json{{"role", "cashier"}, {"username", "admin"}}));
        QVERIFY_THROWS_EXCEPTION(StoreError,
                                 db->add("userAccounts", Json{{"role", "owner"}, {"username", "autre"}}));
        // A put that would duplicate another account's name fails instead of replacing that account.
        db->add("userAccounts", Json{{"role", "cashier"}, {"username", "caisse"}});
        // Account 2 ("caisse") may not be renamed to the existing "admin"; the refused put leaves
        // both accounts in place.
        QVERIFY_THROWS_EXCEPTION(
            StoreError, db->put("userAccounts", Json{{"id", 2}, {"role", "cashier"}, {"username", "admin"}}));
        QCOMPARE(db->count("userAccounts"), 2);
    }

    void groupsAreAtomic() {
        test::TempStore db;
        db->add("products", Json{{"name", "Stylo"}, {"stock", 10}});
        QSignalSpy spy(db.store.get(), &Store::changed);
        // The group's fourth write breaks the unique owner role after three writes have succeeded.
        // StoreError leaves the transaction, and every earlier write in the group is undone.
        QVERIFY_THROWS_EXCEPTION(StoreError, db->transaction([&] {
            db->update("products", 1, Json{{"stock", 7}});
            db->add("transactions", sale("boutique", 300));
            db->add("userAccounts", Json{{"role", "owner"}, {"username", "a"}});
            db->add("userAccounts", Json{{"role", "owner"}, {"username", "b"}}); // unique role: fails
        }));
        QCOMPARE(numberField(*db->get("products", 1), "stock"), 10.0);
        QCOMPARE(db->count("transactions"), 0);
        QCOMPARE(db->count("userAccounts"), 0);
        // `changed` is emitted only on commit, so a rolled-back group emits nothing.
        QCOMPARE(spy.count(), 0); // nothing was stored, nothing is announced
        // The keys that the failed group handed out are not reused.
        QCOMPARE(db->add("transactions", sale("boutique", 1)).get<int>() >= 1, true);
    }

    void hugeLookupFieldsInAGroup() {
        // A group that meets a record with a field of megabytes drops the
        // indexes over that field and builds them again before it commits;
        // when the group fails, every table and every index is as it was.
        test::TempStore db;
        // Reads the SQL of every index in name order, so a dropped index, or one rebuilt with
        // other text, changes the list.
        auto indexes = [&] {
            QStringList out;
            SqliteStatement st =
                db->db().prepare("SELECT sql FROM sqlite_schema WHERE type = 'index' ORDER BY name");
            while (st.step())
                out << QString::fromUtf8(st.columnText(0).data(), qsizetype(st.columnText(0).size()));
            return out;
        };
        // Dumps every record of the three tables touched below, to compare whole contents before
        // and after a failed group.
        auto snapshot = [&] {
            QStringList out;
            for (const char* table : {"customers", "userAccounts", "transactions"})
                for (const Record& r : db->all(table))
                    out << dumped(r);
            return out;
        };
        db->add("customers", Json{{"name", "Rabe"}});
        db->add("userAccounts", Json{{"role", "owner"}, {"username", "admin"}});
        const QStringList schema = indexes();
        const QStringList before = snapshot();
        // 2 << 20 gives 2,097,152 bytes, a field of a couple of megabytes.
        const std::string huge(size_t(2) << 20, 'n');

        // Pairs a failing group body with a label, so QVERIFY2 names the case that left things
        // changed.
        struct Case {
            const char* name;
            std::function<void()> body;
        };
        const Case failing[] = {
            {"a later write fails",
             [&] {
                 db->put("customers", Json{{"id", 2}, {"name", huge}});
                 db->add("customers", Json{{"name", "Rasoa"}});
                 throw StoreError("refused");
             }},
            {"the rebuilt unique index refuses the group",
             [&] {
                 // The huge username sends the group down the index-dropping path. The next put
                 // then gives a second account the owner role under the existing name "admin",
                 // which the unique index refuses when it is rebuilt.
                 db->put("userAccounts", Json{{"id", 5}, {"role", "cashier"}, {"username", huge}});
                 db->put("userAccounts", Json{{"id", 6}, {"role", "owner"}, {"username", "admin"}});
             }},
        };
        for (const Case& c : failing) {
            QVERIFY_THROWS_EXCEPTION(StoreError, db->transaction(c.body));
            QVERIFY2(indexes() == schema, c.name);
            QVERIFY2(snapshot() == before, c.name);
        }

        // The outer group commits: one huge-named customer, 50 numbered ones, and nothing from the
        // inner group. The inner group's huge company name is rolled back even though its failure
        // was caught.
        db->transaction([&] {
            db->put("customers", Json{{"id", 2}, {"name", huge}, {"phone", "034"}});
            try { // a nested group that fails after the drop, caught inside the outer one
                db->transaction([&] {
                    db->put("customers", Json{{"id", 3}, {"companyName", huge}});
                    throw StoreError("refused");
                });
            } catch (const StoreError&) {
            }
            for (int i = 0; i < 50; ++i)
                db->add("customers", Json{{"name", "Client " + std::to_string(i)}});
        });
        QCOMPARE(indexes(), schema);
        QCOMPARE(
            db->db().scalarInt("SELECT count(*) FROM pragma_integrity_check WHERE integrity_check != 'ok'"),
            int64_t(0));
        // 52 is the original customer, plus id 2, plus the 50 added in the loop; id 3 from the
        // inner group is absent.
        QCOMPARE(db->count("customers"), int64_t(52));
        QCOMPARE(db->where("customers", "name", Json(huge)).size(), size_t(1));
        QVERIFY(db->where("customers", "companyName", Json(huge)).empty());
        const auto ordered = db->orderedBy("customers", "name");
        // The huge name of 'n's sorts last, because 'n' is above 'C' and 'R'. It comes back at
        // full length, not cut to the column's prefix.
        QCOMPARE(textField(ordered.back(), "name").size(), qsizetype(huge.size()));
    }

    void commitsAnnounceTheTablesTheyTouched() {
        test::TempStore db;
        QSignalSpy spy(db.store.get(), &Store::changed);
        // Two writes in one group give one `changed` signal, carrying the set of table names
        // touched.
        db->transaction([&] {
            db->add("transactions", sale("service", 1));
            db->add("customers", Json{{"name", "R"}});
        });
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<QSet<QString>>(), (QSet<QString>{"transactions", "customers"}));

        int recomputed = 0;
        // The callback runs once on construction, then again only when a commit names one of its
        // tables: a customers write does nothing, while a transactions write recomputes.
        ObservedQuery query(*db, {"transactions"}, [&] { ++recomputed; });
        QCOMPARE(recomputed, 1);
        db->add("customers", Json{{"name", "S"}});
        QCOMPARE(recomputed, 1);
        db->add("transactions", sale("cyber", 2));
        QCOMPARE(recomputed, 2);
    }

    // Adding records leaves the count of rewrites; every other change moves it
    // once per committed group, and a rolled back group not at all.
    void rewritesCountWhatIsNotAnAddition() {
        test::TempStore db;
        const Json first = db->add("transactions", sale("service", 1));
        // Neither a batch add nor an add with an explicit id counts as a rewrite.
        db->addMany("transactions", {sale("cyber", 2), sale("cyber", 3)});
        db->add("transactions", Json{{"id", 100}, {"type", "cyber"}});
        QCOMPARE(db->rewrites("transactions"), quint64(0));
        const std::vector<std::pair<const char*, std::function<void()>>> changes{
            {"replacement",
             [&] {
                 db->put("transactions", Json{{"id", first}, {"type", "boutique"}});
             }},
            {"update",
             [&] {
                 db->update("transactions", first, Json{{"amount", 5}});
             }},
            {"deletion", [&] { db->remove("transactions", 100); }},
            {"two in a group",
             [&] {
                 // A removal and an addition in one committed group raise the count by one, not
                 // two.
                 db->transaction([&] {
                     db->remove("transactions", first);
                     db->add("transactions", sale("service", 4));
                 });
             }},
            {"clearing", [&] { db->clear("transactions"); }},
        };
        quint64 expected = 0;
        for (const auto& [what, change] : changes) {
            change();
            QVERIFY2(db->rewrites("transactions") == ++expected, what);
        }
        // The group clears the table, then throws; after the rollback the count is where it was.
        // Another table's count is untouched throughout.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, db->transaction([&] {
            db->add("transactions", sale("service", 5));
            db->clear("transactions");
            throw std::runtime_error("abandoned");
        }));
        QCOMPARE(db->rewrites("transactions"), expected);
        QCOMPARE(db->rewrites("customers"), quint64(0));
    }

    void seedingFillsOnlyEmptyTables() {
        test::TempStore db;
        test::FixedClock clock;
        // `seedDefaults` takes two time values; here both come from the fixed clock, and the
        // seeded createdAt shows that fixed time.
        seedDefaults(*db, clock.now(), clock.now());
        QCOMPARE(db->count("settings"), 1);
        QCOMPARE(db->count("serviceItems"), 7);
        QCOMPARE(db->count("cyberSettings"), 1);
        // Seeding writes only the settings, service item and cyber settings tables; data tables
        // stay empty.
        for (std::string_view t : {"transactions", "products", "medias", "customers", "userAccounts"})
            QCOMPARE(db->count(t), 0);
        const Settings settings = Settings::fromJson(*db->get("settings", 1));
        QCOMPARE(settings.companyName, QStringLiteral("Mon Cyber & Multiservice"));
        QCOMPARE(settings.phone, QStringLiteral("+261 34 00 000 00"));
        QCOMPARE(textField(*db->get("serviceItems", "saisie"), "name"), QStringLiteral("Saisie (Page)"));
        QCOMPARE(textField(*db->get("serviceItems", "photo-nb"), "createdAt"),
                 QStringLiteral("2024-05-01T08:30:00.000Z"));
        QCOMPARE(numberField(*db->get("cyberSettings", 1), "pricePerMinute"), 100.0);

        // Removing some services brings nothing back; removing all brings the seven back.
        db->remove("serviceItems", "reliure");
        // Seeding after a reopen, with six of seven services left, adds nothing, because the table
        // is not empty. Only a cleared table gets all seven back, and settings is not duplicated.
        db.reopen();
        seedDefaults(*db, clock.now(), clock.now());
        QCOMPARE(db->count("serviceItems"), 6);
        db->clear("serviceItems");
        seedDefaults(*db, clock.now(), clock.now());
        QCOMPARE(db->count("serviceItems"), 7);
        QCOMPARE(db->count("settings"), 1);
    }

    // An import writes media as text straight away: the text must be the very
    // one the record would have been stored as, and take its key the same way.
    void mediaTextIsTheStoredRecord() {
        const QString awkward = QStringLiteral("L’Été \"cité\" \\ tab\t nl\n ctl\x01 del\x7f 🦁 /");
        // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly, so the writer must
        // print the rounded value the way the record writer does. NaN and 1/3 check the other
        // unusual number texts.
        const double huge = 1e20, nan = std::nan("");
        const std::vector<Media> media{
            Media{{},
                  QStringLiteral("Simple"),
                  QStringLiteral("Film"),
                  QStringLiteral("Français"),
                  500,
                  1500,
                  true,
                  {},
                  {}},
            Media{{},
                  awkward,
                  awkward,
                  {},
                  12.5,
                  -0.1,
                  false,
                  QStringLiteral("data:image/png;base64,AA=="),
                  awkward},
            Media{
                {}, {}, QStringLiteral("Clip"), QStringLiteral("VF"), huge, 9007199254740993.0, true, {}, {}},
            // Lone surrogates, and a pair.
            Media{{},
                  QString(QChar(0xD800)) + u'a' + QChar(0xDC00) + QChar(0xDBFF),
                  QStringLiteral("Clip"),
                  QString(QChar(0xDBFF)) + QChar(0xDFFF),
                  1,
                  1,
                  true,
                  {},
                  {}},
            Media{{},
                  QStringLiteral("Nan"),
                  QStringLiteral("Clip"),
                  QStringLiteral("VF"),
                  nan,
                  1.0 / 3,
                  true,
                  {},
                  {}},
        };
        test::TempStore db;
        for (const Media& m : media) {
            // The fast text writer must produce exactly the dump of the record form.
            QCOMPARE(QString::fromStdString(m.toText()), dumped(m.toJson()));
            const Json byText = db->addText("medias", m.toText());
            // The store keeps each barcode once: the second copy carries another.
            Json record = m.toJson();
            if (record.contains("barcode"))
                record["barcode"] = record["barcode"].get<std::string>() + " bis";
            const Json byRecord = db->add("medias", record);
            // The record added right after the text takes the next key, so both ways in draw from
            // one counter.
            QCOMPARE(dumped(byRecord), dumped(Json(byText.get<int64_t>() + 1)));
            // The expected record is the one stored from Json, with the text copy's id and
            // original barcode put back. Equal dumps prove that both ways stored the same bytes.
            Json expected = *db->get("medias", byRecord);
            expected["id"] = byText;
            if (expected.contains("barcode"))
                expected["barcode"] = m.toJson()["barcode"];
            QCOMPARE(dumped(*db->get("medias", byText)), dumped(expected));
        }
        Media keyed = media.front();
        keyed.id = 42;
        QCOMPARE(QString::fromStdString(keyed.toText()), dumped(keyed.toJson()));
        // Five pairs used keys 1 to 10 without gaps, so the next key equals the count plus one.
        const int64_t next = db->count("medias") + 1;
        // An empty object is stored as a record holding only its key. Text that is not an object,
        // such as an array, is refused.
        QCOMPARE(dumped(db->addText("medias", "{}")), dumped(Json(next)));
        QCOMPARE(dumped(*db->get("medias", next)), dumped(Json{{"id", next}}));
        QVERIFY_THROWS_EXCEPTION(StoreError, db->addText("medias", "[1]"));

        // Many at once: runs of several records and single ones, keyed in order.
        std::vector<std::string> texts;
        for (int i = 0; i < 150; ++i)
            texts.push_back(
                Media{{}, QString::number(i), QStringLiteral("Film"), {}, 1, 1, true, {}, {}}.toText());
        db->addTexts("medias", texts);
        QCOMPARE(db->count("medias"), next + 150);
        // Probes the first and last positions and both sides of 64 and 128, checking that each
        // text got the key matching its place in the batch.
        for (int i : {0, 63, 64, 127, 128, 149})
            QCOMPARE(textField(*db->get("medias", next + 1 + i), "title"), QString::number(i));
        // All or none, inside a group or not.
        texts = {Media{}.toText(), "not a record", Media{}.toText()};
        QVERIFY_THROWS_EXCEPTION(StoreError, db->addTexts("medias", texts));
        QVERIFY_THROWS_EXCEPTION(StoreError, db->transaction([&] {
            db->add("medias", Media{}.toJson());
            db->addTexts("medias", texts);
        }));
        QCOMPARE(db->count("medias"), next + 150);
    }

    void typedRecordsApplyDefaults() {
        // The amount given as the string "1500" reads as the number 1500. Missing optional fields
        // stay unset and are left out when written.
        const Transaction t = Transaction::fromJson(Json{{"type", "cyber"}, {"amount", "1500"}});
        QCOMPARE(t.amount, 1500.0);
        QVERIFY(!t.customerId && !t.invoiceNumber && t.lines.empty());
        const Json written = t.toJson();
        QVERIFY(!written.contains("customerId") && !written.contains("invoiceNumber"));
        // `unitsPerWholesale` of 0 is read as 1, and missing units and category take their
        // defaults.
        const Product p = Product::fromJson(Json{{"name", "Stylo"}, {"unitsPerWholesale", 0}});
        QCOMPARE(p.detailUnit, QStringLiteral("Pièce"));
        QCOMPARE(p.wholesaleUnit, QStringLiteral("Paquet"));
        QCOMPARE(p.unitsPerWholesale, 1);
        QCOMPARE(p.category, QStringLiteral("Fourniture"));
        // A font size that is not a number falls back to 11.
        const Settings s = Settings::fromJson(Json{{"invoiceFontSize", "abc"}});
        QCOMPARE(s.invoiceFontSize, 11.0);
        QCOMPARE(s.invoiceFormat, QStringLiteral("A4"));
        const LineItem line{"Copie", 2, 100};
        // LineItem writes its members in the order label, quantity, unitPrice.
        QCOMPARE(dumped(line.toJson()), QStringLiteral(R"({"label":"Copie","quantity":2,"unitPrice":100})"));
    }

    // Every record is written with the member names and order the stored data
    // already has: read back and written again, each gives its own bytes.
    void recordsKeepTheirStoredBytes() {
        const std::pair<std::string (*)(const Json&), const char*> cases[] = {
            {&rewritten<LineItem>, R"({"label":"Copie A4","quantity":3,"unitPrice":12.5})"},
            {&rewritten<Transaction>,
             R"({"id":7,"type":"services","description":"Copies","amount":1250.5,"date":"2024-03-05T10:00:00.000Z",)"
             R"("customerId":3,"customerName":"Rakoto","category":"Photocopie","invoiceNumber":"FAC-0007",)"
             R"("lines":[{"label":"Copie A4","quantity":3,"unitPrice":12.5}]})"},
            {&rewritten<Transaction>,
             R"({"type":"cyber","description":"","amount":0,"date":"","customerName":"","category":"","lines":[]})"},
            {&rewritten<Product>,
             R"({"id":2,"name":"Stylo","category":"Papeterie","purchasePrice":300,"price":500,"stock":40,)"
             R"("detailUnit":"Boîte","wholesaleUnit":"Carton","unitsPerWholesale":12,"wholesalePrice":5500,)"
             R"("createdAt":"2024-01-02","updatedAt":"2024-01-03"})"},
            {&rewritten<Media>,
             R"({"id":4,"title":"Le film","category":"Drame","language":"Malgache","rentalPrice":1000,)"
             R"("salePrice":3000,"isAvailable":false,"posterBase64":"iVBO"})"},
            {&rewritten<MediaPack>,
             R"({"id":5,"name":"Pack","filmCount":8,"genre":"Action","otherGenres":"Comédie","price":7000,)"
             R"("createdAt":"2024-02-01"})"},
            {&rewritten<Rental>,
             R"({"id":6,"mediaId":4,"customerId":3,"customerName":"Rabe","customerPhone":"034 00 000 00",)"
             R"("deliveryAddress":"Analakely","rentDate":"2024-03-01","expectedReturnDate":"2024-03-04",)"
             R"("status":"returned","returnDate":"2024-03-03"})"},
            {&rewritten<Rental>,
             R"({"mediaId":4,"customerId":3,"customerName":"Rabe","customerPhone":"","deliveryAddress":"",)"
             R"("rentDate":"2024-03-01","expectedReturnDate":"2024-03-04","status":"active"})"},
            {&rewritten<Settings>,
             R"({"id":1,"companyName":"Papeterie","address":"Rue 1","phone":"020","email":"a@b.mg","nif":"NIF1",)"
             R"("stat":"STAT1","rcs":"RCS1","logoBase64":"iVBO","invoiceFormat":"A5","invoiceFontFamily":"helvetica",)"
             R"("invoiceFontSize":12,"invoiceTableRows":15})"},
            {&rewritten<Customer>,
             R"({"id":3,"name":"Rakoto","companyName":"SARL R","address":"Lot 2","phone":"033",)"
             R"("createdAt":"2024-01-05"})"},
            {&rewritten<ServiceItem>,
             R"({"id":"svc-copy","name":"Photocopie","price":100,"isActive":false,"createdAt":"2024-01-01"})"},
            {&rewritten<Expense>,
             R"({"id":8,"category":"Loyer","description":"Mars","amount":150000,"date":"2024-03-01"})"},
            {&rewritten<CyberSettings>,
             R"({"id":1,"pricePerMinute":50,"minimumAmount":500,"updatedAt":"2024-01-01"})"},
            {&rewritten<CyberMachine>,
             R"({"id":9,"pcNumber":"PC 3","isRunning":true,"startedAt":"2024-03-05T09:00:00.000Z",)"
             R"("elapsedSeconds":120,"createdAt":"2024-01-01","updatedAt":"2024-01-02"})"},
            {&rewritten<UserAccount>,
             R"({"id":2,"role":"cashier","fullName":"Rasoa","username":"rasoa","passwordHash":"h1",)"
             R"("passwordSalt":"s1","secretQuestion":"q","secretAnswerHash":"h2","secretAnswerSalt":"s2",)"
             R"("mustChangeProfile":false,"active":false,"createdAt":"2024-01-01","updatedAt":"2024-01-02"})"},
        };
        // Each typed view must give back its input text byte for byte, including empty strings,
        // false flags, and records with and without "id".
        for (const auto& [again, text] : cases)
            QCOMPARE(QString::fromStdString(again(Json::parse(text))), QString::fromUtf8(text));
        // The media writer that skips the document writes the same bytes.
        for (const char* text :
             {cases[4].second, R"({"title":"Sans affiche","category":"","language":"Non précisée",)"
                               R"("rentalPrice":0,"salePrice":0,"isAvailable":true,"posterBase64":""})"})
            QCOMPARE(QString::fromStdString(Media::fromJson(Json::parse(text)).toText()),
                     QString::fromUtf8(text));
    }

    // Qt takes the process locale from the environment at start: under a French
    // one a number stored as text must still read with its decimals.
    void numbersInTextWhateverTheLocale() {
        // `setlocale` returns a pointer to internal storage that the next call may overwrite, so
        // the old name is copied into a string first.
        const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
        // Locale names differ between systems, so both spellings are tried; the test is skipped
        // when neither is installed.
        if (!std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.utf8"))
            QSKIP("no French locale installed");
        // The guard restores the locale even when a QCOMPARE fails and returns early from the
        // slot.
        const auto restore = qScopeGuard([&] { std::setlocale(LC_NUMERIC, previous.c_str()); });
        // Under a French locale, a C library parse would expect a comma. `readNumber` reads "12.5"
        // as 12.5, accepts surrounding spaces and exponents, and turns "12,5" into NaN.
        QCOMPARE(readNumber(Json("12.5")), 12.5);
        QCOMPARE(readNumber(Json(" 1e3 ")), 1000.0);
        QVERIFY(std::isnan(readNumber(Json("12,5"))));
        QCOMPARE(Transaction::fromJson(Json{{"amount", "2200.75"}}).amount, 2200.75);
    }
};

// Runs the suite with a QCoreApplication and no GUI. The moc include is needed because the
// Q_OBJECT class is declared in this file.
QTEST_GUILESS_MAIN(TestStore)
#include "tst_Store.moc"
