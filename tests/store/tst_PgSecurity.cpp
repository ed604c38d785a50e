// Who hears the password, and what each role may do: a counter sends nothing to
// a server that has not proved itself with the shop's certificate, and the
// counters' role can sell but not destroy.
#include "store/Journal.h"
#include "store/Records.h"
#include "store/Schema.h"
#include "store/Store.h"
#include "store/pg/PgBackend.h"
#include "store/pg/PgRoles.h"
#include "store/pg/SharedTarget.h"
#include "support/PgCluster.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace korivano;

namespace {

// Not what anyone types for this machine: held to the network's rules.
const QString kAddress = QStringLiteral("127.0.0.2");

// A self-signed certificate for the address, and its key, made by openssl.
bool makeCertificate(const QString& folder, const QString& name) {
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                   QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=") + kAddress, QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:") + kAddress, QStringLiteral("-keyout"),
                   folder + u'/' + name + QStringLiteral(".key"), QStringLiteral("-out"),
                   folder + u'/' + name + QStringLiteral(".crt")});
    return openssl.waitForFinished(30000) && openssl.exitCode() == 0;
}

// A stand-in at the server's address that speaks just enough of the protocol:
// it declines TLS, asks for the password in clear and records whether one came.
class StandIn {
public:
    StandIn() {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        inet_pton(AF_INET, "127.0.0.2", &at.sin_addr);
        socklen_t length = sizeof at;
        if (bind(m_listener, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 &&
            listen(m_listener, 4) == 0 &&
            getsockname(m_listener, reinterpret_cast<sockaddr*>(&at), &length) == 0)
            m_port = ntohs(at.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~StandIn() {
        m_stop = true;
        m_thread.join();
        close(m_listener);
    }
    int port() const { return m_port; }
    bool heardPassword() const { return m_password; }

private:
    static bool readFully(int fd, char* into, size_t size) {
        for (size_t got = 0; got < size;) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 3000) <= 0)
                return false;
            const ssize_t n = read(fd, into + got, size - got);
            if (n <= 0)
                return false;
            got += static_cast<size_t>(n);
        }
        return true;
    }
    // One length-prefixed message (the first ones have no type byte).
    static bool readMessage(int fd, bool typed, char* type, std::string& body) {
        if (typed && !readFully(fd, type, 1))
            return false;
        uint32_t length = 0;
        if (!readFully(fd, reinterpret_cast<char*>(&length), 4))
            return false;
        length = ntohl(length);
        if (length < 4 || length > 10000)
            return false;
        body.resize(length - 4);
        return readFully(fd, body.data(), body.size());
    }
    void talk(int fd) {
        std::string body;
        char type = 0;
        if (!readMessage(fd, false, &type, body))
            return;
        while (body.size() == 4) { // SSLRequest or GSSENCRequest: no encryption here
            if (write(fd, "N", 1) != 1 || !readMessage(fd, false, &type, body))
                return;
        }
        // Startup message: ask for the password in clear.
        const char ask[] = {'R', 0, 0, 0, 8, 0, 0, 0, 3};
        if (write(fd, ask, sizeof ask) != static_cast<ssize_t>(sizeof ask))
            return;
        if (readMessage(fd, true, &type, body) && type == 'p')
            m_password = true;
    }
    void serve() {
        while (!m_stop) {
            pollfd p{m_listener, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            const int fd = accept(m_listener, nullptr, nullptr);
            if (fd < 0)
                continue;
            talk(fd);
            close(fd);
        }
    }

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_password{false};
    std::thread m_thread;
};

} // namespace

