/*
 * Tests PgConnection against a shared PostgreSQL test cluster. Each test takes a fresh database
 * from PgCluster::shared() and checks that bound text stays data, that results convert or raise
 * PgError instead of yielding silent defaults, and that errors carry their SQLSTATE and
 * classification. Further tests cover LISTEN/NOTIFY between connections, a stopped server seen as
 * a lost connection until a reconnect (blocking, or driven step by step over the socket as an
 * event loop would), and unreachable targets. The helpers errorOf, waitForNotifications and
 * reconnectStepByStep copy the way the application drives a connection.
 */
#include "store/pg/PgConnection.h"
#include "support/PgCluster.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTest>

#include <functional>
#include <poll.h>
#include <stdexcept>

using namespace korivano;

namespace {

// The PgError a call throws; fails the test when it throws none.
std::optional<PgError> errorOf(const std::function<void()>& call) {
    // Only PgError is caught; any other exception passes on to the test, which then fails.
    try {
        call();
    } catch (const PgError& e) {
        return e;
    }
    return std::nullopt;
}

// Waits on the connection's socket, as the application's event loop does, until
// a notification arrives or the time is up.
std::vector<PgNotification> waitForNotifications(PgConnection& connection, int milliseconds) {
    // Notifications already buffered count first; the socket is polled only while none have
    // arrived. The helper returns the first non-empty batch.
    QElapsedTimer clock;
    clock.start();
    std::vector<PgNotification> received = connection.takeNotifications();
    while (received.empty() && clock.elapsed() < milliseconds) {
        pollfd fd{connection.socket(), POLLIN, 0};
        // The wait shrinks as time passes: with 1000 ms allowed and 300 gone, poll waits at most
        // 700.
        poll(&fd, 1, static_cast<int>(milliseconds - clock.elapsed()));
        received = connection.takeNotifications();
    }
    return received;
}

// Reconnects as the application's event loop does, never waiting inside libpq:
// each step waits on the socket for what the one before asked.
void reconnectStepByStep(PgConnection& connection) {
    // Each step says which readiness to wait for: WaitRead polls for input, any other step for
    // output, with 10 seconds allowed per step.
    PgConnection::Step step = connection.startReconnect();
    while (step != PgConnection::Step::Open) {
        pollfd fd{connection.reconnectSocket(),
                  static_cast<short>(step == PgConnection::Step::WaitRead ? POLLIN : POLLOUT), 0};
        // A timeout (0) or a poll error (-1) both count as no progress.
        if (poll(&fd, 1, 10000) != 1)
            throw std::runtime_error("the connection attempt made no progress");
        step = connection.continueReconnect();
    }
}

} // namespace

