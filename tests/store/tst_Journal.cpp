/*
 * Tests the journal the store keeps of deletions and settings changes. Once setJournalUser has
 * named a user, and optionally a fixed clock, each deletion or settings change adds a journal row,
 * and the change and its row commit or fail together. journal::read, count, entry and accounts
 * then query those rows by action, user, day and text, newest first. Temporary SQLite triggers
 * that abort an insert or a delete stand in for failures, checking that neither half is left
 * without the other. Schema upgrades, pruning by count and clocks set far off are covered too.
 */
#include "store/Journal.h"
#include "store/Schema.h"
#include "store/Store.h"
#include "support/FixedClock.h"
#include "support/TempStore.h"

#include <QSignalSpy>
#include <QTest>

using namespace korivano;

namespace {

// Journal user with id 2; the tests below compare against this id and this exact name.
const JournalUser kCashier{2, QStringLiteral("Rasoa Hélène")};

// No id is given, so the store assigns keys in insertion order: the first sale added in a test
// gets key 1, the second key 2.
Json sale(double amount) {
    return Json{{"type", "service"},
                {"description", "Services Multiservice : 2x Reliure"},
                {"amount", amount},
                {"date", "2024-05-01T08:30:00.000Z"},
                {"customerName", "Client comptoir"}};
}

// A limit of 1000 is far above anything these tests write, so every matching row comes back,
// newest id first.
std::vector<JournalRow> entries(Store& store, const JournalFilter& filter = {}) {
    return journal::read(store, filter, 1000);
}

// Makes every journal insert fail, as a full disk or a kill at that moment would.
void refuseJournal(Store& store) {
    // A TEMP trigger exists only on this connection and vanishes when the store is reopened.
    // RAISE(ABORT) fails the insert statement, so the store sees an error partway through its
    // work.
    store.db().exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON journal BEGIN "
                    "SELECT RAISE(ABORT, 'journal refused'); END");
}

} // namespace