class TestPgSecurity : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<test::PgCluster> m_tls; // TLS on 127.0.0.2 with the shop's certificate
    int m_port = 0;

    SharedDatabase shop(const QString& user = QStringLiteral("caisse"), int port = 0) const {
        SharedDatabase db;
        db.used = true;
        db.host = kAddress;
        db.port = port ? port : m_port;
        db.database = QStringLiteral("boutique");
        db.user = user;
        db.certificate = m_dir.filePath(QStringLiteral("shop.crt"));
        return db;
    }
    // What the settings could choose before: TLS without any check of the server.
    PgTarget unverified(const SharedDatabase& db, const char* sslmode) const {
        PgTarget t = sharedTarget(db);
        t.sslmode = QLatin1String(sslmode);
        t.sslrootcert.clear();
        t.channelBinding = QStringLiteral("prefer");
        return t;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(makeCertificate(m_dir.path(), QStringLiteral("shop")));
        QVERIFY(makeCertificate(m_dir.path(), QStringLiteral("impostor")));
        // The password file of this counter's user, as the README has it.
        QFile pgpass(m_dir.filePath(QStringLiteral("pgpass")));
        QVERIFY(pgpass.open(QIODevice::WriteOnly));
        pgpass.write("127.0.0.2:*:*:caisse:mot-de-passe-caisse\n127.0.0.2:*:*:clair:mot-de-passe-clair\n");
        pgpass.close();
        QVERIFY(pgpass.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        qputenv("PGPASSFILE", QFile::encodeName(pgpass.fileName()));

        m_tls = std::make_unique<test::PgCluster>();
        m_tls->exec("CREATE ROLE caisse LOGIN PASSWORD 'mot-de-passe-caisse'");
        // A role the server asks the password of in clear (method "password").
        m_tls->exec("CREATE ROLE clair LOGIN PASSWORD 'mot-de-passe-clair'");
        m_tls->exec("CREATE DATABASE boutique");
        m_port = m_tls->listenOnTcp(kAddress, 0,
                                    // A client of 127.0.0.2 speaks from 127.0.0.1; plain connections refused.
                                    QStringLiteral("hostssl all caisse 127.0.0.1/32 scram-sha-256\n"
                                                   "hostssl all clair 127.0.0.1/32 password\n"
                                                   "host all all 127.0.0.1/32 reject"),
                                    m_dir.filePath(QStringLiteral("shop.crt")),
                                    m_dir.filePath(QStringLiteral("shop.key")));
    }
    void cleanupTestCase() { m_tls.reset(); }

    // The shop's server, checked against its certificate, with SCRAM bound to the channel.
    void theShopsServerIsReached() {
        const SharedDatabase db = shop();
        PgConnection session(sharedTarget(db));
        QVERIFY(session.encrypted());
        QCOMPARE(session.exec("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()").string(0, 0),
                 QStringLiteral("t"));
        QCOMPARE(
            sessionProtection(db, session),
            QStringLiteral("connexion chiffrée (TLS), certificat du serveur vérifié, mot de passe jamais "
                           "envoyé (SCRAM lié au canal chiffré)."));
    }

    // A server that cannot prove itself is refused before the password, with a
    // French text that names the encryption; the earlier "require" let it in.
    void unprovenServersAreRefused_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("certificate");
        QTest::addColumn<QString>("message");
        QTest::newRow("another certificate at the address")
            << "caisse"
            << "impostor.crt" << pgMessages::certificateRefused;
        QTest::newRow("password asked in clear") << "clair"
                                                 << "shop.crt" << pgMessages::channelBindingRefused;
    }
    void unprovenServersAreRefused() {
        QFETCH(QString, user);
        QFETCH(QString, certificate);
        QFETCH(QString, message);
        SharedDatabase db = shop(user);
        db.certificate = m_dir.filePath(certificate);
        try {
            PgConnection session(sharedTarget(db));
            QFAIL("the connection opened");
        } catch (const StoreError& e) {
            QCOMPARE(e.userMessage(), message);
            QCOMPARE(refusalText(db, e), message);
        }
        // What the README used to recommend took the same server, password and all.
        QVERIFY(PgConnection(unverified(db, "require")).encrypted());
    }

    // A stand-in without TLS at the address: the earlier default sent it the
    // password in clear; now it hears nothing.
    void aStandInHearsNoPassword() {
        {
            StandIn standIn;
            QVERIFY(standIn.port() > 0);
            const SharedDatabase db = shop(QStringLiteral("caisse"), standIn.port());
            try {
                PgConnection session(sharedTarget(db));
                QFAIL("the stand-in was taken for the server");
            } catch (const StoreError& e) {
                QCOMPARE(e.userMessage(), pgMessages::serverWithoutTls);
            }
            QVERIFY(!standIn.heardPassword());
            // The reconnection in the background uses the same rules.
            PgConnection later;
            QVERIFY_THROWS_EXCEPTION(StoreError, later = PgConnection(sharedTarget(db)));
            QVERIFY(!standIn.heardPassword());
        }
        StandIn standIn;
        try {
            PgConnection session(unverified(shop(QStringLiteral("caisse"), standIn.port()), "prefer"));
        } catch (const StoreError&) {
            // The stand-in answers nothing after the password.
        }
        QVERIFY(standIn.heardPassword());
    }

    // A plain connection where the server takes only TLS says so.
    void aServerThatWantsTlsSaysSo() {
        PgTarget plain = sharedTarget(shop());
        plain.sslmode = QStringLiteral("disable");
        plain.channelBinding = QStringLiteral("disable");
        try {
            PgConnection session(plain);
            QFAIL("the plain connection opened");
        } catch (const StoreError& e) {
            QCOMPARE(e.userMessage(), pgMessages::serverWantsTls);
        }
        // And a certificate that is not there is named as such.
        SharedDatabase db = shop();
        db.certificate = m_dir.filePath(QStringLiteral("absent.crt"));
        try {
            PgConnection session(sharedTarget(db));
            QFAIL("the connection opened");
        } catch (const StoreError& e) {
            QCOMPARE(e.userMessage(), pgMessages::certificateUnreadable);
        }
    }

    // The password file's mistakes are named on screen: the client library only
    // writes them to stderr, or says that no password was given.
    void passwordFileMistakesAreNamed_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("named");
        QTest::newRow("readable by others") << QByteArray("127.0.0.2:*:*:caisse:mot-de-passe-caisse\n")
                                            << 0644 << "est lisible par d’autres utilisateurs";
        QTest::newRow("another host") << QByteArray("127.0.0.3:*:*:caisse:mot-de-passe-caisse\n") << 0600
                                      << "(il nomme le serveur « 127.0.0.3 »)";
    }
    void passwordFileMistakesAreNamed() {
        QFETCH(QByteArray, line);
        QFETCH(int, mode);
        QFETCH(QString, named);
        const QString path = m_dir.filePath(QStringLiteral("pgpass-wrong"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(line);
        file.close();
        QVERIFY(::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)) == 0);
        const QByteArray right = qgetenv("PGPASSFILE");
        qputenv("PGPASSFILE", QFile::encodeName(path));
        const SharedDatabase db = shop();
        QString text;
        try {
            PgConnection session(sharedTarget(db));
        } catch (const StoreError& e) {
            text = refusalText(db, e);
        }
        qputenv("PGPASSFILE", right);
        QVERIFY2(text.contains(named), qPrintable(text));
    }

    // The two roles on the throwaway cluster: the owner's prepares, the counters' sells.
    void countersRoleSellsButCannotDestroy() {
        test::PgCluster& cluster = test::PgCluster::shared();
        cluster.exec("DROP DATABASE IF EXISTS roles WITH (FORCE)");
        cluster.exec("DROP ROLE IF EXISTS proprio");
        cluster.exec("DROP ROLE IF EXISTS guichet");
        cluster.exec("CREATE ROLE proprio LOGIN");
        cluster.exec("CREATE ROLE guichet LOGIN");
        cluster.exec("CREATE DATABASE roles OWNER proprio");
        PgTarget owner = cluster.target(QStringLiteral("roles"));
        owner.user = QStringLiteral("proprio");
        PgTarget counter = owner;
        counter.user = QStringLiteral("guichet");

        // Before the owner's setup, a counter says what is missing.
        try {
            openSharedStore(counter);
            QFAIL("the counter created the tables");
        } catch (const StoreError& e) {
            QCOMPARE(e.userMessage(), pgRoles::notPrepared);
        }
        // The owner's role is not the counters', and the counters' role exists.
        for (const QString& role : {QStringLiteral("proprio"), QStringLiteral("personne")})
            QVERIFY_THROWS_EXCEPTION(StoreError, pgRoles::prepareSharedDatabase(owner, role));
        pgRoles::prepareSharedDatabase(owner, QStringLiteral("guichet"));

        // One entry more than the journal keeps: the oldest goes at the next opening, which
        // only the owner's function may do.
        PgConnection(owner).exec("INSERT INTO journal (at, day, userName, action, summary) VALUES "
                                 "('2001-01-01T00:00:00.000Z', '2001-01-01', 'x', 'login', 'la première')");
        PgConnection(owner).exec(
            "INSERT INTO journal (at, day, userName, action, summary) SELECT '2001-01-02T00:00:00.000Z', "
            "'2001-01-02', 'x', 'login', 'ancienne' FROM generate_series(1, " +
            std::to_string(journal::kKeptEntries) + ")");
        {
            std::unique_ptr<Store> store = openSharedStore(counter);
            const int64_t product =
                store->add("products", Json{{"name", "Stylo"}, {"stock", 3}}).get<int64_t>();
            Json sale;
            store->transaction([&] {
                store->update("products", Json(product), Json{{"stock", 2}});
                sale = store->add("transactions",
                                  Json{{"type", "boutique"}, {"amount", 500}, {"productId", product}});
                store->journal({journalActions::stockCorrection, QStringLiteral("Stylo"), {}, {}, {}});
            });
            QCOMPARE(numberField(*store->get("products", Json(product)), "stock"), 2.0);
            QCOMPARE(store->count("transactions"), 1);
            // A reset empties the records: the counter may delete them, one by one.
            QVERIFY(store->remove("transactions", sale));
        }
        PgConnection session(counter);
        QCOMPARE(session.exec("SELECT count(*) FROM journal WHERE summary = 'la première'").toInt64(0, 0), 0);
        QCOMPARE(session.exec("SELECT count(*) FROM journal WHERE summary = 'ancienne'").toInt64(0, 0),
                 journal::kKeptEntries);
        for (const char* sql :
             {"DROP TABLE transactions", "TRUNCATE transactions", "TRUNCATE journal", "DELETE FROM journal",
              "UPDATE journal SET summary = ''", "ALTER TABLE products ADD COLUMN x int",
              "CREATE TABLE t (x int)", "UPDATE korivano_version SET version = 1",
              "DROP FUNCTION korivano_prune_journal()", "DROP SEQUENCE journal_id_seq"}) {
            try {
                session.exec(sql);
                QFAIL(sql);
            } catch (const PgError& e) {
                QVERIFY2(e.sqlState() == "42501", sql);
            }
        }
        // An older version found by a counter: it asks for the owner's setup.
        PgConnection(owner).exec("UPDATE korivano_version SET version = 8");
        try {
            openSharedStore(counter);
            QFAIL("the counter upgraded the tables");
        } catch (const StoreError& e) {
            QCOMPARE(e.userMessage(), pgRoles::olderSchema.arg(8).arg(schema::kCurrentVersion));
        }
    }
};

QTEST_GUILESS_MAIN(TestPgSecurity)
#include "tst_PgSecurity.moc"
