/*
 * Drives LoginScreen and ProfileScreen with real key presses and clicks on widgets found by object
 * name, then checks what the fixture's accounts and the scripted dialogs recorded. Each test
 * builds its own accounts fixture, dialogs and screen. Screens that receive clicks are sized and
 * shown first, so the clicks land on laid-out buttons. The tests cover the login card's texts and
 * both Enter keys, the shared-database subtitle, the bounded user name, the pause after three
 * failures timed by the fixture clock, offline recovery by secret question, and the first-use
 * profile form.
 */
#include "support/AccountsFixture.h"
#include "support/ScreenDriving.h"

#include "frame/LoginScreen.h"
#include "frame/ProfileScreen.h"
#include "support/ScriptedDialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace korivano;
using namespace korivano::test;

namespace {

// Stops the whole run with the missing name instead of returning null, so callers can dereference
// the result directly.
template <typename T> T* child(QWidget* root, const char* name) {
    T* w = root->findChild<T*>(QString::fromLatin1(name));
    if (!w)
        qFatal("missing widget %s", name);
    return w;
}

} // namespace

class TestLoginScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void loginModeShowsNoPasswordAndEnterSubmits() {
        AccountsFixture f;
        ScriptedDialogs dialogs;
        LoginScreen screen(f.accounts, dialogs);
        screen.resize(1280, 1000); // the whole card in view: clicks land where a user sees the button
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // Collects the text of labels that would be visible with the screen shown; hidden labels,
        // such as the pause note, are left out.
        const QStringList texts = [&] {
            QStringList out;
            for (QLabel* l : screen.findChildren<QLabel*>())
                if (l->isVisibleTo(&screen))
                    out << l->text();
            return out;
        }();
        for (const char* expected :
             {"Connexion", "KORIVANO fonctionne entièrement hors ligne.", "Nom d’utilisateur", "Mot de passe",
              "Comptes initiaux à personnaliser :", "Propriétaire : admin", "Caissier : caissier",
              " Comptes protégés localement"})
            QVERIFY2(texts.contains(QString::fromUtf8(expected)), expected);
        // The hint names the initial accounts but never shows the owner's initial password.
        QVERIFY(!texts.join(' ').contains(AccountsFixture::ownerInitial));
        QCOMPARE(child<QPushButton>(&screen, "submit")->text(), QStringLiteral("Se connecter"));
        QCOMPARE(child<QLineEdit>(&screen, "password")->echoMode(), QLineEdit::Password);

        QLineEdit* user = child<QLineEdit>(&screen, "username");
        QLineEdit* password = child<QLineEdit>(&screen, "password");
        QTest::keyClicks(user, "admin");
        QTest::keyClicks(password, "wrong-password");
        // Return in the password field submits, and the refusal comes as one badLogin dialog.
        QTest::keyClick(password, Qt::Key_Return);
        QCOMPARE(dialogs.texts(), QStringList{accountMessages::badLogin});
        QCOMPARE(user->text(), QStringLiteral("admin")); // fields keep their content
        QCOMPARE(password->text(), QStringLiteral("wrong-password"));