class TestJournal : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Covers both ways a database can get the journal tables: created fresh, or upgraded from
    // version 8 with its records intact.
    void freshAndUpgradedDatabasesHaveTheNewTables() {
        test::TempStore db;
        QCOMPARE(db->schemaVersion(), schema::kCurrentVersion);
        QCOMPARE(db->count("closings"), 0);
        QCOMPARE(db->count("withdrawals"), 0);
        QCOMPARE(db->db().scalarInt("SELECT count(*) FROM journal"), 0);
        // The twelve keep their meaning: the closings are an extra table.
        QVERIFY(!schema::isTable("closings"));
        QVERIFY(schema::isStoreTable("closings"));
        // count only accepts the store's own tables, and the journal is not one of them, so the
        // tests read it with raw SQL.
        QVERIFY_THROWS_EXCEPTION(StoreError, db->count("journal"));

        // A version 8 database gains both, its records untouched.
        db->add("transactions", sale(500));
        // The store is released before the raw connection below, so the file is not open twice
        // while its tables are dropped.
        db.store.reset();
        {
            // The raw connection lives in its own scope, so it closes before reopen opens the
            // store again.
            SqliteDb raw(db.path());
            raw.exec("DROP TABLE closings");
            raw.exec("DROP TABLE journal");
            raw.exec("DROP TABLE withdrawals");
            raw.exec("DROP TABLE barcodes"); // version 10's
            raw.exec("DROP TABLE journalRuns");
            // SQLite's user_version is the schema version here; setting it to 8 makes the next
            // open run every upgrade after 8.
            raw.exec("PRAGMA user_version = 8");
        }
        // Reopening must recreate all five dropped tables without touching the transaction already
        // stored.
        db.reopen();
        QCOMPARE(db->schemaVersion(), schema::kCurrentVersion);
        QCOMPARE(db->count("transactions"), 1);
        QCOMPARE(db->count("closings"), 0);
        QCOMPARE(db->count("withdrawals"), 0);
        QCOMPARE(db->db().scalarInt("SELECT count(*) FROM journalRuns"), 0);
    }

    void deletionWritesTheWholeRecordWithItsUser() {
        test::TempStore db;
        // Pins the time so the entry's at and day fields can be compared exactly.
        test::FixedClock clock(QDateTime(QDate(2024, 5, 1), QTime(17, 45), Qt::UTC));
        const Json kept = db->add("transactions", sale(1500));
        const Json other = db->add("transactions", sale(700));
        // Nobody signed in (start-up, the tools): deletions are not journaled.
        QVERIFY(db->remove("transactions", other));
        // Deleting with no journal user set leaves the journal empty.
        QCOMPARE(entries(*db).size(), size_t(0));

        // Snapshot of the stored JSON, taken before the deletion, to compare the journaled record
        // byte for byte.
        const std::string before = db->get("transactions", kept)->dump();
        db->setJournalUser(kCashier, &clock);
        // The spy records each changed emission; its first argument is the set of table names that
        // changed.
        QSignalSpy spy(db.store.get(), &Store::changed);
        QVERIFY(db->remove("transactions", kept));
        // Exactly one signal, naming both tables: the deletion and its entry are reported as a
        // single change.
        QCOMPARE(spy.count(), 1);
        const auto tables = spy.at(0).at(0).value<QSet<QString>>();
        QVERIFY(tables.contains("transactions") && tables.contains("journal"));

        const auto rows = entries(*db);
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows[0].action, QStringLiteral("deletion"));
        QCOMPARE(rows[0].table, QStringLiteral("transactions"));
        // Keys are stored as text, so the numeric key 1 reads back as the string 1.
        QCOMPARE(rows[0].key, QStringLiteral("1"));
        QCOMPARE(rows[0].userId, qint64(2));
        QCOMPARE(rows[0].userName, QStringLiteral("Rasoa Hélène"));
        QCOMPARE(rows[0].at, QStringLiteral("2024-05-01T17:45:00.000Z"));
        QCOMPARE(rows[0].day, QStringLiteral("2024-05-01"));
        QCOMPARE(rows[0].record.toStdString(), before); // as it was stored, byte for byte

        // A key that holds nothing deletes nothing and records nothing.
        QVERIFY(!db->remove("transactions", Json(99)));
        QCOMPARE(entries(*db).size(), size_t(1));
        // Text keys keep their text.
        db->add("serviceItems", Json{{"id", "service-1"}, {"name", "Reliure"}, {"price", 2000}});
        QVERIFY(db->remove("serviceItems", Json("service-1")));
        // front() is the newest entry, the one written by this deletion.
        QCOMPARE(entries(*db).front().key, QStringLiteral("service-1"));
    }

    // way 0 is a single remove, way 1 is removeMany, and way 2 is a remove inside the caller's
    // transaction that catches the failure and carries on.
    void noDeletionWithoutItsEntry() {
        // Each way a screen deletes: on its own, many at once, inside a group of
        // the caller's that goes on after the failure.
        for (int way = 0; way < 3; ++way) {
            test::TempStore db;
            db->add("transactions", sale(1000));
            db->add("transactions", sale(2000));
            db->setJournalUser(kCashier);
            // The trigger is added after seeding, so only the journal insert made by a deletion is
            // refused.
            refuseJournal(*db);
            QSignalSpy spy(db.store.get(), &Store::changed);
            if (way == 0) {
                QVERIFY_THROWS_EXCEPTION(StoreError, db->remove("transactions", Json(1)));
            } else if (way == 1) {
                QVERIFY_THROWS_EXCEPTION(StoreError, db->removeMany("transactions", {Json(1), Json(2)}));
            } else {
                // The failed remove is caught inside the group, so the group still commits the
                // expense added before it.
                db->transaction([&] {
                    db->add("expenses", Json{{"category", "Loyer"}, {"amount", 5}, {"date", "x"}});
                    try {
                        db->remove("transactions", Json(2));
                    } catch (const StoreError&) {
                    }
                });
                QCOMPARE(db->count("expenses"), 1);
            }
            QCOMPARE(db->count("transactions"), 2);
            QCOMPARE(db->db().scalarInt("SELECT count(*) FROM journal"), 0);
            // Only way 2 commits something, the expense, and so emits once; ways 0 and 1 roll back
            // and emit nothing.
            QCOMPARE(spy.count(), way == 2 ? 1 : 0);
        }
    }

    // The reverse of the test above: when the delete itself is refused, its journal entry must not
    // remain.
    void noEntryWithoutItsDeletion() {
        test::TempStore db;
        db->add("customers", Json{{"name", "Rakoto"}});
        db->setJournalUser(kCashier);
        db->db().exec("CREATE TEMP TRIGGER refuse BEFORE DELETE ON customers BEGIN "
                      "SELECT RAISE(ABORT, 'delete refused'); END");
        QVERIFY_THROWS_EXCEPTION(StoreError, db->remove("customers", Json(1)));
        QCOMPARE(db->count("customers"), 1);
        QCOMPARE(db->db().scalarInt("SELECT count(*) FROM journal"), 0);
    }

    void settingsChangesRecordBeforeAndAfter() {
        test::TempStore db;
        db->put("settings", Json{{"id", 1}, {"companyName", "Boutique"}, {"invoiceFormat", "A4"}});
        db->setJournalUser(JournalUser{1, QStringLiteral("Hery Rakoto")});
        // Saving content identical to what is stored writes no entry.
        db->put("settings", Json{{"id", 1}, {"companyName", "Boutique"}, {"invoiceFormat", "A4"}});
        QCOMPARE(entries(*db).size(), size_t(0)); // saved unchanged
        db->put("settings", Json{{"id", 1}, {"companyName", "Boutique"}, {"invoiceFormat", "THERMAL_58"}});
        db->update("cyberSettings", Json(1), Json{{"pricePerMinute", 50}}); // no such record: nothing
        db->put("cyberSettings", Json{{"id", 1}, {"pricePerMinute", 40}});
        QVERIFY(db->update("cyberSettings", Json(1), Json{{"pricePerMinute", 50}}));
        // The first filter field is the action, so only settings entries are returned. There are
        // three: the settings change, the put that creates the cyberSettings record, and its
        // update from 40 to 50.
        const auto rows = entries(*db, {QStringLiteral("settings"), {}, {}, {}});
        QCOMPARE(rows.size(), size_t(3));
        // Only what changed, each side its own value.
        QVERIFY(Json::parse(rows[2].record.toStdString()) ==
                (Json{{"before", {{"invoiceFormat", "A4"}}}, {"after", {{"invoiceFormat", "THERMAL_58"}}}}));
        QVERIFY(Json::parse(rows[0].record.toStdString()) ==
                (Json{{"before", {{"pricePerMinute", 40}}}, {"after", {{"pricePerMinute", 50}}}}));

        // A change that records itself writes only its own entry.
        db->withoutAutomaticJournal([&] {
            db->transaction([&] {
                db->clear("settings");
                db->put("settings", Json{{"id", 1}, {"companyName", "Neuve"}});
                // An explicit entry, written inside the same transaction as the changes it
                // describes.
                db->journal(
                    {journalActions::reset, QStringLiteral("Données de gestion réinitialisées"), {}, {}, {}});
            });
        });
        QCOMPARE(entries(*db).size(), size_t(4));
        QCOMPARE(entries(*db).front().action, QStringLiteral("reset"));
        // And the pause ends with it, even when its body throws.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 db->withoutAutomaticJournal([] { throw std::runtime_error("x"); }));
        // Automatic journaling is back after the throwing body, so this put adds a fifth entry.
        db->put("settings", Json{{"id", 1}, {"companyName", "Autre"}});
        QCOMPARE(entries(*db).size(), size_t(5));
    }

    void settingsChangesKeepOnlyWhatChangedAndNoLogoCopies() {
        test::TempStore db;
        // A logo value of 22 prefix characters plus 300000, far too large to copy into every
        // entry.
        const std::string logo = "data:image/png;base64," + std::string(300000, 'A');
        db->put("settings", Json{{"id", 1},
                                 {"companyName", "Boutique"},
                                 {"logoBase64", logo},
                                 {"updatedAt", "2024-05-01T08:00:00.000Z"}});
        db->setJournalUser(JournalUser{1, QStringLiteral("Hery Rakoto")});
        // Only the save's stamp moved: nothing changed.
        QVERIFY(db->update("settings", Json(1), Json{{"updatedAt", "2024-05-01T09:00:00.000Z"}}));
        QCOMPARE(entries(*db).size(), size_t(0));
        // A phone added and the logo replaced: the entry holds neither logo whole.
        const std::string other = "data:image/jpeg;base64," + std::string(200000, 'B');
        QVERIFY(db->update("settings", Json(1), Json{{"phone", "034 00"}, {"logoBase64", other}}));
        const auto rows = entries(*db);
        QCOMPARE(rows.size(), size_t(1));
        // Copying either logo whole would take hundreds of thousands of characters, so each side
        // holds a summary instead.
        QVERIFY(rows[0].record.size() < 1000);
        const Json change = Json::parse(rows[0].record.toStdString());
        QVERIFY(!change["before"].contains("phone"));
        QVERIFY(change["after"]["phone"] == Json("034 00"));
        // The old logo is summarized by its length, 22 + 300000 = 300022, rather than its content.
        QVERIFY(change["before"]["logoBase64"]["length"] == Json(logo.size()));
        // The new logo keeps only its start; its first 15 characters show the image type.
        QCOMPARE(change["after"]["logoBase64"]["start"].get<std::string>().substr(0, 15),
                 std::string("data:image/jpeg"));
        // Fields that did not change appear on neither side.
        QVERIFY(!change["before"].contains("companyName"));
    }

    void failedLoginsOfOldNeverShowTheTypedName() {
        // Entries written before failures named accounts only: the text typed
        // is neither shown, nor searched, nor offered as a user.
        test::TempStore db;
        db->add("userAccounts", Json{{"role", "owner"}, {"fullName", "Hery Rakoto"}, {"username", "hery"}});
        // Raw inserts imitate two old rows. Id 1 is a loginFailed row with a NULL userId and the
        // typed text in userName; id 2 is a login by account 1 under a different recorded name.
        db->db().exec("INSERT INTO journal (at, day, userId, userName, action, summary) VALUES "
                      "('2024-05-01T08:00:00.000Z', '2024-05-01', NULL, 'Tana2024!secret', 'loginFailed', "
                      "'Échec de connexion'), "
                      "('2024-05-01T08:01:00.000Z', '2024-05-01', 1, 'Propriétaire', 'login', 'Connexion')");
        const auto rows = entries(*db);
        QCOMPARE(rows.size(), size_t(2));
        // rows[1] is the older, failed-login row, whose stored name is read back as empty.
        QCOMPARE(rows[1].userName, QString());
        QCOMPARE(rows[0].userName, QStringLiteral("Propriétaire")); // as recorded
        QCOMPARE(journal::entry(*db, 1)->userName, QString());
        JournalFilter search;
        search.search = QStringLiteral("secret");
        QCOMPARE(journal::count(*db, search), int64_t(0));
        search.search = QStringLiteral("hery"); // the account's current name finds its entries
        // The search also matches an account's current name from userAccounts, finding account 1's
        // entry even though it was recorded under another name.
        QCOMPARE(journal::count(*db, search), int64_t(1));
        const auto users = journal::accounts(*db);
        QCOMPARE(users.size(), size_t(1));
        QCOMPARE(users[0].name, QStringLiteral("Hery Rakoto"));
        // The second filter field selects the user; kUnknownName matches the entry that has no
        // account.
        QCOMPARE(journal::count(*db, {{}, journal::kUnknownName, {}, {}}), int64_t(1));
        QCOMPARE(journal::count(*db, {{}, 1, {}, {}}), int64_t(1));
    }

    void filtersSearchAndPaging() {
        test::TempStore db;
        test::FixedClock clock(QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC));
        // Customer 4's name contains % and _, to check that search treats them as plain text and
        // not LIKE wildcards.
        for (int i = 1; i <= 6; ++i)
            db->add("customers", Json{{"name", i == 4 ? "Randria 100%_sûr" : "Client " + std::to_string(i)}});
        db->setJournalUser(kCashier, &clock);
        // Journal ids 1 to 3 are user 2's deletions on the first day, ids 4 to 6 user 1's on the
        // next day, and id 7 is the failed login below.
        for (int i = 1; i <= 3; ++i)
            db->remove("customers", Json(i));
        clock.set(QDateTime(QDate(2024, 5, 2), QTime(9, 0), Qt::UTC));
        db->setJournalUser(JournalUser{1, QStringLiteral("Hery Rakoto")}, &clock);
        for (int i = 4; i <= 6; ++i)
            db->remove("customers", Json(i));
        // Written with user 0 and an empty name, so the entry has no account behind it.
        const qint64 failed =
            db->journal({journalActions::loginFailed, QStringLiteral("Échec de connexion"), {}, {}, {}},
                        JournalUser{0, QString()});
        // Records two more repeats of entry 7 instead of adding rows: its count becomes 3 and
        // lastAt moves to the clock's time.
        db->journalRepeated(failed, 3);

        struct Case {
            JournalFilter filter;
            std::vector<qint64> ids;
        };
        // Filter fields in order are action, user, day and search; expected ids are newest first.
        const std::vector<Case> cases = {
            {{}, {7, 6, 5, 4, 3, 2, 1}},
            {{QStringLiteral("deletion"), {}, {}, {}}, {6, 5, 4, 3, 2, 1}},
            {{{}, 2, {}, {}}, {3, 2, 1}},
            {{{}, journal::kUnknownName, {}, {}}, {7}},
            {{{}, {}, QStringLiteral("2024-05-02"), {}}, {7, 6, 5, 4}},
            {{QStringLiteral("deletion"), {}, QStringLiteral("2024-05-02"), {}}, {6, 5, 4}},
            {{{}, {}, {}, QStringLiteral("client 2")}, {2}},    // in the record, any case
            {{{}, {}, {}, QStringLiteral("100%_s")}, {4}},      // % and _ are plain characters
            {{{}, {}, {}, QStringLiteral("rasoa")}, {3, 2, 1}}, // the name recorded
            {{{}, {}, {}, QStringLiteral("personne")}, {}},
        };
        for (const Case& c : cases) {
            std::vector<qint64> ids;
            for (const JournalRow& r : entries(*db, c.filter))
                ids.push_back(r.id);
            QCOMPARE(ids, c.ids);
            // count must agree with the number of rows read for every filter.
            QCOMPARE(journal::count(*db, c.filter), int64_t(c.ids.size()));
        }
        // A limit of 2 with 5 as the fourth argument returns two rows starting at id 4, the first
        // id below 5.
        const auto page = journal::read(*db, {}, 2, 5);
        QCOMPARE(page.size(), size_t(2));
        QCOMPARE(page[0].id, qint64(4));
        // No account table behind these names: the journal's last names for them.
        const auto users = journal::accounts(*db);
        QCOMPARE(users.size(), size_t(2));
        QCOMPARE(users[0].name, QStringLiteral("Hery Rakoto"));
        QCOMPARE(users[1].id, qint64(2));
        QCOMPARE(journal::entry(*db, 7)->userId, qint64(0));
        QCOMPARE(journal::entry(*db, 7)->count, int64_t(3));
        QCOMPARE(journal::entry(*db, 7)->lastAt, QStringLiteral("2024-05-02T09:00:00.000Z"));
        QCOMPARE(journal::entry(*db, 6)->count, int64_t(1));
        // An id with no row gives an empty result rather than throwing.
        QVERIFY(!journal::entry(*db, 8));
    }

    void survivesAStartYearsAhead() {
        // Entries written today and a start N years (and a week) ahead: the
        // store opens by the system's clock, so the entries are stamped that
        // far back instead. Then a clock set ahead writes one entry and is put
        // right: no opening drops anything, whatever the dates say.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (const int years : {2, 5, 10}) {
            test::TempStore db;
            test::FixedClock clock(now.addYears(-years).addDays(-7));
            db->setJournalUser(kCashier, &clock);
            for (int i = 0; i < 3; ++i)
                db->journal({journalActions::login, QStringLiteral("Connexion"), {}, {}, {}});
            // Reopening must keep entries stamped years in the past; opening drops nothing by
            // date.
            db.reopen();
            QCOMPARE(journal::count(*db, {}), int64_t(3));
            clock.set(now.addYears(years));
            db->setJournalUser(kCashier, &clock);
            db->journal({journalActions::login, QStringLiteral("Connexion"), {}, {}, {}});
            db.reopen();
            clock.set(now);
            db->setJournalUser(kCashier, &clock);
            db->journal({journalActions::login, QStringLiteral("Connexion"), {}, {}, {}});
            db.reopen();
            // 3 entries from the past, 1 from the future and 1 from now: all 5 survive.
            QCOMPARE(journal::count(*db, {}), int64_t(5));
        }
    }

    void pruningKeepsTheNewestByCount() {
        test::TempStore db;
        test::FixedClock clock(QDateTime(QDate(2030, 1, 1), QTime(9, 0), Qt::UTC));
        db->setJournalUser(kCashier, &clock);
        // Ids 1 to 8, each repeated twice, with every later id stamped a year earlier, so pruning
        // by date would pick different rows than pruning by id.
        for (int i = 0; i < 8; ++i) {
            const qint64 id = db->journal({journalActions::login, QStringLiteral("Connexion"), {}, {}, {}});
            db->journalRepeated(id, 2);
            clock.set(clock.now().addYears(-1)); // dates going backwards change nothing
        }
        // Leaves 7 rows, with a gap in the ids.
        db->db().exec("DELETE FROM journal WHERE id = 6"); // keys with a gap
        // 7 rows fit within a limit of 10, so nothing is pruned.
        QCOMPARE(journal::prune(*db, 10), 0);
        // Keeping the 4 newest ids (8, 7, 5, 4) removes 3, 2 and 1, so prune returns 3.
        QCOMPARE(journal::prune(*db, 4), 3);
        std::vector<qint64> ids;
        for (const JournalRow& r : entries(*db))
            ids.push_back(r.id);
        QCOMPARE(ids, (std::vector<qint64>{8, 7, 5, 4}));
        // The repeat records of the pruned entries go with them; the lowest entryId left is 4.
        QCOMPARE(db->db().scalarInt("SELECT min(entryId) FROM journalRuns"), 4);
        // A second prune with the same limit finds nothing more to remove.
        QCOMPARE(journal::prune(*db, 4), 0);
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestJournal)
#include "tst_Journal.moc"
