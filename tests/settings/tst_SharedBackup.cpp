// Backups, restores, resets and the copy of a counter's data on a shared
// PostgreSQL database: the same files as on the local one.
#include "settings/BackupFixture.h"

#include "host/DiagnosticLog.h"
#include "settings/AutomaticBackups.h"
#include "settings/DataMaintenance.h"
#include "settings/SharedCopy.h"
#include "store/pg/PgBackend.h"
#include "store/queries/Receipts.h"
#include "support/PgCluster.h"
#include "support/SharedCounter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace korivano;
using namespace korivano::test;

namespace {

const QDateTime kExported(QDate(2024, 5, 2), QTime(10, 0), Qt::UTC);

// A fresh shared database on the test server.
std::unique_ptr<Store> freshServer() {
    return openSharedStore(PgCluster::shared().freshDatabase());
}

// A counter's own data, every table filled, one closing.
struct Local : ScreenFixture {
    Local() {
        fillEveryTable(*this);
        store->add("closings", Json{{"closedAt", "2024-05-01T17:00:00.000Z"},
                                    {"day", "2024-05-01"},
                                    {"userId", 2},
                                    {"userName", "Rasoa Hélène"},
                                    {"countedCash", 14500},
                                    {"difference", -500}});
    }
};

QString readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class TestSharedBackup : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;

private Q_SLOTS:
    void initTestCase() {
        // The shared database has no folder of its own: its safety copies go to this user's data folder.
        qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toUtf8());
        diagnosticLog::setPath(m_home.filePath(QStringLiteral("korivano.log")));
    }

    // A local backup restored on the server is written back byte for byte.
    void aBackupRoundTripsThroughTheServer() {
        Local local;
        const std::string text = backupText(*local.store, kExported);
        SharedCounter shared(freshServer());
        restoreBackupFromText(shared.context, text);
        QCOMPARE(backupText(*shared.store, kExported), text);
        // The sums the server keeps followed the restore's writes.
        QCOMPARE(queries::receiptTotal(*shared.store), queries::receiptTotal(*local.store));
        // Keys go on above the restored ones.
        QVERIFY(shared.store->add("customers", Json{{"name", "Nouveau"}}) == Json(3));
    }

    // The owner's copy of a counter's data into a database that a first start left.
    void theCopyCarriesEveryTable() {
        Local local;
        SharedCounter shared(freshServer());
        const std::string before = backupText(*local.store, kExported);
        copyLocalDataToShared(*local.store, *shared.store, local.clock.now());
        QCOMPARE(backupText(*shared.store, kExported), before);
        QCOMPARE(backupText(*local.store, kExported), before);
    }

    // The reset empties the shop's data on the server, keeps the accounts, and
    // its safety copy restores what was there.
    void aResetKeepsTheAccountsAndItsCopy() {
        Local local;
        SharedCounter shared(freshServer());
        restoreBackupFromText(shared.context, backupText(*local.store, kExported));
        const std::string before = backupText(*shared.store, kExported);
        const int64_t accounts = shared.store->count("userAccounts");
        shared.dialogs.answer(true);
        shared.dialogs.answer(true);
        QVERIFY(resetAllData(shared.context));
        for (const char* table : {"customers", "products", "medias", "rentals", "transactions", "expenses"})
            QCOMPARE(shared.store->count(table), int64_t(0));
        QCOMPARE(shared.store->count("closings"), int64_t(0));
        QCOMPARE(shared.store->count("userAccounts"), accounts);
        QCOMPARE(shared.store->count("settings"), int64_t(1));
        const auto copy = automaticBackups::newestIn(automaticBackups::safetyFolder(*shared.store));
        QVERIFY(copy);
        restoreBackupFromText(shared.context, readAll(*copy).toStdString());
        QCOMPARE(backupText(*shared.store, kExported), before);
    }
};

QTEST_MAIN(TestSharedBackup)
#include "tst_SharedBackup.moc"
