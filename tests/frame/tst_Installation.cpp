// The installation card: a start without initial passwords asks for them in
// the window, writes them as korivano-setup does, then goes on to the login.
#include "core/Accounts.h"
#include "core/InitialPasswords.h"
#include "core/InstallationCard.h"
#include "frame/InstallationScreen.h"
#include "frame/LoginScreen.h"
#include "frame/MainWindow.h"
#include "support/FakeHost.h"
#include "support/FixedClock.h"
#include "support/ScriptedDialogs.h"
#include "support/TempStore.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace korivano;
using namespace korivano::test;

namespace {

// Builds one fresh installation per test: an empty temporary config folder, a store, a fixed
// clock, scripted dialogs and a fake host, plus accounts and a window wired to them. Members are
// initialised in declaration order, so config must come before path and store before accounts,
// because their initialisers use them.
struct FreshInstall {
    QTemporaryDir config;
    QString path = config.filePath(QStringLiteral("initial-accounts.json"));
    TempStore store;
    FixedClock clock;
    ScriptedDialogs dialogs;
    FakeHost host;
    // The reader captures this and reads path on each call. A test that reassigns path before
    // start, as failedWriteKeepsTheCard does, therefore makes the accounts read the same file the
    // window writes.
    Accounts accounts{*store, clock, [this](QString* e) { return initialPasswords::read(path, e); }};
    MainWindow window;

    bool start() {
        // The window must know the path before start, since the installation card it may show
        // writes the passwords there.
        window.setInitialPasswordsPath(path);
        const bool ok = window.start({*store, dialogs, host, clock, accounts});
        // Lets posted events run so the page chosen by start is in place before the test looks at
        // it.
        QApplication::processEvents();
        return ok;
    }
    void type(const char* field, const QString& text) {
        auto* edit = window.findChild<QLineEdit*>(QString::fromLatin1(field));
        // QVERIFY returns from this helper only; the failure is still recorded against the running
        // test.
        QVERIFY(edit);
        edit->setFocus();
        // Selecting first makes the typed text replace the field's content. Retyping a
        // confirmation, as freshInstallAsksThenLogsIn does, then leaves only the new value.
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    void submit() {
        // Submitting only makes sense while the installation card is the current page; otherwise
        // the check fails here.
        auto* page = qobject_cast<InstallationScreen*>(window.currentPage());
        QVERIFY(page);
        QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("submit")), Qt::LeftButton);
        QApplication::processEvents();
    }
};

} // namespace

