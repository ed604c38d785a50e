#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korivano {

// Where this counter finds a database shared with other counters (PostgreSQL),
// and whether it uses it rather than its own file. Kept in this machine's local
// configuration, never in the database: it says how to reach the data, so it
// cannot live inside them. No password: the client library reads it from the
// user's password file (~/.pgpass, or the file PGPASSFILE names).
struct SharedDatabase {
    bool used = false; // false: the local database of this counter
    QString host;      // a name, an address, or the folder of a Unix socket
    int port = 5432;
    QString database = QStringLiteral("korivano");
    QString user;
    QString sslmode = QStringLiteral("prefer");

    bool operator==(const SharedDatabase&) const = default;
};

namespace sharedDatabase {

// The client library's own modes, from no encryption to a verified server.
inline const QStringList sslModes = {QStringLiteral("disable"),   QStringLiteral("allow"),
                                     QStringLiteral("prefer"),    QStringLiteral("require"),
                                     QStringLiteral("verify-ca"), QStringLiteral("verify-full")};

// The fields as the owner types them, by name.
inline constexpr char kHost[] = "host";
inline constexpr char kPort[] = "port";
inline constexpr char kDatabase[] = "database";
inline constexpr char kUser[] = "user";
inline constexpr char kSslMode[] = "sslmode";

struct Problem {
    QString field; // one of the names above
    QString message;
};

// The first field that cannot describe a connection, with its French message.
std::optional<Problem> validate(const SharedDatabase& db);

// The stored description. A missing, damaged or partial member gives the local
// database: a counter must start on its own data rather than on a guess.
SharedDatabase load();
// Writes the description (the other members of the file are kept); false after
// logging the cause when the file cannot be written.
bool save(const SharedDatabase& db);

// The client library's keywords and values (host, port, dbname, user, sslmode),
// in that order, empty values left out.
std::vector<std::pair<std::string, std::string>> connectionParameters(const SharedDatabase& db);
// "user@host:port/database", for messages and the log.
QString describe(const SharedDatabase& db);
// The password file the client library reads for this user.
QString passwordFile();

} // namespace sharedDatabase

} // namespace korivano
