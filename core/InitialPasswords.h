#pragma once

#include <QString>

#include <optional>

namespace korivano {

// The installation's initial passwords in their safe form: for each role a salt
// and the matching hashSecret value. The program holds no password of its own;
// korivano-setup writes this file in the user's configuration folder.
struct InitialSecret {
    QString salt;
    QString hash;
};

struct InitialPasswords {
    InitialSecret owner;
    InitialSecret cashier;

    // Builds the safe form from clear passwords, each with a new salt.
    static InitialPasswords fromPasswords(const QString& ownerPassword, const QString& cashierPassword);
    std::optional<InitialSecret> forRole(const QString& role) const;
};

namespace initialPasswords {

// "initial-accounts.json" in the user's configuration folder.
QString defaultPath();
// Nothing when the file is missing or unreadable; *error then says why (for the log).
std::optional<InitialPasswords> read(const QString& path, QString* error = nullptr);
// Writes the file readable by its owner only; false with *error on failure.
bool write(const QString& path, const InitialPasswords& passwords, QString* error = nullptr);

} // namespace initialPasswords
} // namespace korivano
