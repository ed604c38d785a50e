/*
 * Backs the installation form. validate checks the two passwords and their confirmations. submit
 * turns valid passwords into salted hashes through InitialPasswords, writes them to the path given
 * at construction, logs the outcome and emits installed(). Every refusal reaches the user through
 * the dialog service.
 */
#include "core/InstallationCard.h"

#include "core/DialogService.h"
#include "core/InitialPasswords.h"
#include "host/DiagnosticLog.h"

namespace korivano {

namespace {

// Counted in characters as the user sees them, as the profile's password is.
bool longEnough(const QString& password) {
    // toUcs4 counts a character outside the BMP once, so an emoji that takes two UTF-16 units
    // still counts as one of the eight.
    return password.toUcs4().size() >= 8;
}

} // namespace

InstallationCard::InstallationCard(QString path, DialogService& dialogs, QObject* parent)
    : QObject(parent)
    , m_path(std::move(path))
    , m_dialogs(dialogs) {}

QString InstallationCard::validate() const {
    if (!longEnough(ownerPassword))
        return installationMessages::ownerTooShort;
    if (ownerPassword != ownerConfirmation)
        return installationMessages::ownerMismatch;
    if (!longEnough(cashierPassword))
        return installationMessages::cashierTooShort;
    if (cashierPassword != cashierConfirmation)
        return installationMessages::cashierMismatch;
    return {};
}

bool InstallationCard::submit() {
    if (const QString error = validate(); !error.isEmpty()) {
        m_dialogs.showMessage(error);
        return false;
    }
    QString why;
    if (!initialPasswords::write(m_path, InitialPasswords::fromPasswords(ownerPassword, cashierPassword),
                                 &why)) {
        diagnosticLog::write(
            QStringLiteral("Mots de passe initiaux non enregistrés dans %1 : %2").arg(m_path, why));
        m_dialogs.showMessage(installationMessages::writeFailed);
        return false;
    }
    diagnosticLog::write(QStringLiteral("Mots de passe initiaux enregistrés dans %1.").arg(m_path));
    // The clear passwords are dropped only after a successful write; on failure they stay, so the
    // user can retry without typing them again.
    ownerPassword.clear();
    ownerConfirmation.clear();
    cashierPassword.clear();
    cashierConfirmation.clear();
    Q_EMIT installed();
    return true;
}

} // namespace korivano
