/*
 * Exercises the account service against a temporary store and a fixed clock: default accounts
 * created at first start from an injected source of initial passwords, salted SHA-256 and Argon2id
 * hashing, login with its pauses and journal entries, profile completion, recovery and the
 * installation file. Most tests build an AccountsFixture, drive Accounts through its public calls,
 * then read the records back through the store to see what was written. Refused calls are checked
 * to leave the stored record unchanged, by comparing JSON dumps taken before and after. The
 * diagnostic log is pointed into a temporary directory once, before any test writes to it.
 */
#include "support/AccountsFixture.h"

#include "core/SecretHash.h"
#include "host/DiagnosticLog.h"
#include "store/Journal.h"
#include "store/Records.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace korivano;
using namespace korivano::test;

// Each slot builds its own store and clock, so no state carries from one test to the next except
// the log path and the hash costs set by hashingAndSalts.
class TestAccounts : public QObject {
    Q_OBJECT

    QTemporaryDir m_logDir;

    // Decodes every userAccounts record in the order the store's all() returns them;
    // firstStartCreatesTwoAccounts relies on that order putting the owner first.
    std::vector<UserAccount> stored(Store& store) {
        std::vector<UserAccount> out;
        for (const Record& r : store.all("userAccounts"))
            out.push_back(UserAccount::fromJson(r));
        return out;
    }

private Q_SLOTS:
    // Sends the diagnostic log into the temporary directory, so the installation test can read
    // back the lines Accounts writes there.
    void initTestCase() { diagnosticLog::setPath(m_logDir.filePath(QStringLiteral("korivano.log"))); }