class TestPgConnection : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before every test; starting the shared cluster here reports a missing server a
    // single time.
    void initTestCase() {
        // Fails with what is missing rather than skipping: the tests need the server.
        try {
            test::PgCluster::shared();
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
    }

    void textParametersStayData_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("quotes") << QStringLiteral("l'ardoise ’ du \"client\"");
        QTest::newRow("backslashes") << QStringLiteral("C:\\Documents\\n\\'x'\\");
        QTest::newRow("injection") << QStringLiteral("x'); DROP TABLE notes; --");
        QTest::newRow("placeholder") << QStringLiteral("$1 $2 ?");
        QTest::newRow("unicode") << QStringLiteral("Fournitures · Élève 日本 🙂");
        // An empty QString becomes an empty string, and it must be stored as empty text, not NULL.
        QTest::newRow("empty") << QString();
    }
    void textParametersStayData() {
        QFETCH(QString, value);
        // A fresh database per data row, so CREATE TABLE never clashes with an earlier row.
        PgConnection db(test::PgCluster::shared().freshDatabase());
        db.exec("CREATE TABLE notes (id serial PRIMARY KEY, body text)");
        const std::string text = value.toStdString();
        // The same value goes through both plain exec with parameters and the prepared path.
        db.exec("INSERT INTO notes (body) VALUES ($1)", {text});
        db.execPrepared("INSERT INTO notes (body) VALUES ($1)", {text});

        // Both rows hold exactly the value, and the table is still there.
        const PgResult rows = db.exec("SELECT body FROM notes ORDER BY id");
        QCOMPARE(rows.rows(), 2);
        for (int r = 0; r < 2; ++r) {
            QVERIFY(!rows.isNull(r, 0));
            QCOMPARE(rows.string(r, 0), value);
        }
        const PgResult found = db.execPrepared("SELECT count(*) FROM notes WHERE body = $1", {text});
        // Comparing through a bound parameter finds both rows, so the stored text equals the
        // input.
        QCOMPARE(found.toInt64(0, 0), 2);
    }

    void resultsReadBack() {
        PgConnection db(test::PgCluster::shared().freshDatabase());
        // Parameters are passed as text, and std::nullopt binds SQL NULL. 9007199254740993 is 2^53
        // + 1, which a double cannot hold exactly, so toInt64 must parse it as an integer.
        const PgResult row =
            db.exec("SELECT $1::bigint AS big, $2::float8 AS ratio, $3::text AS nothing, 'Ar' AS unit",
                    {"9007199254740993", "-2.5e-3", std::nullopt});
        QCOMPARE(row.rows(), 1);
        QCOMPARE(row.columns(), 4);
        QCOMPARE(row.toInt64(0, row.column("big")), int64_t(9007199254740993));
        QCOMPARE(row.toDouble(0, row.column("ratio")), -2.5e-3);
        QVERIFY(row.isNull(0, row.column("nothing")));
        // column gives -1 for a name not in the result.
        QCOMPARE(row.column("missing"), -1);
        QCOMPARE(row.string(0, 3), QStringLiteral("Ar"));
        // A NULL or a word is not a number: an error, never a silent 0.
        QVERIFY(errorOf([&] { row.toInt64(0, 2); }));
        QVERIFY(errorOf([&] { row.toDouble(0, 3); }));

        db.exec("CREATE TABLE stock (id int, qty int)");
        db.exec("INSERT INTO stock SELECT g, 5 FROM generate_series(1, 4) g");
        // affectedRows counts the rows the UPDATE changed: ids 1 to 3.
        QCOMPARE(db.exec("UPDATE stock SET qty = qty - 1 WHERE id <= $1", {"3"}).affectedRows(), 3);
    }

    void targetFieldsAreTakenAsTheyStand() {
        // A name that would be connection options if it were pasted into a connection string.
        const QString name = QStringLiteral("boutique 'A' host=/nowhere dbname=postgres");
        PgConnection db(test::PgCluster::shared().createDatabase(name));
        const PgResult row = db.exec("SELECT current_database(), current_setting('application_name')");
        QCOMPARE(row.string(0, 0), name);
        // PgConnection sets application_name on each connection it opens.
        QCOMPARE(row.string(0, 1), QStringLiteral("KORIVANO"));
    }

    void errorsCarryTheirSqlState_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("sqlState");
        QTest::addColumn<bool>("retryable");
        QTest::newRow("missing table") << QString("SELECT * FROM nowhere") << QString("42P01") << false;
        QTest::newRow("syntax") << QString("SELEC 1") << QString("42601") << false;
        QTest::newRow("division") << QString("SELECT 1 / 0") << QString("22012") << false;
        // Refused by the server as a malformed request; the session itself is fine.
        QTest::newRow("parameter missing") << QString("SELECT $1::int") << QString("08P01") << false;
        QTest::newRow("duplicate key")
            << QString("INSERT INTO keyed VALUES (1)") << QString("23505") << false;
        // Only serialization failures (40001) and deadlocks (40P01) are classed as retryable.
        QTest::newRow("serialization") << QString("DO $$BEGIN RAISE EXCEPTION USING ERRCODE = '40001'; END$$")
                                       << QString("40001") << true;
        QTest::newRow("deadlock") << QString("DO $$BEGIN RAISE EXCEPTION USING ERRCODE = '40P01'; END$$")
                                  << QString("40P01") << true;
    }
    void errorsCarryTheirSqlState() {
        QFETCH(QString, sql);
        QFETCH(QString, sqlState);
        QFETCH(bool, retryable);
        PgConnection db(test::PgCluster::shared().freshDatabase());
        // Two statements in one call, with no parameters, create the key that the duplicate-key
        // row violates.
        db.exec("CREATE TABLE keyed (id int PRIMARY KEY); INSERT INTO keyed VALUES (1)");
        // The empty parameter list means the $1 row has no value to bind.
        const auto error = errorOf([&] { db.exec(sql.toStdString(), {}); });
        QVERIFY(error);
        QCOMPARE(QString::fromStdString(error->sqlState()), sqlState);
        QCOMPARE(error->isRetryable(), retryable);
        QCOMPARE(error->isUniqueViolation(), sqlState == QStringLiteral("23505"));
        QVERIFY(!error->isConnectionLost());
        // The error text includes the failing SQL.
        QVERIFY(QString::fromUtf8(error->what()).contains(sql));
        // The connection stays usable, and the failed statement changed nothing.
        QVERIFY(db.isOpen());
        QCOMPARE(db.exec("SELECT count(*) FROM keyed").toInt64(0, 0), 1);
    }

    void notificationReachesAnotherConnection() {
        const PgTarget target = test::PgCluster::shared().freshDatabase();
        PgConnection listener(target);
        PgConnection sender(target);
        // A channel name with a space and double quotes must be quoted as an identifier to be
        // listened on.
        const std::string channel = "korivano \"comptoir\"";
        listener.listen(channel);
        // Listening on two channels; the first notify goes to only one of them.
        listener.listen("korivano");

        sender.notify(channel, "transactions,products");
        const auto received = waitForNotifications(listener, 1000);
        QCOMPARE(received.size(), size_t(1));
        QCOMPARE(received[0].channel, QString::fromStdString(channel));
        QCOMPARE(received[0].payload, QStringLiteral("transactions,products"));
        // The sender's backend pid identifies where the notification came from.
        QCOMPARE(received[0].senderPid, sender.backendPid());

        // What arrives while the listener runs statements of its own is kept for it, in order.
        sender.notify("korivano", "cyberPcs");
        // The notification sent inside the transaction is delivered at COMMIT, so it arrives after
        // cyberPcs.
        sender.exec("BEGIN");
        sender.notify("korivano", "rentals");
        sender.exec("COMMIT");
        // The pause lets both notifications reach the listener before it runs its own statement,
        // which reads and keeps them.
        QTest::qWait(100);
        listener.exec("SELECT 1");
        const auto later = waitForNotifications(listener, 1000);
        QCOMPARE(later.size(), size_t(2));
        QCOMPARE(later[0].payload, QStringLiteral("cyberPcs"));
        QCOMPARE(later[1].payload, QStringLiteral("rentals"));
        // Taking notifications empties the buffer.
        QVERIFY(listener.takeNotifications().empty());
    }

    void aStoppedServerIsALostConnectionUntilReconnected_data() {
        QTest::addColumn<bool>("waiting");
        QTest::newRow("waiting for the server") << true;
        QTest::newRow("step by step") << false;
    }
    void aStoppedServerIsALostConnectionUntilReconnected() {
        QFETCH(bool, waiting);
        // Each data row repairs the connection one way: a blocking reconnect, or the step-by-step
        // loop.
        const auto mend = [&](PgConnection& db) { waiting ? db.reconnect() : reconnectStepByStep(db); };
        test::PgCluster& cluster = test::PgCluster::shared();
        const PgTarget target = cluster.freshDatabase();
        PgConnection db(target);
        db.listen("korivano");
        // Prepared before the server stops, so the later call shows the new session prepares it
        // again.
        const std::string count = "SELECT count(*) FROM pg_stat_activity WHERE datname = $1";
        const std::string database = target.database.toStdString();
        db.execPrepared(count, {database});

        cluster.stop();
        // Whatever this test finds, the tests after it have a server.
        const auto restart = qScopeGuard([&] { cluster.start(); });
        const auto lost = errorOf([&] { db.exec("SELECT 1"); });
        QVERIFY(lost);
        QVERIFY(lost->isConnectionLost());
        QVERIFY(!lost->isRetryable());
        QCOMPARE(lost->userMessage(), pgMessages::connectionLost);
        QVERIFY(!db.isOpen());
        // Reconnecting while the server is down fails as a lost connection and leaves no attempt
        // running.
        const auto stillDown = errorOf([&] { mend(db); });
        QVERIFY(stillDown && stillDown->isConnectionLost());
        QCOMPARE(stillDown->userMessage(), pgMessages::connectionLost);
        QVERIFY(!db.isReconnecting());

        cluster.start();
        // An attempt given up leaves the connection closed and refusing work, until the next one.
        db.startReconnect();
        QVERIFY(db.isReconnecting());
        QVERIFY(!db.isOpen());
        const auto meanwhile = errorOf([&] { db.exec("SELECT 1"); });
        QVERIFY(meanwhile && meanwhile->isConnectionLost());
        db.abandonReconnect();
        QVERIFY(!db.isReconnecting());
        // After abandoning the attempt there is no socket to wait on.
        QCOMPARE(db.reconnectSocket(), -1);
        mend(db);
        QVERIFY(db.isOpen());
        // The new session prepares its statements again and listens again.
        QVERIFY(db.execPrepared(count, {database}).toInt64(0, 0) >= 1);
        // A temporary connection sends the notification and closes at the end of the statement;
        // receiving it shows the LISTEN was restored.
        PgConnection(target).notify("korivano", "stock");
        const auto received = waitForNotifications(db, 1000);
        QCOMPARE(received.size(), size_t(1));
        QCOMPARE(received[0].payload, QStringLiteral("stock"));
    }

    void aTargetThatCannotBeReachedFailsInFrench_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("database");
        // A socket folder used as host makes libpq connect over a Unix-domain socket.
        const QString socket = test::PgCluster::shared().socketFolder();
        QTest::newRow("no such socket folder")
            << QStringLiteral("/nonexistent/korivano") << 5432 << QStringLiteral("postgres");
        QTest::newRow("wrong port") << socket << 5433 << QStringLiteral("postgres");
        QTest::newRow("no such database") << socket << 5432 << QStringLiteral("absente");
    }
    void aTargetThatCannotBeReachedFailsInFrench() {
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, database);
        // Starts from a working target and overrides only host and port, so each row breaks
        // exactly one thing.
        PgTarget target = test::PgCluster::shared().target(database);
        target.host = host;
        target.port = port;
        // The constructor itself throws when it cannot connect.
        const auto error = errorOf([&] { PgConnection db(target); });
        QVERIFY(error);
        QVERIFY(error->isConnectionLost());
        QCOMPARE(error->userMessage(), pgMessages::cannotConnect);
        // The error text names the database it tried to reach.
        QVERIFY(QString::fromUtf8(error->what()).contains(database));

        // A connection that never opened refuses work the same way instead of crashing.
        PgConnection none;
        QVERIFY(!none.isOpen());
        const auto refused = errorOf([&] { none.exec("SELECT 1"); });
        QVERIFY(refused && refused->isConnectionLost());
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestPgConnection)
#include "tst_PgConnection.moc"
