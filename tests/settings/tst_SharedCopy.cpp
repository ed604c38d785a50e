#include "settings/BackupFixture.h"

#include "host/DiagnosticLog.h"
#include "settings/SharedCopy.h"
#include "store/Journal.h"
#include "support/ScreenFixture.h"

#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace korivano;
using namespace korivano::test;

namespace {

Json closing() {
    return Json{{"closedAt", "2024-05-01T17:00:00.000Z"},
                {"day", "2024-05-01"},
                {"userId", 2},
                {"userName", "Rasoa Hélène"},
                {"countedCash", 14500},
                {"difference", -500}};
}

// Every table, the closings and the journal: what the copy must carry, or leave alone.
QString everything(Store& store) {
    QString out = snapshot(store);
    for (const Record& r : store.all("closings"))
        out += QString::fromStdString(r.dump()) + QLatin1Char('\n');
    return out;
}

int64_t copies(Store& store) {
    return journal::count(store, {QString::fromLatin1(journalActions::restore.data()), {}, {}, {}});
}

// A counter's own data, every table filled.
struct Local : ScreenFixture {
    Local() {
        fillEveryTable(*this);
        store->add("closings", closing());
    }
};

// A shared database as its first start leaves it: seeded, the two accounts,
// the owner's login, the company named otherwise.
struct FirstStarted : ScreenFixture {
    FirstStarted() { store->update("settings", 1, Json{{"companyName", "Base neuve"}}); }
};

const SharedDatabase kTarget = [] {
    SharedDatabase db;
    db.used = true;
    db.host = QStringLiteral("serveur");
    db.user = QStringLiteral("caisse");
    return db;
}();

} // namespace

// Moving a counter's data into the shared database: everything or nothing, never
// over a shop's data, the counter's own file only read.
class TestSharedCopy : public QObject {
    Q_OBJECT
    QTemporaryDir m_logDir;

private Q_SLOTS:
    void initTestCase() { diagnosticLog::setPath(m_logDir.filePath(QStringLiteral("korivano.log"))); }

    void copyCarriesEveryTable() {
        Local local;
        FirstStarted shared;
        const QString before = everything(*local.store);
        copyLocalDataToShared(*local.store, *shared.store, local.clock.now(), JournalUser{1, "Hery Rakoto"});
        QCOMPARE(everything(*shared.store), before);
        QCOMPARE(everything(*local.store), before);
        QCOMPARE(copies(*local.store), 0);
        // The shared journal starts with where its data came from.
        const auto rows = journal::read(*shared.store, {QStringLiteral("restore"), {}, {}, {}}, 10);
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows.front().userName, QStringLiteral("Hery Rakoto"));
        // Keys go on above the copied ones.
        QVERIFY(shared.store->add("customers", Json{{"name", "Nouveau"}}) == Json(3));
    }

    // One record in any table of a shop's data, and nothing is written.
    void sharedDataIsNeverOverwritten_data() {
        QTest::addColumn<QString>("table");
        for (std::string_view table : sharedCopy::kDataTables)
            QTest::newRow(table.data()) << QString::fromLatin1(table.data(), table.size());
    }
    void sharedDataIsNeverOverwritten() {
        QFETCH(QString, table);
        Local local;
        FirstStarted shared;
        shared.store->add(table.toStdString(),
                          table == QLatin1String("closings") ? closing() : Json{{"name", "x"}});
        const QString before = everything(*shared.store);
        QVERIFY_THROWS_EXCEPTION(SharedCopyRefused,
                                 copyLocalDataToShared(*local.store, *shared.store, local.clock.now()));
        QCOMPARE(everything(*shared.store), before);
        QCOMPARE(copies(*shared.store), 0);
    }

    // The shared database refuses a record when most of the tables are written.
    void failureHalfWayWritesNothing_data() {
        QTest::addColumn<std::function<void(Store & local, Store & shared)>>("break_");
        QTest::newRow("a record refused") << std::function<void(Store&, Store&)>([](Store&, Store& shared) {
            shared.db().exec("CREATE TRIGGER refuse BEFORE INSERT ON expenses "
                             "BEGIN SELECT RAISE(ABORT, 'refused'); END");
        });
        QTest::newRow("accounts named alike")
            << std::function<void(Store&, Store&)>([](Store& local, Store&) {
                   local.add("userAccounts",
                             Json{{"username", "ADMIN"}, {"role", "auditeur"}, {"fullName", "Autre"}});
               });
    }
    void failureHalfWayWritesNothing() {
        QFETCH(std::function<void(Store&, Store&)>, break_);
        Local local;
        FirstStarted shared;
        break_(*local.store, *shared.store);
        const QString before = everything(*shared.store);
        const QString source = everything(*local.store);
        try {
            copyLocalDataToShared(*local.store, *shared.store, local.clock.now());
            QFAIL("the copy went through");
        } catch (const SharedCopyRefused&) {
            QFAIL("refused as not empty");
        } catch (const std::exception&) {
        }
        QCOMPARE(everything(*shared.store), before);
        QCOMPARE(copies(*shared.store), 0);
        QCOMPARE(everything(*local.store), source);
    }

    // The owner's button: asked first, then connected, copied and told, each way it can end.
    void ownerCopiesThroughTheSettings() {
        Local local;
        QTemporaryDir dir;
        const QString sharedPath = dir.filePath(QStringLiteral("shared.sqlite"));
        int opened = 0;
        bool reachable = true;
        SharedDatabaseActions actions;
        bool waitedWithCursor = true;
        actions.open = [&](const SharedDatabase& db) {
            ++opened;
            // The owner sees the counter wait on the server, and only then.
            const QCursor* cursor = QGuiApplication::overrideCursor();
            waitedWithCursor = waitedWithCursor && cursor && cursor->shape() == Qt::WaitCursor;
            if (db != kTarget)
                throw StoreError("unexpected description");
            if (!reachable)
                throw StoreError("connection refused");
            return std::make_unique<Store>(sharedPath); // a new database: empty
        };
        const auto copy = [&] {
            local.dialogs.clear();
            return copyToSharedDatabase(local.context, kTarget, actions);
        };

        local.logIn(roles::cashier);
        QVERIFY(!copy());
        QCOMPARE(local.dialogs.texts(), QStringList{QStringLiteral("Accès réservé au propriétaire.")});
        local.logIn(roles::owner);

        local.dialogs.answer(false);
        QVERIFY(!copy());
        QCOMPARE(local.dialogs.texts(),
                 QStringList{sharedCopy::confirmation.arg("caisse@serveur:5432/korivano")});
        QCOMPARE(opened, 0);

        reachable = false;
        local.dialogs.answer(true);
        QVERIFY(!copy());
        QCOMPARE(local.dialogs.lastText(), sharedCopy::cannotOpen);

        reachable = true;
        local.dialogs.answer(true);
        QVERIFY(copy());
        QCOMPARE(local.dialogs.lastText(), sharedCopy::done);
        QCOMPARE(Store(sharedPath).count("customers"), 2);
        QVERIFY(waitedWithCursor);
        QVERIFY(!QGuiApplication::overrideCursor());

        local.dialogs.answer(true);
        QVERIFY(!copy());
        QCOMPARE(local.dialogs.lastText(), sharedCopy::notEmpty);
        QVERIFY(!local.dialogs.unexpected());

        actions.open = nullptr;
        QVERIFY(!copy());
        QCOMPARE(local.dialogs.texts(), QStringList{sharedCopy::unavailable});
    }
};

QTEST_MAIN(TestSharedCopy)
#include "tst_SharedCopy.moc"