    // The older hash is SHA-256 of the salt, a colon, then the secret, written as lowercase hex;
    // the second check, with a non-ASCII secret, pins the text to UTF-8.
    void hashingAndSalts() {
        // Known SHA-256 of "abc:secret".
        QCOMPARE(
            Accounts::hashSecret(QStringLiteral("secret"), QStringLiteral("abc")),
            QString::fromLatin1(QCryptographicHash::hash("abc:secret", QCryptographicHash::Sha256).toHex()));
        QCOMPARE(Accounts::hashSecret(QStringLiteral("é"), QStringLiteral("s")),
                 QString::fromLatin1(
                     QCryptographicHash::hash(QStringLiteral("s:é").toUtf8(), QCryptographicHash::Sha256)
                         .toHex()));
        // New hashes: Argon2id at libsodium's interactive costs, written in the text.
        secretHash::setCosts(secretHash::interactiveCosts());
        // make writes the algorithm, version and costs into the hash text itself, which is why
        // verify is handed an empty salt.
        const QString argon = secretHash::make(QStringLiteral("secret"));
        QVERIFY2(argon.startsWith(QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$")), qPrintable(argon));
        QVERIFY(secretHash::verify(QStringLiteral("secret"), QString(), argon));
        QVERIFY(!secretHash::verify(QStringLiteral("Secret"), QString(), argon));
        // isCurrent holds only while the costs written in the hash equal the costs set now.
        QVERIFY(secretHash::isCurrent(argon));
        // Other costs (grown, say): the hash is replaced at its next use.
        secretHash::setCosts(secretHash::lowestCosts());
        // Under other costs the same hash still verifies but is no longer current, which is what
        // marks it for replacement at its next use.
        QVERIFY(!secretHash::isCurrent(argon));
        QVERIFY(secretHash::verify(QStringLiteral("secret"), QString(), argon));
        // A salt is 48 lowercase hex digits, so 24 bytes, and two calls give different salts.
        const QString a = Accounts::newSalt();
        const QString b = Accounts::newSalt();
        QCOMPARE(a.size(), 48);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{48}$")).match(a).hasMatch());
        QVERIFY(a != b);
        // Trims, lowers case, accented capitals included, and folds each run of blanks, tabs or
        // newlines into one space: two spaces, a tab, or two newlines each become a single space.
        QCOMPARE(Accounts::normaliseAnswer(QStringLiteral("  Lycée\t  JEAN\n\nJoseph ")),
                 QStringLiteral("lycée jean joseph"));
        QCOMPARE(Accounts::normaliseAnswer(QStringLiteral("ÉCOLE")), QStringLiteral("école"));
    }

    // The fixture's first start must leave exactly two accounts, owner then cashier, both active
    // and flagged to change profile, with no recovery question yet and stamped with the fixed
    // clock's time.
    void firstStartCreatesTwoAccounts() {
        AccountsFixture f;
        const auto accounts = stored(*f.store);
        QCOMPARE(accounts.size(), size_t(2));
        QCOMPARE(accounts[0].role, roles::owner);
        QCOMPARE(accounts[0].username, QStringLiteral("admin"));
        QCOMPARE(accounts[0].fullName, QStringLiteral("Propriétaire"));
        QCOMPARE(accounts[1].role, roles::cashier);
        QCOMPARE(accounts[1].username, QStringLiteral("caissier"));
        for (const UserAccount& a : accounts) {
            QVERIFY(a.mustChangeProfile);
            QVERIFY(a.active);
            QVERIFY(a.secretQuestion.isEmpty() && a.secretAnswerHash.isEmpty() &&
                    a.secretAnswerSalt.isEmpty());
            QCOMPARE(a.createdAt, QStringLiteral("2024-05-01T08:30:00.000Z"));
            // Initial accounts use the older salted form: a 48-digit salt and a 64-digit SHA-256
            // hex hash.
            QCOMPARE(a.passwordSalt.size(), 48);
            QCOMPARE(a.passwordHash.size(), 64);
        }
        // No password in clear anywhere in the records.
        for (const Record& r : f.store->all("userAccounts"))
            QVERIFY(!QString::fromStdString(r.dump()).contains(QStringLiteral("initial-1")));

        // A second start finds both and creates nothing, even without the file.
        Accounts again(*f.store, f.clock, [](QString*) { return std::optional<InitialPasswords>(); });
        // A second Accounts whose source yields nothing still succeeds, because both default
        // accounts already exist and no password is needed.
        QVERIFY(again.ensureDefaultAccounts());
        QCOMPARE(f.store->count("userAccounts"), 2);
    }

    // The source reports why it failed through the QString pointer; here it fails first and
    // supplies passwords later in the same run.
    void ensureFailsWithoutInstallationThenSucceedsOnce() {
        TempStore store;
        FixedClock clock;
        int asked = 0;
        std::optional<InitialPasswords> supplied;
        Accounts accounts(*store, clock, [&](QString* why) {
            ++asked;
            *why = QStringLiteral("fichier absent");
            return supplied;
        });
        QVERIFY(accounts.missingDefaultAccounts());
        // With nothing supplied, ensureDefaultAccounts fails and writes no account, and
        // missingDefaultAccounts stays true.
        QVERIFY(!accounts.ensureDefaultAccounts());
        QCOMPARE(store->count("userAccounts"), 0);
        // The installation card supplies the passwords: the same run tries again.
        supplied =
            InitialPasswords::fromPasswords(QStringLiteral("patron-2024"), QStringLiteral("caisse-2024"));
        QVERIFY(accounts.ensureDefaultAccounts());
        QVERIFY(!accounts.missingDefaultAccounts());
        QVERIFY(accounts.ensureDefaultAccounts()); // done once: the source is not asked again
        // asked stays at 2: the third ensure finds the accounts in place and does not call the
        // source again.
        QCOMPARE(asked, 2);
        QCOMPARE(store->count("userAccounts"), 2);
        QFile log(diagnosticLog::path());
        QVERIFY(log.open(QIODevice::ReadOnly));
        // The failure leaves a line in the diagnostic log carrying the expected setup text.
        QVERIFY(QString::fromUtf8(log.readAll()).contains(QStringLiteral("korivano-setup")));
    }

    // A foreign account holding either default user name, in any letter case, makes the whole
    // start fail: the count stays at the one record already there, so no owner is left behind when
    // the cashier cannot be made.
    void defaultUsernameTakenFailsInitialisation() {
        // With "caissier" taken, the owner could be created but must not be left
        // behind by the failed start.
        for (const char* taken : {"admin", "ADMIN", "Caissier"}) {
            TempStore store;
            FixedClock clock;
            UserAccount squatter;
            squatter.role = QStringLiteral("auditor");
            squatter.username = QString::fromLatin1(taken);
            store->add("userAccounts", squatter.toJson());
            const auto initial = InitialPasswords::fromPasswords(QStringLiteral("a"), QStringLiteral("b"));
            // The source always supplies passwords, so the refusal can only come from the name
            // clash.
            Accounts accounts(*store, clock, [&](QString*) { return std::optional(initial); });
            QVERIFY(!accounts.ensureDefaultAccounts());
            QCOMPARE(store->count("userAccounts"), 1);
        }
    }

    // User names match after trimming and ignoring case; passwords must match exactly, so a
    // changed case or a trailing blank fails.
    void login_data() {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("ok");
        QTest::newRow("exact") << "admin" << AccountsFixture::ownerInitial << true;
        QTest::newRow("capitals and blanks in user name")
            << "  ADMIN " << AccountsFixture::ownerInitial << true;
        QTest::newRow("password case differs") << "admin" << AccountsFixture::ownerInitial.toUpper() << false;
        QTest::newRow("password with a trailing blank")
            << "admin" << AccountsFixture::ownerInitial + " " << false;
        QTest::newRow("other role's password") << "admin" << AccountsFixture::cashierInitial << false;
        QTest::newRow("unknown user") << "root" << AccountsFixture::ownerInitial << false;
        QTest::newRow("empty") << ""
                               << "" << false;
    }
    // Every failure returns the same badLogin text, so the reply never tells a missing user from a
    // wrong password; currentUserChanged fires once, and only on success.
    void login() {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(bool, ok);
        AccountsFixture f;
        QSignalSpy changed(&f.accounts, &Accounts::currentUserChanged);
        const QString error = f.accounts.login(username, password);
        QCOMPARE(error, ok ? QString() : accountMessages::badLogin);
        QCOMPARE(f.accounts.currentUser().has_value(), ok);
        QCOMPARE(changed.count(), ok ? 1 : 0);
        if (ok) {
            const CurrentUser& u = *f.accounts.currentUser();
            QCOMPARE(u.role, roles::owner);
            QCOMPARE(u.username, QStringLiteral("admin"));
            QCOMPARE(u.fullName, QStringLiteral("Propriétaire"));
            QVERIFY(u.mustChangeProfile);
            QVERIFY(f.accounts.isOwner());
            // logout clears the session and the owner check with it.
            f.accounts.logout();
            QVERIFY(!f.accounts.currentUser());
            QVERIFY(!f.accounts.isOwner());
        }
    }

    // An account switched inactive in the store is refused like an unknown one: login fails, the
    // question lookup reports no such user, and a reset is unavailable.
    void inactiveAccountIsLikeMissing() {
        AccountsFixture f;
        QCOMPARE(f.personalise("caissier", AccountsFixture::cashierInitial, "Rasoa", "rasoa", "nouveau-mdp"),
                 QString());
        const auto cashier = f.store->findUsername(QStringLiteral("rasoa"));
        f.store->update("userAccounts", (*cashier)["id"], Record{{"active", false}});
        QCOMPARE(f.accounts.login("rasoa", "nouveau-mdp"), accountMessages::badLogin);
        QCOMPARE(f.accounts.getRecoveryQuestion("rasoa").error, accountMessages::noSuchUsername);
        QCOMPARE(f.accounts.resetPassword("rasoa", "Lycée Jean-Joseph", "encore-nouveau"),
                 accountMessages::recoveryUnavailable);
    }

    // Each row breaks exactly one rule; rows are in check order so an earlier
    // check winning over a later one shows up as a wrong text.
    void completeProfileRefusals_data() {
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        // The question column is an index into recoveryQuestions(), with -1 for no question.
        QTest::addColumn<int>("question");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("error");
        using namespace accountMessages;
        const QString pw = QStringLiteral("motdepasse");
        QTest::newRow("blank full name") << "   "
                                         << "rakoto" << pw << pw << 0 << "x" << allRequired;
        QTest::newRow("no question") << "Rakoto"
                                     << "rakoto" << pw << pw << -1 << "x" << allRequired;
        QTest::newRow("blank answer") << "Rakoto"
                                      << "rakoto" << pw << pw << 0 << " \t" << allRequired;
        // Several rules break at once here: empty full name, two-character user name, short and
        // mismatched password; allRequired wins, so the required check comes first.
        QTest::newRow("empty before short user name") << ""
                                                      << "ab"
                                                      << "x"
                                                      << "y" << 0 << "x" << allRequired;
        QTest::newRow("2 characters") << "Rakoto"
                                      << "ab" << pw << pw << 0 << "x" << badUsername;
        // Both bounds of the user name length are probed: two characters and forty-one are refused
        // with badUsername.
        QTest::newRow("41 characters") << "Rakoto" << QString(41, 'a') << pw << pw << 0 << "x" << badUsername;
        QTest::newRow("inner blank") << "Rakoto"
                                     << "ra koto" << pw << pw << 0 << "x" << badUsername;
        QTest::newRow("accented letter") << "Rakoto"
                                         << "rakotò" << pw << pw << 0 << "x" << badUsername;
        // A seven-character password is refused as too short.
        QTest::newRow("7 characters") << "Rakoto"
                                      << "rakoto"
                                      << "1234567"
                                      << "1234567" << 0 << "x" << shortPassword;
        QTest::newRow("confirmation differs") << "Rakoto"
                                              << "rakoto" << pw << pw + "!" << 0 << "x" << mismatch;
        // Keeping the default full name is refused even in another letter case, as is keeping the
        // default user name.
        QTest::newRow("kept full name, other case") << "PROPRIÉTAIRE"
                                                    << "rakoto" << pw << pw << 0 << "x" << mustReplaceNames;
        QTest::newRow("kept user name") << "Rakoto"
                                        << "Admin" << pw << pw << 0 << "x" << mustReplaceNames;
        // Taking the other default account's user name, in any case, is reported as taken.
        QTest::newRow("cashier's user name") << "Rakoto"
                                             << "CAISSIER" << pw << pw << 0 << "x" << usernameTaken;
        // Reusing the initial password is refused even with every other field valid.
        QTest::newRow("initial password again") << "Rakoto"
                                                << "rakoto" << AccountsFixture::ownerInitial
                                                << AccountsFixture::ownerInitial << 0 << "x" << samePassword;
    }
    // Each refusal must leave the owner's record unchanged, compared as a JSON dump, and the
    // session still flagged as needing a profile change.
    void completeProfileRefusals() {
        QFETCH(QString, fullName);
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(int, question);
        QFETCH(QString, answer);
        QFETCH(QString, error);
        AccountsFixture f;
        QCOMPARE(f.accounts.login("admin", AccountsFixture::ownerInitial), QString());
        const std::string before = f.store->all("userAccounts")[0].dump();
        const QString q = question < 0 ? QString() : recoveryQuestions().at(question);
        QCOMPARE(f.accounts.completeProfile(fullName, username, password, confirmation, q, answer), error);
        QCOMPARE(f.store->all("userAccounts")[0].dump(), before);
        QVERIFY(f.accounts.currentUser()->mustChangeProfile);
    }

    void completeProfileWithoutSessionOrAccount() {
        AccountsFixture f;
        const QString pw = QStringLiteral("motdepasse");
        // Without a session completeProfile answers noSession before any field is looked at, even
        // with all fields empty.
        QCOMPARE(f.accounts.completeProfile("", "", "", "", "", ""), accountMessages::noSession);
        QCOMPARE(f.accounts.login("admin", AccountsFixture::ownerInitial), QString());
        f.store->clear("userAccounts");
        // With the session's account removed from the store, the same valid input yields
        // accountMissing.
        QCOMPARE(f.accounts.completeProfile("Rakoto", "rakoto", pw, pw, recoveryQuestions().at(1), "x"),
                 accountMessages::accountMissing);
    }

    void completeProfileStoresNewSecrets() {
        AccountsFixture f;
        // Advancing the clock one minute before the change makes updatedAt one minute later than
        // createdAt.
        f.clock.advance(60'000);
        QCOMPARE(f.accounts.login("admin", AccountsFixture::ownerInitial), QString());
        QSignalSpy changed(&f.accounts, &Accounts::currentUserChanged);
        // Full name, user name and answer are trimmed before storing; the answer is also
        // normalised, so its hash verifies the lowercase form.
        QCOMPARE(f.accounts.completeProfile("  Rakoto Jean ", " rakoto.j ", "nouveau mdp", "nouveau mdp",
                                            recoveryQuestions().at(2), "  Antsirabe "),
                 QString());
        QCOMPARE(changed.count(), 1);
        const CurrentUser& u = *f.accounts.currentUser();
        QCOMPARE(u.fullName, QStringLiteral("Rakoto Jean"));
        QCOMPARE(u.username, QStringLiteral("rakoto.j"));
        QVERIFY(!u.mustChangeProfile);

        const UserAccount a = UserAccount::fromJson(*f.store->findUsername(QStringLiteral("rakoto.j")));
        QCOMPARE(a.fullName, QStringLiteral("Rakoto Jean"));
        QVERIFY(!a.mustChangeProfile);
        QCOMPARE(a.secretQuestion, recoveryQuestions().at(2));
        // Argon2id, its costs and salt written in the text; the salt fields left empty.
        static const QRegularExpression argon2id(QStringLiteral(
            "^\\$argon2id\\$v=19\\$m=\\d+,t=\\d+,p=1\\$[A-Za-z0-9+/]{22}\\$[A-Za-z0-9+/]{43}$"));
        // The pattern requires Argon2id with its salt in the text: 22 base64 characters for a
        // 16-byte salt and 43 for a 32-byte hash, without padding.
        QVERIFY2(argon2id.match(a.passwordHash).hasMatch(), qPrintable(a.passwordHash));
        QVERIFY(argon2id.match(a.secretAnswerHash).hasMatch());
        QVERIFY(secretHash::verify(QStringLiteral("antsirabe"), {}, a.secretAnswerHash));
        QVERIFY(secretHash::verify(QStringLiteral("nouveau mdp"), {}, a.passwordHash));
        QVERIFY(!secretHash::verify(QStringLiteral("Nouveau mdp"), {}, a.passwordHash));
        // With each salt inside its Argon2id text, the separate salt fields are emptied.
        QCOMPARE(a.passwordSalt, QString());
        QCOMPARE(a.secretAnswerSalt, QString());
        QCOMPARE(a.updatedAt, QStringLiteral("2024-05-01T08:31:00.000Z"));
        QCOMPARE(a.createdAt, QStringLiteral("2024-05-01T08:30:00.000Z"));

        f.accounts.logout();
        // The old user name and initial password no longer open a session; the new name matches in
        // any letter case.
        QCOMPARE(f.accounts.login("admin", AccountsFixture::ownerInitial), accountMessages::badLogin);
        QCOMPARE(f.accounts.login("RAKOTO.J", "nouveau mdp"), QString());
        QVERIFY(!f.accounts.currentUser()->mustChangeProfile);
    }

    // An account never personalised has no question, so the lookup reports default credentials and
    // a reset is unavailable.
    void recovery() {
        AccountsFixture f;
        // Never personalised: recovery is not configured yet.
        QCOMPARE(f.accounts.getRecoveryQuestion("admin").error, accountMessages::defaultCredentials);
        QCOMPARE(f.accounts.resetPassword("admin", "x", "longenough"), accountMessages::recoveryUnavailable);
        QCOMPARE(f.accounts.getRecoveryQuestion("nobody").error, accountMessages::noSuchUsername);

        QCOMPARE(f.personalise("admin", AccountsFixture::ownerInitial, "Rakoto", "rakoto", "premier-mdp",
                               "Lycée  Jean-Joseph"),
                 QString());
        // The lookup trims and ignores case in the user name.
        const auto q = f.accounts.getRecoveryQuestion(" RAKOTO ");
        QCOMPARE(q.error, QString());
        QCOMPARE(q.text, recoveryQuestions().at(0));

        const std::string before = f.store->findUsername("rakoto")->dump();
        // Accents count in the answer: without them it is wrong, though case and blanks are
        // normalised, as the successful reset below shows.
        QCOMPARE(f.accounts.resetPassword("rakoto", "lycee jean-joseph", "second-mdp"),
                 accountMessages::wrongAnswer);
        QCOMPARE(f.accounts.resetPassword("rakoto", "Lycée Jean-Joseph", "1234567"),
                 accountMessages::shortNewPassword);
        // Neither refusal writes anything to the record.
        QCOMPARE(f.store->findUsername("rakoto")->dump(), before);

        f.clock.advance(1000);
        QCOMPARE(f.accounts.resetPassword("Rakoto", "  lycée JEAN-JOSEPH\t", "second-mdp"), QString());
        // A successful reset changes the password but does not open a session.
        QVERIFY(!f.accounts.currentUser()); // recovery does not log in
        const UserAccount a = UserAccount::fromJson(*f.store->findUsername("rakoto"));
        QVERIFY(!a.mustChangeProfile);
        QCOMPARE(a.secretQuestion, recoveryQuestions().at(0));
        // updatedAt moves by exactly the one second the clock advanced.
        QCOMPARE(a.updatedAt, QStringLiteral("2024-05-01T08:30:01.000Z"));
        QCOMPARE(f.accounts.login("rakoto", "premier-mdp"), accountMessages::badLogin);
        QCOMPARE(f.accounts.login("rakoto", "second-mdp"), QString());
    }

    // After a restore-like swap made in one transaction, the next login sees only the restored
    // account, with the hash it brought.
    void restoredAccountsReplaceCurrentOnes() {
        AccountsFixture f;
        // What a restore writes: other accounts with their own hashes.
        UserAccount restored;
        restored.id = 7;
        restored.role = roles::owner;
        restored.fullName = QStringLiteral("Rabe");
        restored.username = QStringLiteral("rabe");
        restored.passwordSalt = Accounts::newSalt();
        restored.passwordHash = Accounts::hashSecret(QStringLiteral("from-backup"), restored.passwordSalt);
        restored.mustChangeProfile = false;
        f.store->transaction([&] {
            f.store->clear("userAccounts");
            // put keeps the given id 7, which the session then reports.
            f.store->put("userAccounts", restored.toJson());
        });
        QCOMPARE(f.accounts.login("admin", AccountsFixture::ownerInitial), accountMessages::badLogin);
        QCOMPARE(f.accounts.login("rabe", "from-backup"), QString());
        QCOMPARE(f.accounts.currentUser()->id, 7);
        QVERIFY(!f.accounts.currentUser()->mustChangeProfile);
    }

    void olderHashesStillWorkAndAreReplacedOnUse() {
        AccountsFixture f;
        auto owner = [&] { return UserAccount::fromJson(*f.store->get("userAccounts", 1)); };
        // The installation file keeps the older form: the accounts start with it.
        QCOMPARE(owner().passwordHash, f.initial.owner.hash);
        QCOMPARE(f.accounts.login("admin", "wrong-one"), accountMessages::badLogin);
        // A failed login leaves the old hash in place.
        QCOMPARE(owner().passwordHash, f.initial.owner.hash); // a failure changes nothing
        QCOMPARE(f.accounts.login("admin", AccountsFixture::ownerInitial), QString());
        const UserAccount upgraded = owner();
        // A successful login rehashes the password as current Argon2id and empties the salt field.
        QVERIFY(secretHash::isArgon2(upgraded.passwordHash) && secretHash::isCurrent(upgraded.passwordHash));
        QCOMPARE(upgraded.passwordSalt, QString());
        // The upgrade does not move updatedAt, since the password itself is unchanged.
        QCOMPARE(upgraded.updatedAt, owner().createdAt); // the same password: not a change of the account
        f.accounts.logout();
        QCOMPARE(f.accounts.login("admin", AccountsFixture::ownerInitial), QString());
        // A hash that is already current is not rewritten at the next login.
        QCOMPARE(owner().passwordHash, upgraded.passwordHash); // current already: kept

        // A recovery answer in the older form, as an older backup brings it.
        QCOMPARE(f.personalise("caissier", AccountsFixture::cashierInitial, "Rasoa", "rasoa", "premier-mdp"),
                 QString());
        const Json cashier = (*f.store->findUsername("rasoa"))["id"];
        const QString salt = Accounts::newSalt();
        // Writes a recovery answer in the older salted form straight into the store, as an older
        // backup would bring it.
        f.store->update(
            "userAccounts", cashier,
            Record{{"secretAnswerSalt", salt.toStdString()},
                   {"secretAnswerHash",
                    Accounts::hashSecret(QStringLiteral("lycée jean-joseph"), salt).toStdString()}});
        QCOMPARE(f.accounts.resetPassword("rasoa", "Autre école", "second-mdp"),
                 accountMessages::wrongAnswer);
        // A wrong answer keeps the old salt, so nothing was rewritten.
        QCOMPARE(textField(*f.store->get("userAccounts", cashier), "secretAnswerSalt"), salt);
        QCOMPARE(f.accounts.resetPassword("rasoa", "Lycée Jean-Joseph", "second-mdp"), QString());
        const UserAccount a = UserAccount::fromJson(*f.store->get("userAccounts", cashier));
        // The right answer upgrades the answer hash to current Argon2id and clears its salt, and
        // the normalised answer still matches afterwards.
        QVERIFY(secretHash::isCurrent(a.secretAnswerHash));
        QCOMPARE(a.secretAnswerSalt, QString());
        QCOMPARE(f.accounts.getRecoveryQuestion("rasoa").error, QString());
        QCOMPARE(f.accounts.resetPassword("rasoa", " lycée jean-joseph ", "troisieme-mdp"), QString());
        QCOMPARE(f.accounts.login("rasoa", "troisieme-mdp"), QString());
    }

    // Every failed login journals one loginFailed row naming the account whose user name matched,
    // or user id 0 and no name when none did.
    void failedLoginsNameTheAccountNeverTheText() {
        struct Case {
            const char* typed;
            qint64 userId; // 0: no account has that name
        };
        // clang-format off
        const Case cases[] = {
            {"MotDePasse!2024", 0},   // a password typed in the name field
            {"  ADMIN ", 1},          // an account, however it is typed
            {"caissier", 2},
            {"", 0},
        };
        // clang-format on
        for (const Case& c : cases) {
            AccountsFixture f;
            QCOMPARE(f.accounts.login(QString::fromUtf8(c.typed), "MotDePasse!2024"),
                     accountMessages::badLogin);
            // Reads at most ten journal rows filtered to loginFailed; a fresh fixture per case
            // means the one row belongs to this failure.
            const auto rows = journal::read(*f.store, {QStringLiteral("loginFailed"), {}, {}, {}}, 10);
            QCOMPARE(rows.size(), size_t(1));
            QCOMPARE(rows[0].userId, c.userId);
            // userName holds the account's full name, never what was typed; the query that follows
            // checks the password text appears in no journal column.
            QCOMPARE(rows[0].userName, c.userId == 1   ? QStringLiteral("Propriétaire")
                                       : c.userId == 2 ? QStringLiteral("Caissier")
                                                       : QString());
            // Nowhere in the journal, whatever column.
            QCOMPARE(f.store->db().scalarInt("SELECT count(*) FROM journal WHERE userName LIKE '%Passe%' OR "
                                             "summary LIKE '%Passe%' OR coalesce(record, '') LIKE '%Passe%'"),
                     0);
        }
    }

    // Failures build a run with a pause that doubles from 2 seconds up to 60.
    void repeatedFailuresPauseAndCountAsOneEntry() {
        AccountsFixture f;
        // Counts every store change, so a try refused during a pause can be shown to write
        // nothing.
        QSignalSpy journaled(f.store.store.get(), &Store::changed);
        // Two failures on an unknown name set no pause; the first admin failure below is the third
        // in all and already gets 2 seconds, so the count spans names.
        QCOMPARE(f.accounts.login("personne", "x"), accountMessages::badLogin);
        QCOMPARE(f.accounts.login("personne", "x"), accountMessages::badLogin);
        QCOMPARE(f.accounts.loginPause(), 0);
        // From the third on, a pause that doubles, up to a minute.
        const int expected[] = {2, 4, 8, 16, 32, 60, 60};
        for (int pause : expected) {
            QCOMPARE(f.accounts.login(QStringLiteral("admin"), "x"), accountMessages::badLogin);
            QCOMPARE(f.accounts.loginPause(), pause);
            // A try during the pause: refused at once, the right password too, nothing written.
            const int writes = journaled.count();
            // During a pause even the right password is refused with the remaining seconds, and
            // the journal is not touched.
            QCOMPARE(f.accounts.login("admin", AccountsFixture::ownerInitial),
                     accountMessages::loginPaused.arg(pause));
            QCOMPARE(journaled.count(), writes);
            // loginPause rounds the remaining time up: one millisecond short of the end still
            // reports 1.
            f.clock.advance(pause * 1000 - 1);
            QCOMPARE(f.accounts.loginPause(), 1);
            f.clock.advance(1);
            QCOMPARE(f.accounts.loginPause(), 0);
        }
        // A clock put back never lengthens a pause.
        QCOMPARE(f.accounts.login("admin", "x"), accountMessages::badLogin);
        // Moving the clock back an hour keeps the pause at 60 and does not stretch it.
        f.clock.advance(-3600'000);
        QCOMPARE(f.accounts.loginPause(), 60);
        f.clock.advance(3600'000 + 60'000);

        auto failures = [&] {
            return journal::read(*f.store, {QStringLiteral("loginFailed"), {}, {}, {}}, 10);
        };
        auto rows = failures();
        // admin's seven failures in the loop plus one after make a single row counting 8, read
        // first; the two unknown-name failures share the other row.
        QCOMPARE(rows.size(), size_t(2)); // one per account tried, names no account has together
        QCOMPARE(rows[0].userId, qint64(1));
        QCOMPARE(rows[0].count, int64_t(8));
        QCOMPARE(rows[1].userId, qint64(0));
        QCOMPARE(rows[1].count, int64_t(2));

        // A success ends the run: no pause, and the next failure is a new entry.
        QCOMPARE(f.accounts.login("admin", AccountsFixture::ownerInitial), QString());
        f.accounts.logout();
        // The success ended the run, so this failure sets no pause and opens a new entry counting
        // 1.
        QCOMPARE(f.accounts.login("admin", "x"), accountMessages::badLogin);
        QCOMPARE(f.accounts.loginPause(), 0);
        rows = failures();
        QCOMPARE(rows.size(), size_t(3));
        QCOMPARE(rows[0].count, int64_t(1));
    }

    // 2000 failures with the longest names and passwords must grow the database by under one MiB
    // and fold into one journal entry counting 2000.
    void twoThousandFailuresWithLongNamesStaySmall() {
        AccountsFixture f;
        auto bytes = [&] {
            // Database size in bytes is page count times page size.
            return f.store->db().scalarInt("PRAGMA page_count") * f.store->db().scalarInt("PRAGMA page_size");
        };
        // Each failure commits: without waiting for the disk each time, the
        // same writes take a fraction of the time.
        f.store->db().exec("PRAGMA synchronous = OFF");
        const int64_t before = bytes();
        for (int i = 0; i < 2000; ++i) {
            // The longest text a line edit takes, a different one each time.
            QString name = QString::number(i);
            // Prefixing the index makes each name different yet exactly 32767 characters long: for
            // i = 12, "12" followed by 32765 letters.
            name += QString(32767 - name.size(), QChar(u'a' + i % 26));
            // Waits out any pause first, so each try is a counted failure and not a refusal.
            f.clock.advance(qint64(f.accounts.loginPause()) * 1000);
            QCOMPARE(f.accounts.login(name, QString(32767, u'p')), accountMessages::badLogin);
        }
        QVERIFY2(bytes() - before < 1024 * 1024, qPrintable(QString::number(bytes() - before)));
        // All 2000 tries share one entry even though every name differs, since none names an
        // account.
        QCOMPARE(journal::count(*f.store, {QStringLiteral("loginFailed"), {}, {}, {}}), int64_t(1));
        QCOMPARE(journal::read(*f.store, {}, 1).front().count, int64_t(2000));
    }

    void installationFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath("initial-accounts.json");
        QString why;
        // read fails on a missing file and puts the path in the reason.
        QVERIFY(!initialPasswords::read(path, &why));
        QVERIFY(why.contains(path));

        const auto written =
            InitialPasswords::fromPasswords(QStringLiteral("proprio-123"), QStringLiteral("caisse-456"));
        // The written file holds no password in clear and gives no read access to group or others.
        QVERIFY(initialPasswords::write(path, written));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(!text.contains("proprio-123") && !text.contains("caisse-456"));
        QCOMPARE(file.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());
        file.close();

        TempStore store;
        FixedClock clock;
        // The passwords stored in the file open both default accounts.
        Accounts accounts(*store, clock, [&](QString* e) { return initialPasswords::read(path, e); });
        QVERIFY(accounts.ensureDefaultAccounts());
        QCOMPARE(accounts.login("admin", "proprio-123"), QString());
        QCOMPARE(accounts.login("caissier", "caisse-456"), QString());

        // A damaged file is refused, not half read.
        for (const QByteArray& bad :
             {QByteArray("{not json"), QByteArray(R"({"owner":{"salt":"ab","hash":"cd"}})")}) {
            // Both text that is not JSON and an object with only an owner entry are refused
            // outright.
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bad);
            file.close();
            QVERIFY(!initialPasswords::read(path, &why));
        }
    }
};

// Accounts needs no widgets, so QTEST_GUILESS_MAIN runs the tests under a QCoreApplication.
QTEST_GUILESS_MAIN(TestAccounts)
#include "tst_Accounts.moc"
