/*
 * Checks that closing and withdrawal records enter the backup as members of their own, that
 * restores put them back or empty them, and that the journal keeps its entries across restores and
 * resets. Each test builds a ScreenFixture with a store, a clock and scripted dialogs. backupText
 * gives the backup as text and buildBackup as an object for the same store and time.
 * restoreBackupFromText and applyBackup bring a backup back, and resetAllData empties the data
 * after two queued answers.
 */
#include "host/DiagnosticLog.h"
#include "settings/Backup.h"
#include "settings/DataMaintenance.h"
#include "store/Journal.h"
#include "support/ScreenFixture.h"

#include <QTemporaryDir>
#include <QTest>

using namespace korivano;
using test::ScreenFixture;

namespace {

// Builds one closing for a fixed day and user; only the difference changes, so records can be told
// apart by it, for example -500 and 0.
Json closing(double difference) {
    return Json{{"closedAt", "2024-05-01T17:00:00.000Z"},
                {"day", "2024-05-01"},
                {"userId", 2},
                {"userName", "Rasoa Hélène"},
                {"countedCash", 14500},
                {"difference", difference}};
}

// Counts journal entries with one action name; the other three filter members are left empty, and
// the calls with an empty filter count every entry.
int64_t journalCount(Store& store, const char* action) {
    return journal::count(store, {QString::fromLatin1(action), {}, {}, {}});
}

} // namespace

class TestClosingBackup : public QObject {
    Q_OBJECT
    QTemporaryDir m_logDir;
private Q_SLOTS:
    // Sends the diagnostic log to a file inside a temporary directory that lives as long as the
    // test object.
    void initTestCase() { diagnosticLog::setPath(m_logDir.filePath(QStringLiteral("korivano.log"))); }

    void closingsTravelAfterTheAccounts() {
        ScreenFixture f;
        const QDateTime now = f.clock.now();
        // Without closings the file is exactly the twelve tables' file.
        const std::string plain = backupText(*f.store, now);
        QVERIFY(plain.find("\"closings\"") == std::string::npos);

        f.store->add("closings", closing(-500));
        f.store->add("closings", closing(0));
        const std::string text = backupText(*f.store, now);
        // Compares positions in the text, so closings must come after userAccounts in the output
        // and not merely somewhere in it.
        const size_t accounts = text.find("\"userAccounts\"");
        const size_t closings = text.find("\"closings\"");
        QVERIFY(accounts != std::string::npos && closings != std::string::npos && closings > accounts);
        const Json built = buildBackup(*f.store, now);
        QCOMPARE(built["closings"].size(), size_t(2));
        // Parsing the text must give exactly the object that buildBackup builds from the same
        // store and time, so both paths carry the same content.
        QVERIFY(Json::parse(text) == built);

        // A restore with the member puts them back; one without it leaves none; the journal stays.
        ScreenFixture g;
        // The target already holds one closing of 100; after the restore it holds the two
        // backed-up ones, so that closing is replaced and not kept.
        g.store->add("closings", closing(100));
        // Taken after the fixture's own closing was added, so only the two restores below count,
        // one entry each.
        const int64_t before = journal::count(*g.store, {});
        restoreBackupFromText(g.context, text);
        QCOMPARE(g.store->count("closings"), 2);
        QVERIFY(g.store->get("closings", Json(1))->at("difference") == Json(-500));
        restoreBackupFromText(g.context, plain);
        QCOMPARE(g.store->count("closings"), 0);
        QCOMPARE(journal::count(*g.store, {}), before + 2);
        QCOMPARE(journalCount(*g.store, "restore"), 2);
        QCOMPARE(journalCount(*g.store, "settings"), 0); // the restore's own writes are its one entry

        // The same through the parsed object.
        applyBackup(*g.store, built, now);
        QCOMPARE(g.store->count("closings"), 2);
        // A closing record that is not a record is refused like any other, changing nothing.
        Json broken = built;
        broken["closings"].push_back("not a record");
        QVERIFY_THROWS_EXCEPTION(BackupError, applyBackup(*g.store, broken, now));
        // After the throw the store still holds the two closings restored just before.
        QCOMPARE(g.store->count("closings"), 2);
    }

    // The withdrawals follow the closings the same way: a member only when there are some.
    void withdrawalsTravelAfterTheClosings() {
        ScreenFixture f;
        const QDateTime now = f.clock.now();
        f.store->add("closings", closing(0));
        // Serves later as an older file: one closing and no withdrawals member.
        const std::string closingsOnly = backupText(*f.store, now);
        QVERIFY(closingsOnly.find("\"withdrawals\"") == std::string::npos);
        f.store->add("withdrawals", Json{{"at", "2024-05-01T18:00:00.000Z"},
                                         {"amount", 20000},
                                         {"reason", "Dépôt en banque"},
                                         {"userId", 1},
                                         {"userName", "Hery Rakoto"}});
        const std::string text = backupText(*f.store, now);
        const size_t closings = text.find("\"closings\"");
        const size_t withdrawals = text.find("\"withdrawals\"");
        QVERIFY(withdrawals != std::string::npos && withdrawals > closings);
        QVERIFY(Json::parse(text) == buildBackup(*f.store, now));

        ScreenFixture g;
        restoreBackupFromText(g.context, text);
        QCOMPARE(g.store->count("withdrawals"), 1);
        QVERIFY(g.store->get("withdrawals", Json(1))->at("reason") == Json("Dépôt en banque"));
        restoreBackupFromText(g.context, closingsOnly); // an older file: none
        QCOMPARE(g.store->count("withdrawals"), 0);
        // Restoring that file empties the withdrawals but keeps the one closing it carries.
        QCOMPARE(g.store->count("closings"), 1);
        restoreBackupFromText(g.context, text);
        // Queues two yes answers for the reset's dialogs, as each reset in these tests does.
        g.dialogs.answer(true);
        g.dialogs.answer(true);
        QVERIFY(resetAllData(g.context));
        QCOMPARE(g.store->count("withdrawals"), 0);
    }

    void resetEmptiesClosingsAndKeepsTheJournal() {
        ScreenFixture f;
        f.store->add("closings", closing(-500));
        // Adding and then removing a customer leaves a deletion entry that must outlive the reset.
        f.store->add("customers", Json{{"name", "Rakoto"}});
        f.store->remove("customers", Json(1));
        const int64_t before = journal::count(*f.store, {});
        f.dialogs.answer(true);
        f.dialogs.answer(true);
        QVERIFY(resetAllData(f.context));
        QCOMPARE(f.store->count("closings"), 0);
        // The reset adds exactly one entry, and the earlier deletion entry is still counted.
        QCOMPARE(journal::count(*f.store, {}), before + 1);
        QCOMPARE(journalCount(*f.store, "reset"), 1);
        QCOMPARE(journalCount(*f.store, "deletion"), 1);

        // A reset whose entry cannot be written is not carried out.
        f.store->add("closings", closing(0));
        // The temporary trigger aborts every insert into the journal table, so the reset's entry
        // cannot be written; the closing added just before must survive and the failure text must
        // be shown.
        f.store->db().exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON journal BEGIN "
                           "SELECT RAISE(ABORT, 'journal refused'); END");
        f.dialogs.answer(true);
        f.dialogs.answer(true);
        QVERIFY(!resetAllData(f.context));
        QCOMPARE(f.store->count("closings"), 1);
        QCOMPARE(f.dialogs.lastText(), maintenanceTexts::resetFailed);
    }
};

QTEST_MAIN(TestClosingBackup)
#include "tst_ClosingBackup.moc"
