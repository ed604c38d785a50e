// A lost shared database is found again in the background: a server that takes
// the connection and never answers must not hold the interface's event loop,
// and the statements meanwhile fail at once with the French message.
#include "store/Journal.h"
#include "store/Store.h"
#include "store/pg/PgBackend.h"
#include "support/PgCluster.h"

#include <QFile>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <functional>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using namespace korivano;

namespace {

// A socket folder for libpq that leads either to the test cluster (a link to its
// socket) or to a silent server of this test: it takes every connection on the
// event loop and never answers, as a server PC that went off the network would.
class SwitchedServer {
public:
    SwitchedServer() {
        const PgTarget cluster = test::PgCluster::shared().target();
        m_cluster = cluster.host + QStringLiteral("/.s.PGSQL.%1").arg(cluster.port);
        m_socket = m_dir.filePath(QStringLiteral(".s.PGSQL.%1").arg(cluster.port));
    }
    ~SwitchedServer() {
        closeListener();
        for (int fd : m_held)
            ::close(fd);
    }
    SwitchedServer(const SwitchedServer&) = delete;
    SwitchedServer& operator=(const SwitchedServer&) = delete;

    QString folder() const { return m_dir.path(); }

    void forward() {
        closeListener();
        QVERIFY(QFile::link(m_cluster, m_socket));
    }

    void silence() {
        QFile::remove(m_socket);
        m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QVERIFY(m_listener >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(m_socket);
        QVERIFY(static_cast<size_t>(path.size()) < sizeof(address.sun_path));
        std::copy(path.begin(), path.end(), address.sun_path);
        QCOMPARE(::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        QCOMPARE(::listen(m_listener, 8), 0);
        m_accepting = std::make_unique<QSocketNotifier>(m_listener, QSocketNotifier::Read);
        QObject::connect(m_accepting.get(), &QSocketNotifier::activated, [this] {
            if (const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC); fd >= 0)
                m_held.push_back(fd);
        });
    }

    // The connections the silent server took, oldest first.
    const std::vector<int>& held() const { return m_held; }

    // Whether the other end has let go of a connection taken (what it sent is read and dropped).
    static bool isClosedByClient(int fd) {
        char buffer[512];
        for (;;) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0)
                return true;
            if (n < 0)
                return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
        }
    }

private:
    void closeListener() {
        m_accepting.reset();
        if (m_listener >= 0)
            ::close(m_listener);
        m_listener = -1;
        QFile::remove(m_socket);
    }

    QTemporaryDir m_dir;
    QString m_cluster;
    QString m_socket;
    int m_listener = -1;
    std::unique_ptr<QSocketNotifier> m_accepting;
    std::vector<int> m_held;
};

// The user's message of what the call threw; empty when it threw nothing.
QString refusal(const std::function<void()>& call) {
    try {
        call();
    } catch (const StoreError& e) {
        return e.userMessage();
    }
    return {};
}

// Ends the sessions of others on the database, as a dropped link ends them.
void cutSessions(const PgTarget& target) {
    PgConnection(test::PgCluster::shared().target(target.database))
        .exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
              "WHERE datname = $1 AND pid <> pg_backend_pid()",
              {target.database.toStdString()});
}

} // namespace

class TestPgReconnect : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        try {
            test::PgCluster::shared();
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
    }

    void aSilentServerLeavesTheEventLoopRunning() {
        SwitchedServer server;
        server.forward();
        PgTarget target = test::PgCluster::shared().freshDatabase();
        target.host = server.folder();
        const std::unique_ptr<Store> store = openSharedStore(target);
        QSignalSpy link(store.get(), &Store::connectionChanged);
        QSignalSpy changed(store.get(), &Store::changed);
        store->add("transactions", Json{{"type", "service"}, {"amount", 100}});

        server.silence();
        cutSessions(target);
        // Heard on the socket, without a statement of this counter.
        QTRY_COMPARE_WITH_TIMEOUT(link.count(), 1, 10000);
        QCOMPARE(link.at(0).at(0).toBool(), false);

        // The attempt reached the silent server, which this event loop serves; it
        // still waits for an answer, and meanwhile reads and writes fail at once.
        QTRY_VERIFY_WITH_TIMEOUT(!server.held().empty(), 2 * PgBackend::kReconnectMs + 10000);
        const int attempt = server.held().front();
        QCOMPARE(refusal([&] { store->count("transactions"); }), pgMessages::connectionLost);
        QCOMPARE(refusal([&] { store->add("customers", Json{{"name", "R"}}); }), pgMessages::connectionLost);
        QCOMPARE(refusal([&] { journal::count(*store, {}); }), pgMessages::connectionLost);
        QVERIFY(!SwitchedServer::isClosedByClient(attempt));
        QCOMPARE(link.count(), 1);

        // Given up at its time limit; the next attempt finds the server again.
        server.forward();
        QTRY_VERIFY_WITH_TIMEOUT(SwitchedServer::isClosedByClient(attempt),
                                 PgConnection::kConnectTimeoutSeconds * 1000 + 10000);
        changed.clear();
        QTRY_COMPARE_WITH_TIMEOUT(link.count(), 2, 2 * PgBackend::kReconnectMs + 10000);
        QCOMPARE(link.at(1).at(0).toBool(), true);
        // What others did meanwhile was not heard: the screens read everything again.
        QVERIFY(!changed.isEmpty());
        QVERIFY(changed.at(0).at(0).value<QSet<QString>>().contains(QStringLiteral("transactions")));
        QCOMPARE(store->count("customers"), int64_t(0));
        store->add("transactions", Json{{"type", "service"}, {"amount", 300}});
        QCOMPARE(store->count("transactions"), int64_t(2));
    }
};

QTEST_GUILESS_MAIN(TestPgReconnect)
#include "tst_PgReconnect.moc"
