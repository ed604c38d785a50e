/*
 * Reads and writes the installation's initial-password file, a JSON object holding a salt and a
 * hash for the owner and the cashier roles. fromPasswords turns two clear passwords into that form
 * through Accounts, and write stores it together with a format field. read gives it back only when
 * both roles carry well-formed hex fields; otherwise it fills *error with a French reason that
 * names the path. forRole then picks one role's secret by its role name, and gives nothing for any
 * other role.
 */
#include "core/InitialPasswords.h"

#include "core/Accounts.h"
#include "host/AppPaths.h"
#include "store/Json.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

namespace korivano {

namespace {

// True only for exactly length characters, all of them lowercase hex digits, so upper-case letters
// or a wrong length fail.
bool isHex(const QString& text, int length) {
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]*$"));
    return text.size() == length && hex.match(text).hasMatch();
}

// A role's secret only when its entry is an object whose salt has 48 and whose hash has 64
// lowercase hex characters; a missing role or any malformed field gives nothing, which read
// reports as an incomplete file.
std::optional<InitialSecret> readSecret(const Json& root, const char* role) {
    if (!root.contains(role) || !root[role].is_object())
        return std::nullopt;
    InitialSecret s{textField(root[role], "salt"), textField(root[role], "hash")};
    if (!isHex(s.salt, 48) || !isHex(s.hash, 64))
        return std::nullopt;
    return s;
}

} // namespace

InitialPasswords InitialPasswords::fromPasswords(const QString& ownerPassword,
                                                 const QString& cashierPassword) {
    InitialPasswords p;
    // Each role gets its own salt, so two equal passwords still store different hashes.
    p.owner.salt = Accounts::newSalt();
    p.owner.hash = Accounts::hashSecret(ownerPassword, p.owner.salt);
    p.cashier.salt = Accounts::newSalt();
    p.cashier.hash = Accounts::hashSecret(cashierPassword, p.cashier.salt);
    return p;
}

std::optional<InitialSecret> InitialPasswords::forRole(const QString& role) const {
    if (role == roles::owner)
        return owner;
    if (role == roles::cashier)
        return cashier;
    return std::nullopt;
}

namespace initialPasswords {

QString defaultPath() {
    return QDir(appPaths::configFolder()).filePath(QStringLiteral("initial-accounts.json"));
}

std::optional<InitialPasswords> read(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("fichier d’installation absent ou illisible : ") + path;
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    // Parsed without exceptions, so malformed JSON gives a non-object value and meets the same
    // refusal as any other non-object text.
    const Json root = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (!root.is_object()) {
        if (error)
            *error = QStringLiteral("fichier d’installation illisible (JSON invalide) : ") + path;
        return std::nullopt;
    }
    auto owner = readSecret(root, "owner");
    auto cashier = readSecret(root, "cashier");
    if (!owner || !cashier) {
        if (error)
            *error = QStringLiteral("fichier d’installation incomplet (sel ou empreinte manquant) : ") + path;
        return std::nullopt;
    }
    return InitialPasswords{*owner, *cashier};
}

bool write(const QString& path, const InitialPasswords& passwords, QString* error) {
    Json root = Json::object();
    root["format"] = 1;
    root["owner"] = {{"salt", passwords.owner.salt.toStdString()},
                     {"hash", passwords.owner.hash.toStdString()}};
    root["cashier"] = {{"salt", passwords.cashier.salt.toStdString()},
                       {"hash", passwords.cashier.hash.toStdString()}};
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const std::string text = root.dump(2) + "\n";
    file.write(text.data(), static_cast<qint64>(text.size()));
    // QSaveFile writes beside the target and commit() replaces it only on success, so a failed
    // write leaves any earlier file as it was.
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace initialPasswords
} // namespace korivano
