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
//
// There is no choice of encryption to get wrong: a server reached through the
// network must prove itself with the certificate copied from it (TLS checked
// against that certificate and the server's name, then SCRAM bound to that very
// TLS channel) before it hears anything of the password. Only this machine's
// own server (a Unix socket folder, localhost, 127.0.0.1, ::1) may be reached
// without it.
struct SharedDatabase {
    bool used = false; // false: the local database of this counter
    QString host;      // a name, an address, or the folder of a Unix socket
    int port = 5432;
    QString database = QStringLiteral("korivano");
    QString user;
    QString certificate; // the server's certificate (PEM file) copied onto this machine

    bool operator==(const SharedDatabase&) const = default;
};

namespace sharedDatabase {

// The fields as the owner types them, by name.
inline constexpr char kHost[] = "host";
inline constexpr char kPort[] = "port";
inline constexpr char kDatabase[] = "database";
inline constexpr char kUser[] = "user";
inline constexpr char kCertificate[] = "certificate";
// What earlier versions stored instead of the certificate (see load()).
inline constexpr char kSslMode[] = "sslmode";

// The server is this machine's own: a Unix socket folder or the loopback address.
bool isThisMachine(const QString& host);
// True when the connection is TLS verified against the certificate, with SCRAM
// channel binding: always through the network, and on this machine when a
// certificate is given.
bool verified(const SharedDatabase& db);
// The client library's settings that follow: sslmode, sslrootcert (empty when
// none) and channel_binding.
QString sslModeOf(const SharedDatabase& db);
QString channelBindingOf(const SharedDatabase& db);

struct Problem {
    QString field; // one of the names above
    QString message;
};

// The first field that cannot describe a connection, with its French message.
std::optional<Problem> validate(const SharedDatabase& db);

// The stored description. A missing, damaged or partial member gives the local
// database: a counter must start on its own data rather than on a guess. When
// the member asked for the shared database but cannot describe it, damaged
// receives the first wrong field, so that the user is told.
//
// A member written by an earlier version carries "sslmode" and no certificate.
// Its sslmode is not kept: whatever it was, a server through the network is now
// verified. When it was verify-ca or verify-full, the certificate the client
// library read by default (~/.postgresql/root.crt) becomes the certificate, if
// that file is there; otherwise the certificate is missing and the counter is
// told so at its next start.
SharedDatabase load(std::optional<Problem>* damaged = nullptr);
// What a counter says at its start when its description is damaged: the
// shared database was asked for, this machine's own opens instead if the user
// agrees, and where to put it right.
QString damagedText(const Problem& problem);
// Writes the description (the other members of the file are kept); false after
// logging the cause when the file cannot be written.
bool save(const SharedDatabase& db);

// The client library's keywords and values (host, port, dbname, user, sslmode,
// sslrootcert, channel_binding), in that order, empty values left out.
std::vector<std::pair<std::string, std::string>> connectionParameters(const SharedDatabase& db);
// "user@host:port/database", for messages and the log.
QString describe(const SharedDatabase& db);
// The password file the client library reads for this user.
QString passwordFile();
// The certificate the client library reads when none is named (~/.postgresql/root.crt).
QString defaultCertificate();
// What the password file does wrong for this description, in French: a file
// others can read (the client library then ignores it), or no line for this
// server, port, database and user (a "127.0.0.1" line does not serve "localhost").
// Empty when a line matches, or when there is no file at all.
QString passwordFileProblem(const SharedDatabase& db);

} // namespace sharedDatabase

} // namespace korivano
