/*
 * Tests of the owner's shared-database card, driven through its widgets by object name. Each test
 * redirects this machine's local settings file into a temporary folder, builds the card alone or
 * inside the settings screen, types into its fields and clicks its buttons. It then checks the
 * status label, the fields marked invalid, the dialogs raised and what reached the file. The
 * card's test, prepare and open actions are lambdas that each test assigns; they record what the
 * card hands them and return a chosen answer.
 */
#include "support/ScreenDriving.h"
#include "support/ScreenFixture.h"

#include "host/DiagnosticLog.h"
#include "host/Printing.h"
#include "settings/SettingsScreen.h"
#include "settings/SharedCopy.h"
#include "settings/SharedDatabaseCard.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

using namespace korivano;
using namespace korivano::test;

namespace {

// This machine's local file, in a temporary folder for the test's lifetime.
struct LocalFile {
    // Lives as long as the fixture, so the redirected file disappears with it.
    QTemporaryDir dir;
    LocalFile() { localConfig::setFilePath(dir.filePath(QStringLiteral("local-settings.json"))); }
    // Clears the path again, so no later code reaches a folder that QTemporaryDir has already
    // removed.
    ~LocalFile() { localConfig::setFilePath({}); }
    // Tests use this to show that a refused save, a connection test or merely showing the card
    // writes nothing.
    bool exists() const { return QFile::exists(localConfig::filePath()); }
};

// Members are built in declaration order, so the file path is redirected before the fixture and
// card exist. Members are destroyed in reverse, so the window and the card it parents go before
// the actions and fixture the card points to.
struct Card {
    LocalFile file;
    ScreenFixture f;
    SharedDatabaseActions actions;
    QWidget window;
    // Owned by the window through Qt parenting, not deleted here.
    SharedDatabaseCard* card;

    Card() {
        // The card keeps the address of the actions, so lambdas assigned to them after
        // construction are the ones the buttons call.
        card = new SharedDatabaseCard(f.context, &window, &actions);
        window.resize(1000, 800);
        window.show();
        // Without an active window, focus and the key clicks sent by type would not reach the
        // fields.
        QApplication::setActiveWindow(&window);
    }
    // Field names carry the prefix "shared_", so field("port") finds "shared_port". T is QLineEdit
    // by default, and QWidget when only a property is read.
    template <typename T = QLineEdit> T* field(const char* name) {
        return child<T>(window, QStringLiteral("shared_") + QLatin1String(name));
    }
    void type(const char* name, const QString& text) {
        QLineEdit* edit = field(name);
        edit->setFocus();
        edit->selectAll();
        // Selecting everything and erasing first makes typing replace the old text; with an empty
        // text the field is simply left blank.
        QTest::keyClick(edit, Qt::Key_Backspace);
        typeText(edit, text);
    }
    void click(const char* name) {
        auto* b = child<QAbstractButton>(window, QLatin1String(name));
        // Fails the test with the button's name when it is missing or hidden; the return only
        // leaves this helper.
        QVERIFY2(b && b->isVisible(), name);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    QString status() {
        auto* label = child<QLabel>(window, QStringLiteral("sharedStatus"));
        // An absent label reads as an empty status rather than crashing.
        return label ? label->text() : QString();
    }
    // The card marks a wrong field with the dynamic property "invalid"; an unset property reads as
    // false.
    bool invalid(const char* name) { return field<QWidget>(name)->property("invalid").toBool(); }
    // A non-default port and a non-ASCII database name, both of which must survive into the saved
    // description and the connection text.
    void fillValid() {
        type("host", QStringLiteral("serveur-boutique"));
        type("port", QStringLiteral("5433"));
        type("database", QStringLiteral("boutique_été"));
        type("user", QStringLiteral("caisse"));
        type("certificate", QStringLiteral("/etc/korivano/serveur.crt"));
    }
};

} // namespace

// The owner's "Base de données partagée" block.
class TestSharedDatabaseCard : public QObject {
    Q_OBJECT
    QTemporaryDir m_logDir;

private Q_SLOTS:
    void initTestCase() { diagnosticLog::setPath(m_logDir.filePath(QStringLiteral("korivano.log"))); }

    void ownerSeesTheBlockInTheSettings() {
        LocalFile file;
        ScreenFixture f;
        ShownScreen<SettingsScreen, 1280, 900> s(f.context);
        QVERIFY(child<QLineEdit>(s.window, QStringLiteral("shared_host")));
        QVERIFY(child<QPushButton>(s.window, QStringLiteral("copyToSharedDatabase")));
        // Showing the stored choice must not create this machine's file.
        QVERIFY(!file.exists()); // shown, not written
    }