class TestInstallation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A second counter joins the shop's shared database from the installation
    // card: the description is checked first, then handed to the join, whose
    // refusal is shown on the card.
    void joinsASharedDatabase() {
        FreshInstall f;
        QList<SharedDatabase> asked;
        // The fake join returns this text as its refusal; an empty string counts as success, as
        // the end of the test shows.
        QString answer = QStringLiteral("Le fichier /home/b/.pgpass est lisible par d’autres utilisateurs.");
        // Two actions are set. The join records each description it receives and returns answer.
        // The certificate chooser always yields the same fixed file.
        f.window.setJoinSharedActions(
            {[&](const SharedDatabase& db) {
                 asked << db;
                 return answer;
             },
             [] { return std::optional<QString>(QStringLiteral("/home/b/serveur.crt")); }});
        QVERIFY(f.start());
        f.window.show();
        // isVisible is false for any widget whose window is not shown, so the visibility checks
        // below need the exposed window.
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        auto* page = qobject_cast<InstallationScreen*>(f.window.currentPage());
        QVERIFY(page);
        auto* joinBox = page->findChild<QWidget*>(QStringLiteral("joinSharedBox"));
        // The join box starts hidden, and only the offer button reveals it.
        QVERIFY(joinBox && !joinBox->isVisible());
        QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("offerJoinShared")), Qt::LeftButton);
        QVERIFY(joinBox->isVisible());
        f.type("join_host", QStringLiteral("192.168.1.10"));
        f.type("join_user", QStringLiteral("caisse"));
        auto* status = page->findChild<QLabel*>(QStringLiteral("joinStatus"));
        QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("joinShared")), Qt::LeftButton);
        QVERIFY(asked.isEmpty()); // no certificate for a server on the network
        // The card refuses on its own, before calling the join, and says why in the status label.
        QVERIFY(status->isVisible() && status->text().startsWith(QStringLiteral("Indiquez le certificat")));
        // The chooser action fills in the certificate, so the second attempt gets through to the
        // join.
        QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("joinChooseCertificate")),
                          Qt::LeftButton);
        QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("joinShared")), Qt::LeftButton);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].host, QStringLiteral("192.168.1.10"));
        // Port and database were never typed: 5432 and korivano are the card's defaults.
        QCOMPARE(asked[0].port, 5432);
        QCOMPARE(asked[0].database, QStringLiteral("korivano"));
        QCOMPARE(asked[0].certificate, QStringLiteral("/home/b/serveur.crt"));
        QVERIFY(asked[0].used);
        // The refusal text is shown verbatim.
        QCOMPARE(status->text(), answer);
        // The join lambda holds answer by reference, so clearing it makes the next join succeed.
        answer.clear();
        QVERIFY(page->joinShared());
        // On success the status label is hidden again.
        QVERIFY(!status->isVisible());
        QVERIFY(!QFile::exists(f.path)); // no initial passwords for a counter that joins
    }

    void noJoinWithoutTheAction() {
        FreshInstall f;
        QVERIFY(f.start());
        // Without join actions set on the window, the card has no offer button at all.
        QVERIFY(!f.window.currentPage()->findChild<QPushButton*>(QStringLiteral("offerJoinShared")));
    }

    // Each row fills the four fields and names the single message validate must return, or an
    // empty string when the form is valid.
    void validateInFormOrder_data() {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("ownerAgain");
        QTest::addColumn<QString>("cashier");
        QTest::addColumn<QString>("cashierAgain");
        QTest::addColumn<QString>("error");
        const QString ok = QStringLiteral("comptoir-8");
        QTest::newRow("valid") << ok << ok << QStringLiteral("caisse-du-jour")
                               << QStringLiteral("caisse-du-jour") << QString();
        QTest::newRow("owner empty") << QString() << QString() << ok << ok
                                     << installationMessages::ownerTooShort;
        // Seven characters, one of them outside the BMP: counted as the user sees them.
        QTest::newRow("owner seven chars")
            << QStringLiteral("abcdef\U0001F600") << QStringLiteral("abcdef\U0001F600") << ok << ok
            << installationMessages::ownerTooShort;
        // Eight accented letters pass while seven characters fail, so the owner minimum is eight.
        QTest::newRow("owner eight accented")
            << QStringLiteral("éléphant") << QStringLiteral("éléphant") << ok << ok << QString();
        QTest::newRow("owner mismatch")
            << ok << QStringLiteral("comptoir-9") << ok << ok << installationMessages::ownerMismatch;
        // Two things are wrong here: the owner confirmation (empty against comptoir-8) and the
        // five-letter cashier password. The owner message wins because the checks follow the form
        // from top to bottom.
        QTest::newRow("cashier short, owner mismatch first")
            << ok << QString() << QStringLiteral("court") << QStringLiteral("court")
            << installationMessages::ownerMismatch;
        QTest::newRow("cashier short") << ok << ok << QStringLiteral("court") << QStringLiteral("court")
                                       << installationMessages::cashierTooShort;
        // Confirmation is compared case-sensitively: Comptoir-8 differs from comptoir-8.
        QTest::newRow("cashier mismatch")
            << ok << ok << ok << QStringLiteral("Comptoir-8") << installationMessages::cashierMismatch;
    }
    void validateInFormOrder() {
        QFETCH(QString, owner);
        QFETCH(QString, ownerAgain);
        QFETCH(QString, cashier);
        QFETCH(QString, cashierAgain);
        QFETCH(QString, error);
        ScriptedDialogs dialogs;
        InstallationCard card(QStringLiteral("/unused"), dialogs);
        card.ownerPassword = owner;
        card.ownerConfirmation = ownerAgain;
        card.cashierPassword = cashier;
        card.cashierConfirmation = cashierAgain;
        // validate returns only the first failing check's message, not a list.
        QCOMPARE(card.validate(), error);
    }

    void freshInstallAsksThenLogsIn() {
        FreshInstall f;
        QVERIFY(f.start());
        QVERIFY(qobject_cast<InstallationScreen*>(f.window.currentPage()));
        QVERIFY(!QFile::exists(f.path));

        f.type("ownerPassword", QStringLiteral("patron-2024"));
        f.type("ownerConfirmation", QStringLiteral("patron-2025"));
        f.type("cashierPassword", QStringLiteral("caisse-2024"));
        f.type("cashierConfirmation", QStringLiteral("caisse-2024"));
        f.submit();
        // One dialog shows the owner mismatch; nothing is written and the card stays.
        QCOMPARE(f.dialogs.texts(), QStringList{installationMessages::ownerMismatch});
        QVERIFY(!QFile::exists(f.path));
        QVERIFY(qobject_cast<InstallationScreen*>(f.window.currentPage()));

        f.type("ownerConfirmation", QStringLiteral("patron-2024"));
        f.submit();
        // Still one request: a successful submission adds no dialog and moves to the login screen.
        QCOMPARE(f.dialogs.requests().size(), 1);
        QVERIFY(qobject_cast<LoginScreen*>(f.window.currentPage()));

        // Only salted hashes, readable by the user alone.
        QFile file(f.path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(!text.contains("patron-2024"));
        QVERIFY(!text.contains("caisse-2024"));
        QCOMPARE(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
        // An empty string from login means success. The owner password opens admin and the cashier
        // password opens caissier.
        QCOMPARE(f.accounts.login(QStringLiteral("admin"), QStringLiteral("patron-2024")), QString());
        // Logs out so the second login starts with no user signed in.
        f.accounts.logout();
        QCOMPARE(f.accounts.login(QStringLiteral("caissier"), QStringLiteral("caisse-2024")), QString());
    }

    void suppliedPasswordsGoStraightToLogin() {
        FreshInstall f;
        // The file is written with the same writer the card uses, so it stands for passwords
        // supplied beforehand. The window then skips the card and shows no dialog.
        QVERIFY(
            initialPasswords::write(f.path, InitialPasswords::fromPasswords(QStringLiteral("patron-2024"),
                                                                            QStringLiteral("caisse-2024"))));
        QVERIFY(f.start());
        QVERIFY(qobject_cast<LoginScreen*>(f.window.currentPage()));
        QVERIFY(f.dialogs.requests().isEmpty());
    }

    void existingAccountsNeedNoPasswordsFile() {
        FreshInstall f;
        QVERIFY(
            initialPasswords::write(f.path, InitialPasswords::fromPasswords(QStringLiteral("patron-2024"),
                                                                            QStringLiteral("caisse-2024"))));
        // The default accounts are created from the file before start, then the file is deleted.
        // Stored accounts alone are therefore enough to reach the login screen.
        QVERIFY(f.accounts.ensureDefaultAccounts());
        QVERIFY(QFile::remove(f.path));
        QVERIFY(f.start());
        QVERIFY(qobject_cast<LoginScreen*>(f.window.currentPage()));
    }

    void failedWriteKeepsTheCard() {
        FreshInstall f;
        // The parent folder does not exist, so writing fails. path is changed before start so that
        // both the window and the accounts' reader use it.
        f.path = f.config.filePath(QStringLiteral("missing-folder/initial-accounts.json"));
        QVERIFY(f.start());
        f.type("ownerPassword", QStringLiteral("patron-2024"));
        f.type("ownerConfirmation", QStringLiteral("patron-2024"));
        f.type("cashierPassword", QStringLiteral("caisse-2024"));
        f.type("cashierConfirmation", QStringLiteral("caisse-2024"));
        f.submit();
        QCOMPARE(f.dialogs.texts(), QStringList{installationMessages::writeFailed});
        QVERIFY(qobject_cast<InstallationScreen*>(f.window.currentPage()));
        // After the failed write no default account exists yet, which is why the card must stay.
        QVERIFY(f.accounts.missingDefaultAccounts());
    }
};

QTEST_MAIN(TestInstallation)
#include "tst_Installation.moc"
