/*
 * Manages the owner and cashier accounts: creating them, login, the first-use profile and recovery
 * through a secret question. Every account lives in the Store, while Accounts keeps only the
 * logged-in user and the current run of failed logins in memory. A login checks the pause, looks
 * up the name, verifies the hash, and then, in one transaction, upgrades an old hash and writes
 * the journal entry. Only after that does it set the session and the journal's user, so later
 * entries are attributed to that user. StoreErrors are caught, logged and turned into one French
 * message.
 */
#include "core/Accounts.h"

#include "core/InitialPasswords.h"
#include "core/SecretHash.h"
#include "host/Clock.h"
#include "host/DiagnosticLog.h"
#include "store/Journal.h"
#include "store/Keys.h"
#include "store/Records.h"
#include "store/Store.h"

#include <QCryptographicHash>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <vector>

namespace korivano {

namespace {

// How the journal and the closings name a user: the display name, else the user name.
QString journalName(const QString& fullName, const QString& username) {
    return journal::accountName(fullName, username);
}

// role refers to the inline roles::owner or roles::cashier strings, which outlive the static table
// that holds it.
struct DefaultAccount {
    const QString& role;
    const char* fullName;
    const char* username;
};

// Lower-cases with French locale rules. It is used both to compare names and to normalise recovery
// answers.
QString frenchLower(const QString& text) {
    static const QLocale french(QLocale::French, QLocale::France);
    return french.toLower(text);
}

// Characters, not UTF-16 units: an emoji counts as one.
qsizetype characterCount(const QString& text) {
    return text.toUcs4().size();
}

// A blank or white-space-only name returns nothing without reading the store. Otherwise the
// trimmed name goes to findUsername.
std::optional<UserAccount> findAccount(Store& store, const QString& username) {
    const QString trimmed = username.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    auto record = store.findUsername(trimmed);
    if (!record)
        return std::nullopt;
    return UserAccount::fromJson(*record);
}

} // namespace

QString roleLabel(const QString& role) {
    if (role == roles::owner)
        return QStringLiteral("Propriétaire");
    if (role == roles::cashier)
        return QStringLiteral("Caissier");
    return role;
}

// completeProfile accepts only a question equal to one of these exact texts.
const QStringList& recoveryQuestions() {
    static const QStringList questions{
        QStringLiteral("Quel est le nom de votre première école ?"),
        QStringLiteral("Quel est le prénom de votre mère ?"),
        QStringLiteral("Dans quelle ville êtes-vous né(e) ?"),
        QStringLiteral("Quel est le nom de votre ami(e) d’enfance ?"),
    };
    return questions;
}

Accounts::Accounts(Store& store, const Clock& clock, InitialPasswordSource initialPasswords, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_clock(clock)
    , m_initialPasswords(std::move(initialPasswords)) {
    // The journal's entries are stamped by the clock the sessions go by, logins included.
    m_store.setJournalUser(std::nullopt, &m_clock);
}

Accounts::~Accounts() = default;

QString Accounts::hashSecret(const QString& secret, const QString& salt) {
    // Salt "ab" with secret "x" hashes the bytes of "ab:x".
    const QByteArray input = (salt + QLatin1Char(':') + secret).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(input, QCryptographicHash::Sha256).toHex());
}

QString Accounts::newSalt() {
    // Six 32-bit words give 24 bytes, which toHex writes as 48 digits.
    std::array<quint32, 6> words; // 24 bytes
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(words.data()), sizeof(words)).toHex());
}

QString Accounts::normaliseAnswer(const QString& answer) {
    // "  Ma   VILLE\t" becomes "ma ville".
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return frenchLower(answer.trimmed()).replace(blanks, QStringLiteral(" "));
}

bool Accounts::ensureDefaultAccounts() {
    // Once true, createDefaults is never run again. A false result lets the next call try again.
    if (!m_ensured)
        m_ensured = createDefaults();
    return m_ensured;
}

bool Accounts::missingDefaultAccounts() const {
    try {
        for (const QString& role : {roles::owner, roles::cashier})
            if (m_store.where(table::kUserAccounts, key::kRole, toJson(role)).empty())
                return true;
        return false;
    } catch (const StoreError&) {
        // An unreadable store counts as missing, so the caller treats the accounts as not ready.
        return true;
    }
}