    void showsWhatThisMachineKeeps() {
        LocalFile file;
        SharedDatabase stored;
        stored.used = true;
        stored.host = QStringLiteral("10.0.0.5");
        stored.port = 6543;
        stored.database = QStringLiteral("boutique");
        stored.user = QStringLiteral("caisse");
        stored.certificate = QStringLiteral("/etc/korivano/serveur.crt");
        // Saved before the card is built, so the card starts from these values.
        QVERIFY(sharedDatabase::save(stored));
        ScreenFixture f;
        SharedDatabaseCard card(f.context);
        QCOMPARE(card.typed(), stored);
        QVERIFY(card.findChild<QRadioButton*>(QStringLiteral("useSharedDatabase"))->isChecked());
        // The owner is told where the password goes, never asked for it.
        int notes = 0;
        for (const QLabel* label : card.findChildren<QLabel*>())
            notes +=
                label->text().contains(sharedDatabase::passwordFile() + QStringLiteral(" de l’utilisateur"));
        QCOMPARE(notes, 1);
        // The five fields, and the owner's role and password, which are never stored.
        QCOMPARE(card.findChildren<QLineEdit*>().size(), 7);
    }

    // Saved only whole and right; each wrong field is shown where it is, and the
    // database's settings record is never touched.
    void savesOnlyARightDescription() {
        Card c;
        const std::string settings = c.f.store->get("settings", 1)->dump();
        c.click("useSharedDatabase");
        c.type("host", QStringLiteral("serveur"));
        c.click("saveSharedDatabase");
        // With only the host typed, the refusal points at the user field and leaves the host
        // unmarked.
        QCOMPARE(c.status(), QStringLiteral("Indiquez l’utilisateur PostgreSQL."));
        QVERIFY(c.invalid("user") && !c.invalid("host"));
        QVERIFY(!c.file.exists());

        c.type("user", QStringLiteral("caisse"));
        QVERIFY(!c.invalid("user")); // typing clears the mark
        // 70000 is above 65535, the last valid port.
        c.type("port", QStringLiteral("70000"));
        c.click("saveSharedDatabase");
        QCOMPARE(c.status(), QStringLiteral("Le port doit être un nombre de 1 à 65535."));
        QVERIFY(c.invalid("port"));
        QVERIFY(!c.file.exists());

        c.fillValid();
        c.type("certificate", QString());
        c.click("saveSharedDatabase");
        QVERIFY(c.status().startsWith(QStringLiteral("Indiquez le certificat du serveur")));
        QVERIFY(c.invalid("certificate"));
        QVERIFY(!c.file.exists());
        // Chosen through the host's open dialog.
        c.f.host.chooseOpenPath(QStringLiteral("/etc/korivano/serveur.crt"));
        c.click("chooseSharedCertificate");
        QCOMPARE(c.f.host.openDialogs.size(), 1);
        QCOMPARE(c.field("certificate")->text(), QStringLiteral("/etc/korivano/serveur.crt"));
        QVERIFY(!c.invalid("certificate"));
        c.click("saveSharedDatabase");
        QCOMPARE(c.status(),
                 QStringLiteral("Choix enregistré. Le choix prend effet au prochain démarrage de KORIVANO."));
        SharedDatabase expected;
        expected.used = true;
        expected.host = QStringLiteral("serveur-boutique");
        expected.port = 5433;
        expected.database = QStringLiteral("boutique_été");
        expected.user = QStringLiteral("caisse");
        expected.certificate = QStringLiteral("/etc/korivano/serveur.crt");
        QCOMPARE(sharedDatabase::load(), expected);

        // Back to the local database: the connection is kept for later.
        c.click("useLocalDatabase");
        c.click("saveSharedDatabase");
        expected.used = false;
        QCOMPARE(sharedDatabase::load(), expected);
        // Compared with the dump taken at the start: saving writes only the local file, never the
        // database's settings record.
        QCOMPARE(c.f.store->get("settings", 1)->dump(), settings);

        // Left open while the owner's session ended: nothing more is written.
        c.f.logIn(roles::cashier);
        c.click("useSharedDatabase");
        c.click("saveSharedDatabase");
        QCOMPARE(c.status(), QStringLiteral("Accès réservé au propriétaire."));
        QVERIFY(!sharedDatabase::load().used);
    }

    // The local database needs no server: nothing typed is no fault.
    void localChoiceNeedsNoServer() {
        Card c;
        c.click("useLocalDatabase");
        c.click("saveSharedDatabase");
        QVERIFY(c.file.exists());
        QVERIFY(!sharedDatabase::load().used);
        // A half-typed connection is still refused, even when not used.
        c.type("host", QStringLiteral("serveur"));
        // A blank port beside a typed host still makes the card ask for the user.
        c.type("port", QString());
        c.click("saveSharedDatabase");
        QCOMPARE(c.status(), QStringLiteral("Indiquez l’utilisateur PostgreSQL."));
    }

