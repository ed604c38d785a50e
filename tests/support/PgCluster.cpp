/*
 * Runs a throwaway PostgreSQL 15 cluster in a fresh temporary folder, built once per process
 * through shared(). When the process is root, the server's programs run as a dedicated system
 * user. A watchdog shell process holds the read end of a pipe. When that pipe closes, through
 * removeAll or the process ending, the watchdog stops the server immediately and deletes the
 * folder. Tests get databases through createDatabase or freshDatabase and reach them over the Unix
 * socket in that folder. listenOnTcp can also open TCP, with optional TLS.
 */
#include "support/PgCluster.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to spawned children so that they inherit this process's environment, including PATH.
extern char** environ;

namespace korivano::test {

namespace {

const std::string binFolder = "/usr/lib/postgresql/15/bin/";
const char* const serverUser = "korivano-pgtest";

// The pointers point into the strings of args, so args must outlive the returned vector; the
// trailing null ends the list as exec requires.
std::vector<char*> argvOf(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

// Runs a program to its end in folder, its output into outputPath; returns its exit status (-1 when it did
// not start). The folder is one the server's user may enter.
int run(std::vector<std::string> args, const std::string& outputPath, const std::string& folder = "/") {
    // The child reads from /dev/null, and its stdout and stderr both go to outputPath, which is
    // truncated first.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv = argvOf(args);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    // Retries waitpid when a signal interrupts it.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal also yields -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// PostgreSQL will not run as root: its programs run as a system user of their own.
std::string ensureServerUser() {
    // Test processes started together race here: whichever creates the user, it then
    // exists; the others may find the user database locked for a moment.
    for (int attempt = 0; attempt < 50 && !getpwnam(serverUser); ++attempt) {
        // A failed useradd waits 100 ms and tries again, up to 50 times or about 5 seconds; the
        // loop stops once getpwnam finds the user.
        if (run({"useradd", "--system", "--no-create-home", "--home-dir", "/nonexistent", "--shell",
                 "/usr/sbin/nologin", serverUser},
                "/dev/null") != 0)
            usleep(100'000);
    }
    if (!getpwnam(serverUser))
        throw std::runtime_error(std::string("cannot create the system user ") + serverUser +
                                 " that runs the test PostgreSQL server (useradd failed)");
    return serverUser;
}

} // namespace

// A function-local static is built on the first call and destroyed at process exit, where its
// destructor runs removeAll.
PgCluster& PgCluster::shared() {
    static PgCluster cluster;
    return cluster;
}

PgCluster::PgCluster() {
    if (!QFileInfo(QString::fromStdString(binFolder + "initdb")).isExecutable())
        throw std::runtime_error("PostgreSQL 15 is not installed (" + binFolder +
                                 "initdb is missing): run scripts/install-deps.sh");
    // mkdtemp replaces the XXXXXX in place, so pattern then holds the real folder path.
    QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/korivano-pg-XXXXXX"));
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a folder for the test PostgreSQL cluster: " +
                                 std::string(std::strerror(errno)));
    m_folder = QFile::decodeName(pattern);
    try {
        // When not root, m_owner stays empty and every program runs as the current user.
        if (geteuid() == 0) {
            m_owner = ensureServerUser();
            const passwd* user = getpwnam(m_owner.c_str());
            if (chown(pattern.constData(), user->pw_uid, user->pw_gid) != 0)
                throw std::runtime_error("cannot hand the cluster folder to " + m_owner);
        }
        // The watchdog starts before initdb, so the catch below can rely on it to delete whatever
        // was created.
        startWatchdog();
        const std::string data = (m_folder + QStringLiteral("/data")).toStdString();
        // Trust authentication means no password on the socket; postgres is the superuser name
        // that target() connects as.
        runAsOwner("initdb", {"-D", data, "-U", "postgres", "-A", "trust", "-E", "UTF8", "--locale=C",
                              "--no-sync", "--no-instructions"});
        QFile conf(m_folder + QStringLiteral("/data/postgresql.conf"));
        if (!conf.open(QIODevice::Append))
            throw std::runtime_error("cannot write " + conf.fileName().toStdString());
        // An empty listen_addresses leaves only the Unix socket in the folder. Port 5432 then
        // names that socket file, not a TCP port. Durability is off because the data is thrown
        // away.
        conf.write(QStringLiteral("listen_addresses = ''\n"
                                  "unix_socket_directories = '%1'\n"
                                  "port = 5432\n"
                                  "fsync = off\n"
                                  "synchronous_commit = off\n"
                                  "full_page_writes = off\n"
                                  "shared_buffers = 32MB\n")
                       .arg(m_folder)
                       .toUtf8());
        conf.close();
        start();
    } catch (...) {
        removeAll();
        throw;
    }
}

PgCluster::~PgCluster() {
    removeAll();
}

void PgCluster::removeAll() {
    // The watchdog stops the server and removes the folder as soon as its pipe closes.
    if (m_watchdogPipe >= 0) {
        close(m_watchdogPipe);
        m_watchdogPipe = -1;
    }
    if (m_watchdog > 0) {
        int status = 0;
        // Waiting here means the server is stopped and the folder is gone by the time removeAll
        // returns; resetting both fields makes a second call do nothing.
        while (waitpid(m_watchdog, &status, 0) < 0 && errno == EINTR) {
        }
        m_watchdog = -1;
    }
}

void PgCluster::startWatchdog() {
    int fds[2];
    // O_CLOEXEC keeps children spawned later from inheriting the write end, which would otherwise
    // keep the pipe open after this process closes it.
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot create the cluster watchdog's pipe");
    // $1 is the folder, and the words after it are the stop command. INT, TERM and HUP are ignored
    // so that an interrupted test run still gets its cleanup.
    std::vector<std::string> args = {"/bin/sh", "-c",
                                     "trap '' INT TERM HUP; dir=$1; shift; read -r _; "
                                     "\"$@\" >/dev/null 2>&1; rm -rf \"$dir\"",
                                     "korivano-pg-watchdog", m_folder.toStdString()};
    if (!m_owner.empty())
        args.insert(args.end(), {"runuser", "-u", m_owner, "--"});
    args.insert(args.end(), {binFolder + "pg_ctl", "-D", (m_folder + QStringLiteral("/data")).toStdString(),
                             "-m", "immediate", "stop"});
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, "/");
    // dup2 gives the watchdog the read end as its stdin, without the close-on-exec flag.
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv = argvOf(args);
    const int spawned = posix_spawn(&m_watchdog, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    // With no watchdog to clean up, the folder is removed here.
    if (spawned != 0) {
        close(fds[1]);
        m_watchdog = -1;
        QDir(m_folder).removeRecursively();
        throw std::runtime_error("cannot start the cluster watchdog");
    }
    m_watchdogPipe = fds[1];
}

// On failure, the exception carries the program's output and the end of the server log.
void PgCluster::runAsOwner(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> command;
    if (!m_owner.empty())
        command = {"runuser", "-u", m_owner, "--"};
    command.push_back(binFolder + program);
    command.insert(command.end(), args.begin(), args.end());
    const QString output = m_folder + QStringLiteral("/command.log");
    if (run(command, output.toStdString()) != 0) {
        std::string message = program + " failed: " + readAll(output);
        const std::string log = readAll(m_folder + QStringLiteral("/server.log"));
        if (!log.empty())
            message += "\nserver log:\n" + log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
        throw std::runtime_error(message);
    }
}

void PgCluster::start() {
    // Both start and stop do nothing when the cluster is already in the requested state; -w waits
    // for the server, up to 60 seconds when starting.
    if (m_running)
        return;
    runAsOwner("pg_ctl",
               {"-D", (m_folder + QStringLiteral("/data")).toStdString(), "-l",
                (m_folder + QStringLiteral("/server.log")).toStdString(), "-w", "-t", "60", "start"});
    m_running = true;
}

void PgCluster::stop() {
    if (!m_running)
        return;
    runAsOwner("pg_ctl",
               {"-D", (m_folder + QStringLiteral("/data")).toStdString(), "-m", "immediate", "-w", "stop"});
    m_running = false;
}

int PgCluster::listenOnTcp(const QString& address, int port, const QString& hbaLines,
                           const QString& certificate, const QString& key) {
    // Port 0 asks the system for a free port: a probe socket is bound to it, read back and closed
    // just before the server takes it.
    if (port == 0) {
        // A port the system gives now is free for the moment the server takes to start.
        const int probe = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        inet_pton(AF_INET, address.toLatin1().constData(), &at.sin_addr);
        socklen_t length = sizeof at;
        if (probe < 0 || bind(probe, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
            getsockname(probe, reinterpret_cast<sockaddr*>(&at), &length) != 0) {
            if (probe >= 0)
                close(probe);
            throw std::runtime_error("no free port on " + address.toStdString());
        }
        // sin_port is in network byte order.
        port = ntohs(at.sin_port);
        close(probe);
    }
    const QString data = m_folder + QStringLiteral("/data");
    // The key and certificate get owner-only permissions, which PostgreSQL requires of its key
    // file, and are handed to the server's user.
    const auto give = [this](const QString& path, QFile::Permissions permissions) {
        QFile::setPermissions(path, permissions);
        if (!m_owner.empty()) {
            const passwd* user = getpwnam(m_owner.c_str());
            if (chown(QFile::encodeName(path).constData(), user->pw_uid, user->pw_gid) != 0)
                throw std::runtime_error("cannot hand " + path.toStdString() + " to " + m_owner);
        }
    };
    QString tls = QStringLiteral("ssl = off\n");
    if (!certificate.isEmpty()) {
        for (const auto& [from, to] : {std::pair{certificate, QStringLiteral("server.crt")},
                                       std::pair{key, QStringLiteral("server.key")}}) {
            // QFile::copy will not overwrite an existing file, so any earlier copy is removed
            // first.
            QFile::remove(data + u'/' + to);
            if (!QFile::copy(from, data + u'/' + to))
                throw std::runtime_error("cannot copy " + from.toStdString());
            give(data + u'/' + to, QFile::ReadOwner | QFile::WriteOwner);
        }
        tls = QStringLiteral("ssl = on\nssl_cert_file = 'server.crt'\nssl_key_file = 'server.key'\n");
    }
    QFile conf(data + QStringLiteral("/postgresql.conf"));
    if (!conf.open(QIODevice::Append))
        throw std::runtime_error("cannot write " + conf.fileName().toStdString());
    // Appended after the initial settings; the later value of a parameter wins, overriding the
    // socket-only listen_addresses and port 5432.
    conf.write(QStringLiteral("listen_addresses = '%1'\nport = %2\npassword_encryption = 'scram-sha-256'\n%3")
                   .arg(address)
                   .arg(port)
                   .arg(tls)
                   .toUtf8());
    conf.close();
    QFile hba(data + QStringLiteral("/pg_hba.conf"));
    if (!hba.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + hba.fileName().toStdString());
    const QByteArray rest = hba.readAll();
    hba.close();
    if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + hba.fileName().toStdString());
    // The test's lines go first because pg_hba.conf uses the first matching line, ahead of the
    // trust lines that initdb wrote.
    hba.write(hbaLines.toUtf8() + '\n' + rest);
    hba.close();
    // The socket file's name follows the port, so target() must use the new port too.
    m_port = port;
    restart();
    return port;
}

void PgCluster::exec(const std::string& sql) {
    // Uses one short-lived connection to the database that target() names by default.
    PgConnection(target()).exec(sql);
}

PgTarget PgCluster::target(const QString& database) const {
    PgTarget t;
    // A host that is a folder path makes libpq connect through the Unix socket in that folder.
    t.host = m_folder;
    t.port = m_port;
    t.database = database;
    t.user = QStringLiteral("postgres");
    t.sslmode = QStringLiteral("disable");
    t.channelBinding = QStringLiteral("disable"); // a Unix socket carries no TLS to bind to
    return t;
}

PgTarget PgCluster::createDatabase(const QString& name) {
    PgConnection admin(target());
    const std::string quoted = PgConnection::quoteIdentifier(name.toStdString());
    // WITH (FORCE) ends any sessions still open on an older database of the same name before
    // dropping it.
    admin.exec("DROP DATABASE IF EXISTS " + quoted + " WITH (FORCE)");
    // Copying the template's files is the quicker way for a small database (fsync is off).
    admin.exec("CREATE DATABASE " + quoted + " STRATEGY FILE_COPY");
    return target(name);
}

PgTarget PgCluster::freshDatabase() {
    // The counter increments before use, so the first name is test_1 and each call in the process
    // gets a new name.
    return createDatabase(QStringLiteral("test_%1").arg(++m_databases));
}

} // namespace korivano::test
