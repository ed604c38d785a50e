#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>

namespace korivano {

class Clock;
class Store;
struct InitialPasswords;
struct UserAccount;

namespace roles {
inline const QString owner = QStringLiteral("owner");
inline const QString cashier = QStringLiteral("cashier");
} // namespace roles

// "Propriétaire" for the owner, "Caissier" for the cashier, any other role as itself.
QString roleLabel(const QString& role);

// The logged-in user, held in memory only.
struct CurrentUser {
    qint64 id = 0;
    QString role;
    QString fullName;
    QString username;
    bool mustChangeProfile = true;

    bool isOwner() const { return role == roles::owner; }
};

// The only choices offered for recovery, the first one preselected.
const QStringList& recoveryQuestions();

namespace accountMessages {
inline const QString initFailed =
    QStringLiteral("Impossible d’initialiser les comptes utilisateurs. Redémarrez l’application.");
inline const QString badLogin = QStringLiteral("Nom d’utilisateur ou mot de passe incorrect.");
inline const QString noSession = QStringLiteral("Session utilisateur introuvable.");
inline const QString allRequired = QStringLiteral("Tous les champs sont obligatoires.");
inline const QString badUsername =
    QStringLiteral("Le nom d’utilisateur doit contenir 3 à 40 lettres, chiffres, "
                   "points, tirets ou caractères de soulignement.");
inline const QString shortPassword = QStringLiteral("Le mot de passe doit contenir au moins 8 caractères.");
inline const QString mismatch = QStringLiteral("Les deux mots de passe ne correspondent pas.");
inline const QString accountMissing = QStringLiteral("Compte utilisateur introuvable.");
inline const QString mustReplaceNames = QStringLiteral("À la première utilisation, le nom complet et le nom "
                                                       "d’utilisateur doivent tous les deux être remplacés.");
inline const QString usernameTaken = QStringLiteral("Ce nom d’utilisateur est déjà utilisé.");
inline const QString samePassword =
    QStringLiteral("Choisissez un nouveau mot de passe différent du mot de passe initial.");
inline const QString noSuchUsername = QStringLiteral("Aucun compte ne correspond à ce nom d’utilisateur.");
inline const QString defaultCredentials =
    QStringLiteral("Ce compte utilise encore ses identifiants par défaut. Connectez-vous avec ceux-ci pour "
                   "configurer la récupération.");
inline const QString shortNewPassword =
    QStringLiteral("Le nouveau mot de passe doit contenir au moins 8 caractères.");
inline const QString recoveryUnavailable =
    QStringLiteral("Compte introuvable ou récupération non configurée.");
inline const QString wrongAnswer = QStringLiteral("La réponse secrète est incorrecte.");
// A store that fails under an account action (disk full, file locked…).
inline const QString storeFailure =
    QStringLiteral("Les comptes utilisateurs n’ont pas pu être lus ou enregistrés. Réessayez.");
// A try during the pause that follows repeated failures; %1: the seconds left.
inline const QString loginPaused =
    QStringLiteral("Trop d’essais infructueux. Patientez %1 s avant de réessayer.");
} // namespace accountMessages

// The longest a user name can be (the first-use profile's rule): the login
// card's field takes no more.
inline constexpr int kUsernameMaxLength = 40;

// The two accounts, login, first-use profile and offline recovery. Every action
// returns an empty text on success or the one French text of its failure; a
// failure leaves the stored accounts unchanged.
class Accounts : public QObject {
    Q_OBJECT
public:
    // Where the installation's initial passwords come from; nothing (with a
    // reason for the log) when they were never supplied.
    using InitialPasswordSource = std::function<std::optional<InitialPasswords>(QString* error)>;

    Accounts(Store& store, const Clock& clock, InitialPasswordSource initialPasswords,
             QObject* parent = nullptr);
    ~Accounts() override;

    // Lower-case hex SHA-256 of the UTF-8 bytes of "{salt}:{secret}".
    static QString hashSecret(const QString& secret, const QString& salt);
    // 24 bytes of the system's secure generator as 48 lower-case hex digits.
    static QString newSalt();
    // Trimmed, lower case (French rules), every run of white space one blank.
    static QString normaliseAnswer(const QString& answer);

    // Creates the missing owner and cashier accounts. Once it has succeeded,
    // later calls succeed at once; a failure may be tried again (after the
    // installation card has supplied the initial passwords). False means the
    // start cannot go on.
    bool ensureDefaultAccounts();
    // True when the owner or the cashier account does not exist yet (or the
    // accounts cannot be read).
    bool missingDefaultAccounts() const;

    // After a few failures in a row, each further one makes the next try wait
    // longer (loginPause()); a try during the pause is refused at once, without
    // checking anything or writing to the journal. A run of failures is one
    // journal entry per account tried (or one for names no account has) with
    // its count; a successful login ends the run.
    QString login(const QString& username, const QString& password);
    // Seconds to wait before the next login is accepted (0: none).
    int loginPause() const;
    // The pause after this many failures in a row.
    static int pauseAfterFailures(int failures);
    void logout();
    QString completeProfile(const QString& fullName, const QString& username, const QString& password,
                            const QString& confirmation, const QString& question, const QString& answer);

    struct Question {
        QString text;
        QString error;
    };
    Question getRecoveryQuestion(const QString& username);
    QString resetPassword(const QString& username, const QString& answer, const QString& newPassword);

    const std::optional<CurrentUser>& currentUser() const { return m_current; }
    bool isOwner() const { return m_current && m_current->isOwner(); }

Q_SIGNALS:
    // After login, logout and profile completion.
    void currentUserChanged();

private:
    bool createDefaults();
    void recordFailedLogin(const std::optional<UserAccount>& account);

    Store& m_store;
    const Clock& m_clock;
    InitialPasswordSource m_initialPasswords;
    bool m_ensured = false;
    std::optional<CurrentUser> m_current;
    // The failed logins since the last success: how many, when the last one
    // was, and for each account tried (0: a name no account has) its journal
    // entry and count.
    int m_failures = 0;
    QDateTime m_lastFailure;
    std::map<qint64, std::pair<qint64, int64_t>> m_failureEntries;
};

} // namespace korivano