    void testsTheTypedConnection() {
        Card c;
        QList<SharedDatabase> asked;
        SharedTestOutcome answer{true, QStringLiteral("connexion chiffrée (TLS).")};
        // Each description tried is recorded, and the answer is captured by reference, so changing
        // it later changes the next outcome.
        c.actions.test = [&](const SharedDatabase& db) {
            asked << db;
            return answer;
        };
        c.click("testSharedDatabase");
        // Empty fields stop the card before any connection is tried.
        QVERIFY(asked.isEmpty()); // nothing to try yet
        QCOMPARE(c.status(), QStringLiteral("Indiquez le serveur de la base partagée."));

        c.fillValid();
        c.click("testSharedDatabase");
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.back().host, QStringLiteral("serveur-boutique"));
        QCOMPARE(asked.back().port, 5433);
        QCOMPARE(c.status(),
                 QStringLiteral("Connexion réussie à caisse@serveur-boutique:5433/boutique_été : connexion "
                                "chiffrée (TLS)."));

        answer = {false, QStringLiteral("le mot de passe a été refusé")};
        c.click("testSharedDatabase");
        QCOMPARE(c.status(), QStringLiteral("Connexion impossible : le mot de passe a été refusé"));
        QVERIFY(!c.file.exists()); // a test saves nothing

        // Without a test action, the card reports the same unavailable text as the copy.
        c.actions.test = nullptr;
        c.click("testSharedDatabase");
        QCOMPARE(c.status(), sharedCopy::unavailable);
    }

    // The owner's role and its password go to the preparation only, and the
    // password leaves the field at once.
    void preparesWithTheOwnersRole() {
        Card c;
        QStringList asked;
        QString answer;
        // An empty returned text means the preparation succeeded; any other text is the reason
        // shown after "Préparation impossible".
        c.actions.prepare = [&](const SharedDatabase& db, const QString& role, const QString& password) {
            asked << db.user << role << password;
            return answer;
        };
        c.fillValid();
        c.click("prepareSharedDatabase");
        // The owner's role is required before any call.
        QCOMPARE(c.status(), QStringLiteral("Indiquez le rôle propriétaire de la base."));
        QVERIFY(asked.isEmpty());
        c.type("ownerRole", QStringLiteral("gerant"));
        c.type("ownerPassword", QStringLiteral("s3cret"));
        c.click("prepareSharedDatabase");
        QCOMPARE(asked, (QStringList{"caisse", "gerant", "s3cret"}));
        // The password is cleared from its field after the call.
        QCOMPARE(c.field("ownerPassword")->text(), QString());
        QCOMPARE(c.status(),
                 QStringLiteral("Base partagée préparée. Le rôle des caisses « caisse » peut "
                                "enregistrer les ventes, sans pouvoir supprimer de table ni modifier "
                                "le journal."));
        answer = QStringLiteral("refusé");
        c.click("prepareSharedDatabase");
        QCOMPARE(c.status(), QStringLiteral("Préparation impossible : refusé"));
        // Nothing of it in this machine's file.
        c.click("saveSharedDatabase");
        QFile file(localConfig::filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray saved = file.readAll();
        // Neither the role nor the password may appear in the saved file.
        QVERIFY(!saved.contains("s3cret") && !saved.contains("gerant"));
    }

    void copiesThisCountersData() {
        Card c;
        QTemporaryDir dir;
        const QString sharedPath = dir.filePath(QStringLiteral("shared.sqlite"));
        // Every open gets a store on the same new SQLite file, standing in for a server.
        c.actions.open = [&](const SharedDatabase&) { return std::make_unique<Store>(sharedPath); };
        c.f.store->add("customers", Json{{"name", "Hélène"}});

        c.click("copyToSharedDatabase");
        // With empty fields, no confirmation is asked and the host is marked first.
        QVERIFY(c.f.dialogs.requests().isEmpty()); // the fields first
        QVERIFY(c.invalid("host"));

        c.fillValid();
        // One yes, queued for the confirmation; the second text expected is the final notice.
        c.f.dialogs.answer(true);
        c.click("copyToSharedDatabase");
        QCOMPARE(c.f.dialogs.texts(),
                 (QStringList{sharedCopy::confirmation.arg("caisse@serveur-boutique:5433/boutique_été"),
                              sharedCopy::done}));
        // The shared file holds the one customer added above.
        QCOMPARE(Store(sharedPath).count("customers"), 1);
    }
};

QTEST_MAIN(TestSharedDatabaseCard)
#include "tst_SharedDatabaseCard.moc"