bool Accounts::createDefaults() {
    static const std::array<DefaultAccount, 2> defaults{{
        {roles::owner, "Propriétaire", "admin"},
        {roles::cashier, "Caissier", "caissier"},
    }};
    try {
        // Everything is checked before anything is written: a start that fails
        // leaves no half-created pair behind.
        std::vector<UserAccount> missing;
        // Fetched only when at least one role lacks its account, and then only once for both.
        std::optional<InitialPasswords> initial;
        for (const DefaultAccount& account : defaults) {
            if (!m_store.where(table::kUserAccounts, key::kRole, toJson(account.role)).empty())
                continue;
            if (!initial) {
                QString why;
                // A source that was never set is treated like one that returned nothing.
                initial = m_initialPasswords ? m_initialPasswords(&why) : std::nullopt;
                if (!initial) {
                    diagnosticLog::write(
                        QStringLiteral(
                            "Comptes initiaux non créés : %1. Fournissez les mots de passe initiaux "
                            "en lançant « korivano-setup » (il écrit %2), puis redémarrez KORIVANO.")
                            .arg(why, initialPasswords::defaultPath()));
                    return false;
                }
            }
            // User names are unique ignoring case; a second "Admin" would make logins ambiguous.
            if (m_store.findUsername(QString::fromUtf8(account.username))) {
                diagnosticLog::write(
                    QStringLiteral("Comptes initiaux non créés : le nom d’utilisateur « %1 » est "
                                   "déjà pris par un autre compte.")
                        .arg(QString::fromUtf8(account.username)));
                return false;
            }
            const InitialSecret secret = *initial->forRole(account.role);
            const QString now = toIsoUtc(m_clock.now());
            UserAccount created;
            created.role = account.role;
            created.fullName = QString::fromUtf8(account.fullName);
            created.username = QString::fromUtf8(account.username);
            created.passwordSalt = secret.salt;
            created.passwordHash = secret.hash;
            // Forces the first-use profile, where completeProfile requires new names and a new
            // password.
            created.mustChangeProfile = true;
            created.active = true;
            created.createdAt = now;
            created.updatedAt = now;
            missing.push_back(std::move(created));
        }
        // Both accounts are written in one transaction, and only after every check has passed for
        // both.
        if (!missing.empty())
            m_store.transaction([&] {
                for (const UserAccount& account : missing)
                    m_store.add(table::kUserAccounts, account.toJson());
            });
        return true;
    } catch (const StoreError& e) {
        diagnosticLog::write(QStringLiteral("Comptes initiaux non créés : ") + QString::fromUtf8(e.what()));
        return false;
    }
}

int Accounts::pauseAfterFailures(int failures) {
    // Two slips cost nothing; from the third on, 2, 4, 8… seconds, at most a
    // minute: a few thousand guesses take days, a forgetful user waits little.
    if (failures < 3)
        return 0;
    // 3 failures give 1<<1 = 2 s, 4 give 4, 5 give 8, 6 give 16 and 7 give 32. From 8 on the
    // result is 60 directly, which also keeps the shift from growing with the count.
    return failures >= 8 ? 60 : std::min(60, 1 << (failures - 2));
}

int Accounts::loginPause() const {
    const int pause = pauseAfterFailures(m_failures);
    // After a success m_lastFailure is invalid, so there is no pause.
    if (pause == 0 || !m_lastFailure.isValid())
        return 0;
    const qint64 elapsed = m_lastFailure.msecsTo(m_clock.now());
    // A clock put back meanwhile never lengthens the pause.
    if (elapsed < 0)
        return pause;
    const qint64 left = qint64(pause) * 1000 - elapsed;
    // Rounds up. A 4 s pause with 1500 ms elapsed leaves 2500 ms, shown as 3 s.
    return left <= 0 ? 0 : static_cast<int>((left + 999) / 1000);
}

void Accounts::recordFailedLogin(const std::optional<UserAccount>& account) {
    // Counted before the journal write, so a failing store still adds to the pause.
    ++m_failures;
    m_lastFailure = m_clock.now();
    // Never the text typed as the name: users type their password there too.
    const qint64 accountId = account && account->id ? *account->id : 0;
    try {
        // Key 0 gathers every unknown name. The first failure creates the entry; later ones raise
        // its count, so the third try on one account calls journalRepeated(entry, 3).
        auto& [entryId, count] = m_failureEntries[accountId];
        if (entryId > 0) {
            m_store.journalRepeated(entryId, ++count);
            return;
        }
        const JournalUser who =
            accountId ? JournalUser{accountId, journalName(account->fullName, account->username)}
                      : JournalUser{0, QString()};
        entryId =
            m_store.journal({journalActions::loginFailed,
                             accountId ? QStringLiteral("Échec de connexion")
                                       : QStringLiteral("Échec de connexion : nom d’utilisateur inconnu"),
                             {},
                             {},
                             {}},
                            who);
        count = 1;
    } catch (const StoreError& e) {
        // Forgetting the entry makes the next failure write a fresh one.
        m_failureEntries.erase(accountId);
        diagnosticLog::write(QStringLiteral("Journal, échec de connexion : ") + QString::fromUtf8(e.what()));
    }
}

