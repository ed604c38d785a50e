#include "host/SharedDatabase.h"

#include "host/DiagnosticLog.h"
#include "host/Printing.h"

#include <QDir>
#include <QJsonObject>
#include <QJsonValue>

namespace korivano::sharedDatabase {

namespace {

const QString kMember = QStringLiteral("sharedDatabase");
const QString kUsed = QStringLiteral("used");

// The server cuts longer names short without a word, and would then answer
// for another database or role than the one typed.
constexpr qsizetype kMaxNameBytes = 63;

QString textOf(const QJsonObject& o, const char* name, const QString& fallback) {
    const QJsonValue v = o.value(QLatin1String(name));
    return v.isString() ? v.toString() : fallback;
}

} // namespace

std::optional<Problem> validate(const SharedDatabase& db) {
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
    for (const auto& t : texts) {
        const QString field = QLatin1String(t.field);
        if (t.value.contains(QChar(0)))
            return Problem{field, QStringLiteral("Ce champ contient un caractère non autorisé.")};
        if (t.value.trimmed().isEmpty())
            return Problem{field, t.missing};
        if (t.name && t.value.toUtf8().size() > kMaxNameBytes)
            return Problem{field,
                           QStringLiteral("Ce nom est trop long pour PostgreSQL (63 octets au plus).")};
        if (t.value != t.value.trimmed())
            return Problem{field, QStringLiteral("Ce champ ne doit pas commencer ni finir par une espace.")};
    }
    if (db.port < 1 || db.port > 65535)
        return Problem{QLatin1String(kPort), QStringLiteral("Le port doit être un nombre de 1 à 65535.")};
    if (!sslModes.contains(db.sslmode))
        return Problem{QLatin1String(kSslMode),
                       QStringLiteral("Choisissez un mode de chiffrement de la liste.")};
    return std::nullopt;
}

SharedDatabase load() {
    const QJsonObject o = localConfig::member(kMember);
    SharedDatabase db;
    db.used = o.value(kUsed).toBool(false);
    db.host = textOf(o, kHost, db.host);
    db.database = textOf(o, kDatabase, db.database);
    db.user = textOf(o, kUser, db.user);
    db.sslmode = textOf(o, kSslMode, db.sslmode);
    const QJsonValue port = o.value(QLatin1String(kPort));
    const double number = port.toDouble(-1);
    if (port.isDouble() && number >= 1 && number <= 65535 && number == static_cast<int>(number))
        db.port = static_cast<int>(number);
    else if (!port.isUndefined())
        db.port = 0; // shown as it is wrong, so that the owner sees it and corrects it
    if (db.used) {
        if (const auto problem = validate(db)) {
            diagnosticLog::write(QStringLiteral("Shared database description unusable (%1: %2): the local "
                                                "database is used")
                                     .arg(problem->field, problem->message));
            db.used = false;
        }
    }
    return db;
}

bool save(const SharedDatabase& db) {
    QJsonObject o;
    o.insert(kUsed, db.used);
    o.insert(QLatin1String(kHost), db.host);
    o.insert(QLatin1String(kPort), db.port);
    o.insert(QLatin1String(kDatabase), db.database);
    o.insert(QLatin1String(kUser), db.user);
    o.insert(QLatin1String(kSslMode), db.sslmode);
    return localConfig::saveMember(kMember, o);
}

std::vector<std::pair<std::string, std::string>> connectionParameters(const SharedDatabase& db) {
    std::vector<std::pair<std::string, std::string>> out;
    const auto add = [&out](const char* keyword, const QString& value) {
        if (!value.isEmpty())
            out.emplace_back(keyword, value.toStdString());
    };
    add("host", db.host);
    add("port", db.port > 0 ? QString::number(db.port) : QString());
    add("dbname", db.database);
    add("user", db.user);
    add("sslmode", db.sslmode);
    return out;
}

QString describe(const SharedDatabase& db) {
    return QStringLiteral("%1@%2:%3/%4").arg(db.user, db.host).arg(db.port).arg(db.database);
}

QString passwordFile() {
    const QString named = qEnvironmentVariable("PGPASSFILE");
    return named.isEmpty() ? QDir::home().filePath(QStringLiteral(".pgpass")) : named;
}

} // namespace korivano::sharedDatabase