        password->clear();
        QTest::keyClicks(password, AccountsFixture::ownerInitial);
        // The keypad Enter submits too. A successful login adds no dialog, so the count stays at
        // one.
        QTest::keyClick(password, Qt::Key_Enter);
        QVERIFY(f.accounts.currentUser());
        QCOMPARE(dialogs.requests().size(), 1);
    }

    // On the shop's shared database the card does not claim to work offline.
    void sharedDatabaseSaysSo() {
        AccountsFixture f;
        ScriptedDialogs dialogs;
        // With the fourth argument true, the card is built for the shared database, as the
        // subtitle check shows.
        LoginScreen screen(f.accounts, dialogs, nullptr, true);
        QStringList texts;
        // Labels are read without showing the screen, so hidden ones count too; the offline claim
        // must be absent from all of them.
        for (QLabel* l : screen.findChildren<QLabel*>())
            texts << l->text();
        QVERIFY(texts.contains(LoginScreen::sharedSubtitle));
        QVERIFY(!texts.join(' ').contains(QStringLiteral("entièrement hors ligne")));
    }

    void nameFieldBoundedAndPauseShownOnTheCard() {
        AccountsFixture f;
        ScriptedDialogs dialogs;
        LoginScreen screen(f.accounts, dialogs);
        screen.resize(900, 640);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QLineEdit* user = child<QLineEdit>(&screen, "username");
        QLineEdit* password = child<QLineEdit>(&screen, "password");
        QLabel* note = child<QLabel>(&screen, "loginPause");
        QPushButton* submit = child<QPushButton>(&screen, "submit");
        // Sixty letters are typed, but the field stops at kUsernameMaxLength.
        QTest::keyClicks(user, QString(60, u'a'));
        QCOMPARE(user->text().size(), kUsernameMaxLength);
        QTest::keyClicks(password, "x");
        // Three wrong submissions are made, and the note stays hidden until after the third.
        for (int i = 0; i < 3; ++i) {
            QVERIFY(!note->isVisible());
            QTest::keyClick(password, Qt::Key_Return);
        }
        QCOMPARE(dialogs.texts(), QStringList(3, accountMessages::badLogin));
        // The third failure begins a pause: said on the card, the button off,
        // Enter refused without a message.
        QVERIFY(note->isVisible());
        QCOMPARE(note->text(), QStringLiteral("Trop d’essais infructueux : nouvel essai possible dans 2 s."));
        QVERIFY(!submit->isEnabled());
        // During the pause Enter is refused silently: the request count stays at three.
        QTest::keyClick(password, Qt::Key_Return);
        QCOMPARE(dialogs.requests().size(), 3);
        // It counts down with the clock and ends.
        f.clock.advance(1000);
        QTRY_COMPARE(note->text(),
                     QStringLiteral("Trop d’essais infructueux : nouvel essai possible dans 1 s."));
        f.clock.advance(1000);
        // After the second 1000 ms the pause is over: the note is hidden, the button is enabled,
        // and a correct login goes through.
        QTRY_VERIFY(!note->isVisible());
        QVERIFY(submit->isEnabled());
        user->clear();
        QTest::keyClicks(user, "admin");
        password->clear();
        QTest::keyClicks(password, AccountsFixture::ownerInitial);
        QTest::keyClick(password, Qt::Key_Return);
        QVERIFY(f.accounts.currentUser());
    }

    void recoveryFlow() {
        AccountsFixture f;
        // Personalises admin into rakoto with password ancien-mdp and recovery answer Ampefy; an
        // empty string means success.
        QCOMPARE(
            f.personalise("admin", AccountsFixture::ownerInitial, "Rakoto", "rakoto", "ancien-mdp", "Ampefy"),
            QString());
        ScriptedDialogs dialogs;
        LoginScreen screen(f.accounts, dialogs);
        screen.resize(1280, 1000); // the whole card in view: clicks land where a user sees the button
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QLineEdit* user = child<QLineEdit>(&screen, "username");
        QPushButton* submit = child<QPushButton>(&screen, "submit");
        QTest::keyClicks(user, "rakoto");
        QTest::keyClicks(child<QLineEdit>(&screen, "password"), "typed");
        // The forgot button switches to recovery mode and keeps the typed user name. The answer
        // field stays hidden until a question is fetched.
        QTest::mouseClick(child<QPushButton>(&screen, "forgot"), Qt::LeftButton);
        QCOMPARE(screen.card().title(), QStringLiteral("Récupération hors ligne"));
        QCOMPARE(user->text(), QStringLiteral("rakoto"));
        QCOMPARE(submit->text(), QStringLiteral("Afficher la question secrète"));
        QVERIFY(!child<QLineEdit>(&screen, "answer")->isVisible());

        // The first submit fetches the question and locks the user name, so the answer is checked
        // against that same account.
        QTest::mouseClick(submit, Qt::LeftButton);
        QVERIFY(user->isReadOnly());
        QCOMPARE(child<QLabel>(&screen, "question")->text(), recoveryQuestions().at(0));
        QCOMPARE(submit->text(), QStringLiteral("Réinitialiser le mot de passe"));
        QLineEdit* answer = child<QLineEdit>(&screen, "answer");
        QLineEdit* fresh = child<QLineEdit>(&screen, "newPassword");
        QVERIFY(answer->isVisible() && fresh->isVisible());
        QCOMPARE(fresh->echoMode(), QLineEdit::Password);

        QTest::keyClicks(answer, "mauvaise");
        QTest::keyClicks(fresh, "nouveau-mdp");
        QTest::mouseClick(submit, Qt::LeftButton);
        // A wrong answer is refused and the question is kept, so the user can try again.
        QCOMPARE(dialogs.lastText(), accountMessages::wrongAnswer);
        QVERIFY(screen.card().hasQuestion());

        answer->clear();
        // This is accepted against the stored Ampefy, so surrounding spaces and case are ignored.
        QTest::keyClicks(answer, "  AMPEFY ");
        QTest::mouseClick(submit, Qt::LeftButton);
        QCOMPARE(dialogs.lastText(), QStringLiteral("Mot de passe réinitialisé avec succès."));
        // Success returns to login mode. The user name is kept but editable again, and every
        // password and recovery field is emptied.
        QCOMPARE(screen.card().mode(), LoginCard::Mode::Login);
        QCOMPARE(user->text(), QStringLiteral("rakoto"));
        QVERIFY(!user->isReadOnly());
        QVERIFY(child<QLineEdit>(&screen, "password")->text().isEmpty());
        QVERIFY(answer->text().isEmpty() && fresh->text().isEmpty());
        QCOMPARE(f.accounts.login("rakoto", "nouveau-mdp"), QString());
    }

    void backToLoginForgetsTheQuestion() {
        AccountsFixture f;
        ScriptedDialogs dialogs;
        LoginScreen screen(f.accounts, dialogs);
        screen.resize(1280, 1000); // the whole card in view: clicks land where a user sees the button
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QTest::keyClicks(child<QLineEdit>(&screen, "username"), "admin");
        QTest::mouseClick(child<QPushButton>(&screen, "forgot"), Qt::LeftButton);
        // admin still has its default credentials, so recovery is refused with defaultCredentials
        // and no question is held.
        QTest::mouseClick(child<QPushButton>(&screen, "submit"), Qt::LeftButton);
        QCOMPARE(dialogs.texts(), QStringList{accountMessages::defaultCredentials});
        QVERIFY(!screen.card().hasQuestion());
        // Back returns to login mode and shows the hint box again.
        QTest::mouseClick(child<QPushButton>(&screen, "back"), Qt::LeftButton);
        QCOMPARE(screen.card().mode(), LoginCard::Mode::Login);
        QVERIFY(child<QFrame>(&screen, "hintBox")->isVisible());
    }

    void profileFormRefusesThenSucceeds() {
        AccountsFixture f;
        ScriptedDialogs dialogs;
        // The profile form needs a signed-in user, here the cashier with its initial password.
        QCOMPARE(f.accounts.login("caissier", AccountsFixture::cashierInitial), QString());
        ProfileScreen screen(f.accounts, dialogs);
        screen.resize(1280, 1000); // the whole card in view: clicks land where a user sees the button
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QLineEdit* name = child<QLineEdit>(&screen, "fullName");
        QLineEdit* user = child<QLineEdit>(&screen, "username");
        QCOMPARE(name->text(), QStringLiteral("Caissier")); // prefilled
        QCOMPARE(user->text(), QStringLiteral("caissier"));
        // The form offers four recovery questions, with the first preselected.
        QCOMPARE(child<QComboBox>(&screen, "question")->count(), 4);
        QCOMPARE(child<QComboBox>(&screen, "question")->currentIndex(), 0);

        // Only the user name changed: check 7 refuses and the form keeps its content.
        user->clear();
        QTest::keyClicks(user, "rasoa");
        QTest::keyClicks(child<QLineEdit>(&screen, "password"), "caisse-2024");
        QTest::keyClicks(child<QLineEdit>(&screen, "confirmation"), "caisse-2024");
        typeText(child<QLineEdit>(&screen, "answer"), QStringLiteral("Fianarantsoa"));
        QPushButton* submit = child<QPushButton>(&screen, "submit");
        QCOMPARE(submit->text(), QStringLiteral("Enregistrer et accéder à l’application"));
        QTest::mouseClick(submit, Qt::LeftButton); // sent once the click is over
        // The form is sent after the click completes, so QTRY waits for the dialog.
        QTRY_COMPARE(dialogs.lastText(), accountMessages::mustReplaceNames);
        QCOMPARE(user->text(), QStringLiteral("rasoa"));

        name->clear();
        typeText(name, QStringLiteral("Rasoa Hélène"));
        // The chosen third question is what gets stored: getRecoveryQuestion below returns the
        // text at index 2.
        child<QComboBox>(&screen, "question")->setCurrentIndex(2);
        QTest::mouseClick(submit, Qt::LeftButton);
        QTRY_COMPARE(dialogs.lastText(),
                     QStringLiteral("Profil sécurisé et récupération hors ligne configurés avec succès."));
        QCOMPARE(f.accounts.currentUser()->fullName, QStringLiteral("Rasoa Hélène"));
        QCOMPARE(f.accounts.getRecoveryQuestion("rasoa").text, recoveryQuestions().at(2));
    }
};

QTEST_MAIN(TestLoginScreen)
#include "tst_LoginScreen.moc"