QString Accounts::login(const QString& username, const QString& password) {
    // Refused before any lookup, so a try during the pause neither raises m_failures nor writes to
    // the journal.
    if (const int pause = loginPause(); pause > 0)
        return accountMessages::loginPaused.arg(pause);
    try {
        const auto account = findAccount(m_store, username);
        // An unknown, inactive or id-less account and a wrong password all give the same message
        // and all count as a failure.
        if (!account || !account->active || !account->id ||
            !secretHash::verify(password, account->passwordSalt, account->passwordHash)) {
            recordFailedLogin(account);
            return accountMessages::badLogin;
        }
        const JournalUser user{*account->id, journalName(account->fullName, account->username)};
        // An older or weaker hash is replaced now that the password is known.
        std::optional<QString> rehashed;
        if (!secretHash::isCurrent(account->passwordHash)) {
            try {
                rehashed = secretHash::make(password);
            } catch (const StoreError& e) {
                // A failed rehash is only logged, and the login goes on with the old hash.
                diagnosticLog::write(QStringLiteral("Connexion, hachage non renouvelé : ") +
                                     QString::fromUtf8(e.what()));
            }
        }
        // No session without its entry.
        m_store.transaction([&] {
            if (rehashed) {
                Record fields = Record::object();
                // The salt is cleared because the new hash text stands alone.
                fields[key::kPasswordSalt] = toJson(QString());
                fields[key::kPasswordHash] = toJson(*rehashed);
                m_store.update(table::kUserAccounts, *account->id, fields);
            }
            m_store.journal({journalActions::login, QStringLiteral("Connexion"), {}, {}, {}}, user);
        });
        // The session is set only once the transaction has succeeded.
        m_current = CurrentUser{*account->id, account->role, account->fullName, account->username,
                                account->mustChangeProfile};
        m_store.setJournalUser(user, &m_clock);
    } catch (const StoreError& e) {
        diagnosticLog::write(QStringLiteral("Connexion : ") + QString::fromUtf8(e.what()));
        return accountMessages::storeFailure;
    }
    // Reached only on success, which ends the run of failures and clears its journal entries.
    m_failures = 0;
    m_lastFailure = {};
    m_failureEntries.clear();
    Q_EMIT currentUserChanged();
    return {};
}

void Accounts::logout() {
    // The signal fires only when a session actually ended, so a second logout is silent.
    const bool had = m_current.has_value();
    m_current.reset();
    m_store.setJournalUser(std::nullopt);
    if (had)
        Q_EMIT currentUserChanged();
}

