#pragma once

#include <QObject>
#include <QString>

namespace korivano {

class DialogService;

namespace installationMessages {
inline const QString ownerTooShort =
    QStringLiteral("Le mot de passe initial du propriétaire doit contenir au moins 8 caractères.");
inline const QString ownerMismatch =
    QStringLiteral("Les deux saisies du mot de passe initial du propriétaire ne correspondent pas.");
inline const QString cashierTooShort =
    QStringLiteral("Le mot de passe initial du caissier doit contenir au moins 8 caractères.");
inline const QString cashierMismatch =
    QStringLiteral("Les deux saisies du mot de passe initial du caissier ne correspondent pas.");
inline const QString writeFailed =
    QStringLiteral("Les mots de passe initiaux n’ont pas pu être enregistrés. Vérifiez que votre "
                   "dossier personnel est accessible, puis réessayez.");
} // namespace installationMessages

// The installation card, shown instead of the login card when the initial
// passwords of the two accounts were never supplied (a program started from the
// desktop menu has no terminal for korivano-setup). It writes the same file, in
// the same safe form, as korivano-setup.
class InstallationCard : public QObject {
    Q_OBJECT
public:
    InstallationCard(QString path, DialogService& dialogs, QObject* parent = nullptr);

    QString ownerPassword;
    QString ownerConfirmation;
    QString cashierPassword;
    QString cashierConfirmation;

    // The first fault in form order, or an empty text when the form can be saved.
    QString validate() const;
    // Validates, then writes the salted hashes. A refusal or a failed write shows
    // its message and keeps the form; success emits installed().
    bool submit();

Q_SIGNALS:
    void installed();

private:
    QString m_path;
    DialogService& m_dialogs;
};

} // namespace korivano
