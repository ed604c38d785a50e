#pragma once

#include "store/pg/PgConnection.h"

#include <QString>

#include <string>
#include <sys/types.h>
#include <vector>

namespace korivano::test {

// A throwaway PostgreSQL cluster in a temporary folder, reachable only through
// a Unix socket in that folder, with trust authentication and no fsync. Run as
// root, the server runs as the system user korivano-pgtest (created if missing):
// PostgreSQL refuses to run as root. The destructor stops the server and removes
// the folder; a watchdog process does the same if the test process dies first.
class PgCluster {
public:
    // The one cluster of this test process, started on first use. Throws
    // std::runtime_error saying what is missing when it cannot start.
    static PgCluster& shared();

    PgCluster();
    ~PgCluster();
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    // The superuser's target on an existing database.
    PgTarget target(const QString& database = QStringLiteral("postgres")) const;
    // An empty database of that name (an older one of the same name is dropped first).
    PgTarget createDatabase(const QString& name);
    // An empty database with a name not used before in this process.
    PgTarget freshDatabase();

    // Listens also on address:port (a free port is taken when port is 0) with
    // these lines first in pg_hba.conf, and with TLS when a certificate and its
    // key (PEM files) are given; restarts the server. Gives the port.
    int listenOnTcp(const QString& address, int port, const QString& hbaLines,
                    const QString& certificate = {}, const QString& key = {});
    // A superuser's statement, on the database "postgres".
    void exec(const std::string& sql);

    // Stops the server at once, as a crash would (pg_ctl stop -m immediate).
    void stop();
    void start();
    void restart() {
        stop();
        start();
    }
    bool isRunning() const { return m_running; }
    QString socketFolder() const { return m_folder; }

private:
    // Runs a PostgreSQL program as the cluster's owner; throws with its output when it fails.
    void runAsOwner(const std::string& program, const std::vector<std::string>& args);
    void startWatchdog();
    void removeAll();

    QString m_folder;
    std::string m_owner; // empty when the server runs as this process's user
    bool m_running = false;
    int m_databases = 0;
    int m_port = 5432; // also the name of the Unix socket
    pid_t m_watchdog = -1;
    int m_watchdogPipe = -1;
};

} // namespace korivano::test
