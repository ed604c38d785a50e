/*
 * Turns the owner's description of a shared PostgreSQL database into checks, stored configuration,
 * client-library parameters and French messages. load reads the member from the local
 * configuration, keeps each default whose stored value is missing or of the wrong type, turns an
 * older sslmode entry into a certificate path, then runs validate and falls back to the local
 * database when it fails. save writes every field plus a derived sslmode. sslModeOf and
 * channelBindingOf both rest on verified, which rests on isThisMachine, so the TLS settings follow
 * from the host and the certificate alone. passwordFileProblem matches the password file's lines
 * to explain why a connection would find no password.
 */
#include "host/SharedDatabase.h"

#include "host/DiagnosticLog.h"
#include "host/Printing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>

namespace korivano::sharedDatabase {

namespace {

// The key of this description inside the local configuration, and the key of its on/off flag
// within that member.
const QString kMember = QStringLiteral("sharedDatabase");
const QString kUsed = QStringLiteral("used");

// The server cuts longer names short without a word, and would then answer
// for another database or role than the one typed.
constexpr qsizetype kMaxNameBytes = 63;

// A missing key, or a value of another JSON type (a number, null), yields fallback, so a damaged
// field keeps the struct's default.
QString textOf(const QJsonObject& o, const char* name, const QString& fallback) {
    const QJsonValue v = o.value(QLatin1String(name));
    return v.isString() ? v.toString() : fallback;
}

// The folder libpq of Debian takes for "localhost" in the password file.
const QString kDefaultSocketFolder = QStringLiteral("/var/run/postgresql");

// One field of a password file line, its escapes (\: and \\) undone; the rest
// of the line after the field's colon.
QString takeField(QStringView& line) {
    QString field;
    qsizetype i = 0;
    for (; i < line.size(); ++i) {
        const QChar c = line[i];
        // A backslash takes the next character literally, so \: stays in the field instead of
        // ending it; a backslash that ends the line has no next character and falls through to be
        // kept as itself.
        if (c == u'\\' && i + 1 < line.size()) {
            field += line[++i];
            continue;
        }
        if (c == u':')
            break;
        field += c;
    }
    // When no colon was found, the whole rest was the field and line becomes empty, so later calls
    // yield empty fields: "h:5432" gives "h", then "5432", then "".
    line = i < line.size() ? line.mid(i + 1) : QStringView();
    return field;
}

} // namespace

bool isThisMachine(const QString& host) {
    // The whole 127.0.0.0/8 is loopback too, but only these are what an owner
    // types for this machine; anything else is held to the network's rules.
    return host.startsWith(u'/') || host == QLatin1String("localhost") ||
           host == QLatin1String("127.0.0.1") || host == QLatin1String("::1");
}

// Only a socket or loopback host without a certificate escapes verification; a network host counts
// as verified even with an empty certificate, and validate refuses that case.
bool verified(const SharedDatabase& db) {
    return !isThisMachine(db.host) || !db.certificate.isEmpty();
}

// Examples: host "db.shop" gives verify-full; "/var/run/postgresql" without certificate gives
// disable; "localhost" without certificate gives prefer; "localhost" with a certificate gives
// verify-full.
QString sslModeOf(const SharedDatabase& db) {
    if (verified(db))
        return QStringLiteral("verify-full");
    // A Unix socket carries no TLS; the loopback takes it when the server offers it.
    return db.host.startsWith(u'/') ? QStringLiteral("disable") : QStringLiteral("prefer");
}

// Channel binding is required exactly when the mode is verify-full, so SCRAM is bound to the
// verified channel; otherwise prefer lets a socket or plain loopback connection proceed.
QString channelBindingOf(const SharedDatabase& db) {
    return verified(db) ? QStringLiteral("require") : QStringLiteral("prefer");
}

std::optional<Problem> validate(const SharedDatabase& db) {
    // Each text field with its key, its message when empty, and whether the server's name-length
    // limit applies; value refers into db, so the table must not outlive it.
    const struct {
        const char* field;
        const QString& value;
        QString missing;
        bool name;
    } texts[] = {
        {kHost, db.host, QStringLiteral("Indiquez le serveur de la base partagée."), false},
        {kDatabase, db.database, QStringLiteral("Indiquez le nom de la base de données."), true},
        {kUser, db.user, QStringLiteral("Indiquez l’utilisateur PostgreSQL."), true},
    };
    // Per field the checks run in a fixed order, and the first failing one is reported: a NUL
    // character, then empty or blank, then (database and user only) more than 63 UTF-8 bytes, then
    // surrounding spaces. A host of " " is reported as missing, not as padded.
    for (const auto& t : texts) {
        const QString field = QLatin1String(t.field);
        if (t.value.contains(QChar(0)))
            return Problem{field, QStringLiteral("Ce champ contient un caractère non autorisé.")};
        if (t.value.trimmed().isEmpty())
            return Problem{field, t.missing};
        // Bytes, not characters, are counted: a name of 32 accented letters such as é encodes to
        // 64 bytes and is refused.
        if (t.name && t.value.toUtf8().size() > kMaxNameBytes)
            return Problem{field,
                           QStringLiteral("Ce nom est trop long pour PostgreSQL (63 octets au plus).")};
        if (t.value != t.value.trimmed())
            return Problem{field, QStringLiteral("Ce champ ne doit pas commencer ni finir par une espace.")};
    }
    // The client library would take a list of servers, and try the next one
    // when the first does not answer: one server, the one typed.
    if (db.host.contains(u','))
        return Problem{QLatin1String(kHost), QStringLiteral("Indiquez un seul serveur, sans virgule.")};
    // Port 0, which load sets for an unreadable stored port, is refused here.
    if (db.port < 1 || db.port > 65535)
        return Problem{QLatin1String(kPort), QStringLiteral("Le port doit être un nombre de 1 à 65535.")};
    if (db.certificate.contains(QChar(0)))
        return Problem{QLatin1String(kCertificate),
                       QStringLiteral("Ce champ contient un caractère non autorisé.")};
    // A certificate is required only off this machine; a socket or loopback host may have none.
    if (db.certificate.isEmpty() && !isThisMachine(db.host))
        return Problem{
            QLatin1String(kCertificate),
            QStringLiteral("Indiquez le certificat du serveur, copié depuis le serveur : il prouve "
                           "que c’est bien le serveur de la boutique qui répond, avant que le mot "
                           "de passe ne lui soit envoyé.")};
    // Only an absolute path is accepted; whether the file exists is not checked here.
    if (!db.certificate.isEmpty() && !QDir::isAbsolutePath(db.certificate))
        return Problem{QLatin1String(kCertificate),
                       QStringLiteral("Indiquez le chemin complet du certificat du serveur.")};
    return std::nullopt;
}

// damaged is cleared first, so a caller reusing it never sees a stale problem; each field starts
// from the struct's default and is replaced only by a stored value of the right type.
SharedDatabase load(std::optional<Problem>* damaged) {
    if (damaged)
        damaged->reset();
    const QJsonObject o = localConfig::member(kMember);
    SharedDatabase db;
    db.used = o.value(kUsed).toBool(false);
    db.host = textOf(o, kHost, db.host);
    db.database = textOf(o, kDatabase, db.database);
    db.user = textOf(o, kUser, db.user);
    // A stored certificate key, even an empty one, wins over any older sslmode; only a member
    // lacking the key goes through the migration below.
    if (o.contains(QLatin1String(kCertificate))) {
        db.certificate = textOf(o, kCertificate, QString());
    } else {
        const QString older = textOf(o, kSslMode, QString());
        if ((older == QLatin1String("verify-ca") || older == QLatin1String("verify-full")) &&
            QFileInfo::exists(defaultCertificate()))
            db.certificate = defaultCertificate();
    }
    const QJsonValue port = o.value(QLatin1String(kPort));
    const double number = port.toDouble(-1);
    // The port must be a JSON number, in range and whole: 5432 is kept, 5432.5, "5432" or null
    // become 0, and an absent key keeps the default 5432.
    if (port.isDouble() && number >= 1 && number <= 65535 && number == static_cast<int>(number))
        db.port = static_cast<int>(number);
    else if (!port.isUndefined())
        db.port = 0; // shown as it is wrong, so that the owner sees it and corrects it
    // Validation runs only when the shared database is asked for, so a half-filled description
    // that is not used loads without complaint.
    if (db.used) {
        if (const auto problem = validate(db)) {
            diagnosticLog::write(QStringLiteral("Shared database description unusable (%1: %2): the local "
                                                "database is used")
                                     .arg(problem->field, problem->message));
            // Dropping back to the local database here is what keeps a counter from starting on a
            // description it cannot use.
            db.used = false;
            if (damaged)
                *damaged = problem;
        }
    }
    return db;
}

QString damagedText(const Problem& problem) {
    // Maps a field key to its French label; an unknown key is shown as the key itself.
    static const QMap<QString, QString> names = {
        {QLatin1String(kHost), QStringLiteral("Serveur")},
        {QLatin1String(kPort), QStringLiteral("Port")},
        {QLatin1String(kDatabase), QStringLiteral("Base de données")},
        {QLatin1String(kUser), QStringLiteral("Utilisateur PostgreSQL")},
        {QLatin1String(kCertificate), QStringLiteral("Certificat du serveur")}};
    return QStringLiteral(
               "Ce poste doit travailler sur la base partagée, mais ses réglages enregistrés sur cet "
               "ordinateur sont incomplets ou endommagés (%1 : %2)\n\nLa base partagée n’a pas été "
               "ouverte. Le propriétaire peut corriger ces réglages dans « Paramètres », bloc « Base "
               "de données partagée ».")
        .arg(names.value(problem.field, problem.field), problem.message);
}

bool save(const SharedDatabase& db) {
    // Every field is written, used or not, so the owner's entries survive a switch back to the
    // local database.
    QJsonObject o;
    o.insert(kUsed, db.used);
    o.insert(QLatin1String(kHost), db.host);
    o.insert(QLatin1String(kPort), db.port);
    o.insert(QLatin1String(kDatabase), db.database);
    o.insert(QLatin1String(kUser), db.user);
    o.insert(QLatin1String(kCertificate), db.certificate);
    // For an earlier version that reads this file: the mode it should use, never a weaker one.
    o.insert(QLatin1String(kSslMode), sslModeOf(db));
    return localConfig::saveMember(kMember, o);
}

std::vector<std::pair<std::string, std::string>> connectionParameters(const SharedDatabase& db) {
    std::vector<std::pair<std::string, std::string>> out;
    // Empty values are left out rather than sent empty: a port of 0 and an empty certificate drop
    // their keywords from the list.
    const auto add = [&out](const char* keyword, const QString& value) {
        if (!value.isEmpty())
            out.emplace_back(keyword, value.toStdString());
    };
    add("host", db.host);
    add("port", db.port > 0 ? QString::number(db.port) : QString());
    add("dbname", db.database);
    add("user", db.user);
    add("sslmode", sslModeOf(db));
    add("sslrootcert", db.certificate);
    add("channel_binding", channelBindingOf(db));
    return out;
}

QString describe(const SharedDatabase& db) {
    return QStringLiteral("%1@%2:%3/%4").arg(db.user, db.host).arg(db.port).arg(db.database);
}

QString passwordFile() {
    // PGPASSFILE names the file when it is set and not empty; otherwise ~/.pgpass in the home
    // directory.
    const QString named = qEnvironmentVariable("PGPASSFILE");
    return named.isEmpty() ? QDir::home().filePath(QStringLiteral(".pgpass")) : named;
}

QString defaultCertificate() {
    return QDir::home().filePath(QStringLiteral(".postgresql/root.crt"));
}

QString passwordFileProblem(const SharedDatabase& db) {
    // Checks in order: no file is no problem, then any group or other permission bit, then
    // readability, then the lines. A line matches when each of its first four fields is "*" or
    // equals the wanted host, port, database and user; the first match ends the search with no
    // problem.
    const QString path = passwordFile();
    QFile file(path);
    if (!file.exists())
        return {};
    // The client library ignores a file that others may read, with a warning on stderr only.
    if (file.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                              QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther))
        return QStringLiteral("Le fichier %1 est lisible par d’autres utilisateurs : PostgreSQL l’ignore. "
                              "Rendez-le lisible par vous seul (chmod 600 %1).")
            .arg(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Le fichier %1 ne peut pas être lu.").arg(path);
    // The client library compares the host as typed, except its own socket folder, which is "localhost".
    const QString host = db.host == kDefaultSocketFolder ? QStringLiteral("localhost") : db.host;
    const QString wanted[] = {host, QString::number(db.port), db.database, db.user};
    QStringList hostsForUser;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        // Each line is trimmed; blank and "#" lines are skipped. Only four fields are taken, so
        // the password after them is never read.
        const QString text = QString::fromUtf8(raw).trimmed();
        if (text.isEmpty() || text.startsWith(u'#'))
            continue;
        QStringView rest(text);
        QString fields[4];
        for (QString& f : fields)
            f = takeField(rest);
        bool match = true;
        for (int i = 0; i < 4; ++i)
            match = match && (fields[i] == QLatin1String("*") || fields[i] == wanted[i]);
        if (match)
            return {};
        if (fields[3] == db.user || fields[3] == QLatin1String("*"))
            hostsForUser << fields[0];
    }
    if (!hostsForUser.isEmpty())
        return QStringLiteral("Le fichier %1 n’a pas de ligne pour le serveur « %2 », le port %3, la base "
                              "« %4 » et l’utilisateur « %5 » (il nomme le serveur « %6 ») : le serveur doit "
                              "y être écrit exactement comme dans « Serveur ».")
            .arg(path, host, QString::number(db.port), db.database, db.user, hostsForUser.first());
    return QStringLiteral("Le fichier %1 n’a pas de ligne pour le serveur « %2 », le port %3, la base « %4 » "
                          "et l’utilisateur « %5 ».")
        .arg(path, host, QString::number(db.port), db.database, db.user);
}

} // namespace korivano::sharedDatabase