QString Accounts::completeProfile(const QString& fullName, const QString& username, const QString& password,
                                  const QString& confirmation, const QString& question,
                                  const QString& answer) {
    using namespace accountMessages;
    // "jean.dupont" passes, while "jd" (too short) and "jean dupont" (contains a blank) fail.
    static const QRegularExpression validUsername(QStringLiteral("^[A-Za-z0-9._-]{3,40}$"));
    if (!m_current)
        return noSession;
    const QString name = fullName.trimmed();
    const QString login = username.trimmed();
    if (name.isEmpty() || login.isEmpty() || !recoveryQuestions().contains(question) ||
        answer.trimmed().isEmpty())
        return allRequired;
    if (!validUsername.match(login).hasMatch())
        return badUsername;
    if (characterCount(password) < 8)
        return shortPassword;
    if (confirmation != password)
        return mismatch;
    try {
        // Re-read from the store, so the checks use the stored names and hash, not the copy in
        // m_current.
        const auto record = m_store.get(table::kUserAccounts, m_current->id);
        if (!record)
            return accountMissing;
        UserAccount account = UserAccount::fromJson(*record);
        // On first use both names must change, compared in French lower case: "ADMIN" against
        // "admin" is refused.
        if (account.mustChangeProfile && (frenchLower(name) == frenchLower(account.fullName) ||
                                          frenchLower(login) == frenchLower(account.username)))
            return mustReplaceNames;
        // Only another account holding the name counts, so a user may keep their own name once
        // past first use.
        if (const auto other = m_store.findUsername(login);
            other && UserAccount::fromJson(*other).id != account.id)
            return usernameTaken;
        // On first use the new password must differ from the initial one.
        if (account.mustChangeProfile &&
            secretHash::verify(password, account.passwordSalt, account.passwordHash))
            return samePassword;

        // Argon2id texts carry their own salt: the salt fields stay empty.
        Record fields = Record::object();
        fields[key::kFullName] = toJson(name);
        fields[key::kUsername] = toJson(login);
        fields[key::kPasswordSalt] = toJson(QString());
        fields[key::kPasswordHash] = toJson(secretHash::make(password));
        fields[key::kSecretQuestion] = toJson(question);
        fields[key::kSecretAnswerSalt] = toJson(QString());
        // The answer is hashed after normalisation, matching what resetPassword compares.
        fields[key::kSecretAnswerHash] = toJson(secretHash::make(normaliseAnswer(answer)));
        fields[key::kMustChangeProfile] = false;
        fields[key::kUpdatedAt] = toJson(toIsoUtc(m_clock.now()));
        // False means the account row is gone.
        if (!m_store.update(table::kUserAccounts, m_current->id, fields))
            return accountMissing;
    } catch (const StoreError& e) {
        diagnosticLog::write(QStringLiteral("Profil : ") + QString::fromUtf8(e.what()));
        return storeFailure;
    }
    // The copy in memory changes only after the store has accepted the update. The journal user is
    // renamed so later entries carry the new name.
    m_current->fullName = name;
    m_current->username = login;
    m_current->mustChangeProfile = false;
    m_store.setJournalUser(JournalUser{m_current->id, journalName(name, login)}, &m_clock);
    Q_EMIT currentUserChanged();
    return {};
}

// text is set on success and error otherwise. An account whose profile was never completed has no
// question or answer hash yet, which gives defaultCredentials.
Accounts::Question Accounts::getRecoveryQuestion(const QString& username) {
    try {
        const auto account = findAccount(m_store, username);
        if (!account || !account->active)
            return {{}, accountMessages::noSuchUsername};
        if (account->secretQuestion.isEmpty() || account->secretAnswerHash.isEmpty())
            return {{}, accountMessages::defaultCredentials};
        return {account->secretQuestion, {}};
    } catch (const StoreError& e) {
        diagnosticLog::write(QStringLiteral("Récupération : ") + QString::fromUtf8(e.what()));
        return {{}, accountMessages::storeFailure};
    }
}

QString Accounts::resetPassword(const QString& username, const QString& answer, const QString& newPassword) {
    // Checked before any store read.
    if (characterCount(newPassword) < 8)
        return accountMessages::shortNewPassword;
    try {
        const auto account = findAccount(m_store, username);
        // An Argon2id answer carries its salt; an older one needs the salt beside it.
        if (!account || !account->active || !account->id ||
            (!secretHash::isArgon2(account->secretAnswerHash) && account->secretAnswerSalt.isEmpty()))
            return accountMessages::recoveryUnavailable;
        const QString normalised = normaliseAnswer(answer);
        // The stored salt is passed as is; it stays empty for hashes written by this file.
        if (!secretHash::verify(normalised, account->secretAnswerSalt, account->secretAnswerHash))
            return accountMessages::wrongAnswer;
        Record fields = Record::object();
        fields[key::kPasswordSalt] = toJson(QString());
        fields[key::kPasswordHash] = toJson(secretHash::make(newPassword));
        // The answer was right: an older hash of it is replaced too.
        if (!secretHash::isCurrent(account->secretAnswerHash)) {
            fields[key::kSecretAnswerSalt] = toJson(QString());
            fields[key::kSecretAnswerHash] = toJson(secretHash::make(normalised));
        }
        fields[key::kUpdatedAt] = toJson(toIsoUtc(m_clock.now()));
        if (!m_store.update(table::kUserAccounts, *account->id, fields))
            return accountMessages::recoveryUnavailable;
    } catch (const StoreError& e) {
        diagnosticLog::write(QStringLiteral("Réinitialisation : ") + QString::fromUtf8(e.what()));
        return accountMessages::storeFailure;
    }
    return {};
}

} // namespace korivano
