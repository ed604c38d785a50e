/*
 * Tests the description of the shared PostgreSQL database covering four areas: validation of the
 * fields the owner types, saving it to the local JSON settings file next to the print settings and
 * loading it back, falling back to the local database when that file is damaged or holds an old
 * entry without a certificate, and the client-library parameters and password-file checks derived
 * from the description. initTestCase redirects the settings file and the diagnostic log into a
 * temporary folder. init deletes the settings file before each test and each row, so every case
 * starts with no file. Tests that set HOME or PGPASSFILE undo the change before their checks, so a
 * failing comparison cannot leave it set.
 */
#include "host/DiagnosticLog.h"
#include "host/Printing.h"
#include "host/SharedDatabase.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace korivano;

namespace {

// Builds a description that validate accepts, as the "valid" row shows; each validation row
// changes a single field of it. Port 5433 is not the default, so the parameters and describe tests
// show the saved port rather than a fallback.
SharedDatabase valid() {
    SharedDatabase db;
    db.used = true;
    db.host = QStringLiteral("192.168.1.10");
    db.port = 5433;
    db.database = QStringLiteral("boutique");
    db.user = QStringLiteral("caisse");
    db.certificate = QStringLiteral("/etc/korivano/serveur.crt");
    return db;
}

} // namespace

// How this counter reaches the shared database: kept in its own local file, read
// back whatever became of that file, checked as the owner types it.
class TestSharedDatabase : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_file;

    // Truncates the file and writes raw bytes, putting damaged or old-style content where save
    // would write. A failing QVERIFY here returns only from this helper, but the test is still
    // marked failed.
    void writeFile(const QByteArray& bytes) {
        QFile file(m_file);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
    }

private Q_SLOTS:
    // Runs once. After this, sharedDatabase::save, load and the localConfig print settings all use
    // m_file, which the tests read directly.
    void initTestCase() {
        m_file = m_dir.filePath(QStringLiteral("local-settings.json"));
        localConfig::setFilePath(m_file);
        diagnosticLog::setPath(m_dir.filePath(QStringLiteral("korivano.log")));
    }
    // The "no file" row of the damaged-file test depends on this deletion.
    void init() { QFile::remove(m_file); }

    // The "field" column selects what to change, with "host+nocert" setting the host and also
    // clearing the certificate. An empty problemField and message mean validate must return
    // nothing.
    void validation_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("problemField"); // empty: accepted
        QTest::addColumn<QString>("message");
        const QString noName = QStringLiteral("Ce champ contient un caractère non autorisé.");
        // An empty field matches no branch in validation(), so valid() is checked unchanged.
        QTest::newRow("valid") << ""
                               << ""
                               << ""
                               << "";
        // A folder path is accepted as the host; the parameters test shows that such a host gets
        // sslmode disable.
        QTest::newRow("socket folder") << "host"
                                       << "/var/run/postgresql"
                                       << ""
                                       << "";
        QTest::newRow("accented name") << "database"
                                       << "boutique_été"
                                       << ""
                                       << "";
        // A host made only of spaces counts as missing, so it gets the missing-host message and
        // not the one about spaces at the ends.
        QTest::newRow("no host") << "host"
                                 << "  "
                                 << "host"
                                 << "Indiquez le serveur de la base partagée.";
        QTest::newRow("no database") << "database"
                                     << ""
                                     << "database"
                                     << "Indiquez le nom de la base de données.";
        QTest::newRow("no user") << "user"
                                 << ""
                                 << "user"
                                 << "Indiquez l’utilisateur PostgreSQL.";
        // A NUL character anywhere in the host or the user gets the same disallowed-character
        // message.
        QTest::newRow("NUL in host") << "host" << QStringLiteral("serveur") + QChar(0) << "host" << noName;
        QTest::newRow("NUL in user") << "user" << QString(QChar(0)) << "user" << noName;
        // The limit is 63 bytes, so 63 ASCII letters pass and 64 fail. Thirty-two é take 64 bytes
        // in UTF-8 and fail as well, even though they are only 32 characters.
        QTest::newRow("63 bytes") << "user" << QString(63, u'u') << ""
                                  << "";
        QTest::newRow("64 bytes") << "user" << QString(64, u'u') << "user"
                                  << "Ce nom est trop long pour PostgreSQL (63 octets au plus).";
        // 32 characters, 64 bytes: the server counts bytes.
        QTest::newRow("64 bytes in accents") << "database" << QString(32, u'é') << "database"
                                             << "Ce nom est trop long pour PostgreSQL (63 octets au plus).";
        // Surrounding spaces are rejected, not trimmed.
        QTest::newRow("blank around") << "user"
                                      << " caisse"
                                      << "user"
                                      << "Ce champ ne doit pas commencer ni finir par une espace.";
        // The range is 1 to 65535 inclusive. "0" and "65536" go through toInt unchanged and fail,
        // while 1 and 65535 pass.
        QTest::newRow("port 0") << "port"
                                << "0"
                                << "port"
                                << "Le port doit être un nombre de 1 à 65535.";
        QTest::newRow("port 65536") << "port"
                                    << "65536"
                                    << "port"
                                    << "Le port doit être un nombre de 1 à 65535.";
        QTest::newRow("port 1") << "port"
                                << "1"
                                << ""
                                << "";
        QTest::newRow("port 65535") << "port"
                                    << "65535"
                                    << ""
                                    << "";
        // Only one server is allowed; a comma-separated list is refused.
        QTest::newRow("two servers") << "host"
                                     << "127.0.0.1,serveur"
                                     << "host"
                                     << "Indiquez un seul serveur, sans virgule.";
        const QString noCertificate =
            QStringLiteral("Indiquez le certificat du serveur, copié depuis le serveur : il prouve que c’est "
                           "bien le serveur "
                           "de la boutique qui répond, avant que le mot de passe ne lui soit envoyé.");
        // Without a certificate, a network host is refused, and the message explains why the
        // certificate is required.
        QTest::newRow("no certificate") << "certificate"
                                        << ""
                                        << "certificate" << noCertificate;
        // The certificate must be given as an absolute path.
        QTest::newRow("relative certificate") << "certificate"
                                              << "serveur.crt"
                                              << "certificate"
                                              << "Indiquez le chemin complet du certificat du serveur.";
        // 127.0.0.2 is loopback too, but not what anyone types for this machine.
        QTest::newRow("no certificate, 127.0.0.2") << "host+nocert"
                                                   << "127.0.0.2"
                                                   << "certificate" << noCertificate;
        for (const char* local : {"localhost", "127.0.0.1", "::1", "/var/run/postgresql"})
            QTest::newRow(qPrintable(QStringLiteral("no certificate, %1").arg(QLatin1String(local))))
                << "host+nocert" << local << ""
                << "";
    }
    // Applies the row's one change to valid() and compares the problem's field and message. When
    // validate returns no problem, empty strings stand in for both.
    void validation() {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, problemField);
        QFETCH(QString, message);
        SharedDatabase db = valid();
        if (field == QLatin1String("host"))
            db.host = value;
        else if (field == QLatin1String("port"))
            db.port = value.toInt();
        else if (field == QLatin1String("database"))
            db.database = value;
        else if (field == QLatin1String("user"))
            db.user = value;
        else if (field == QLatin1String("certificate"))
            db.certificate = value;
        else if (field == QLatin1String("host+nocert")) {
            db.host = value;
            db.certificate.clear();
        }
        const auto problem = sharedDatabase::validate(db);
        QCOMPARE(problem ? problem->field : QString(), problemField);
        QCOMPARE(problem ? problem->message : QString(), message);
    }

    // Saved beside the printing choices, neither overwriting the other, and read back as saved.
    void savedBesideThePrintingChoices() {
        PrintSettings printing;
        printing.printer = QStringLiteral("Epson");
        printing.copies = 2;
        // Print settings are saved first and then the database, so the second save must keep the
        // first one's data.
        QVERIFY(localConfig::savePrintSettings(printing));
        QVERIFY(sharedDatabase::save(valid()));
        QCOMPARE(sharedDatabase::load(), valid());
        QCOMPARE(localConfig::printSettings().printer, QStringLiteral("Epson"));
        printing.copies = 3;
        // Saving print settings again must leave the database entry exactly as loaded before.
        QVERIFY(localConfig::savePrintSettings(printing));
        QCOMPARE(sharedDatabase::load(), valid());
        // Never a password in the file.
        QFile file(m_file);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Checks the raw bytes of the whole file, not only the database entry.
        QVERIFY(!file.readAll().contains("password"));
    }

    // Whatever became of the file, the counter starts, on its own database unless the
    // description is whole and right.
    void damagedFilesGiveTheLocalDatabase_data() {
        // For each file content, lists the used flag, host and port that load must return. An
        // empty byte array means no file is written at all.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("used");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("no file") << QByteArray() << false << "" << 5432;
        QTest::newRow("not JSON") << QByteArray("\x01\x02garbage") << false << "" << 5432;
        QTest::newRow("cut short") << QByteArray(
                                          "{\"sharedDatabase\": {\"used\": true, \"host\": \"srv\", \"po")
                                   << false << "" << 5432;
        QTest::newRow("an array") << QByteArray(R"([{"sharedDatabase": {"used": true}}])") << false << ""
                                  << 5432;
        QTest::newRow("member not an object")
            << QByteArray(R"({"sharedDatabase": "srv"})") << false << "" << 5432;
        // Fields are read one by one: a valid host is kept even though the missing user makes the
        // entry unusable, so used falls back to false.
        QTest::newRow("no user") << QByteArray(R"({"sharedDatabase": {"used": true, "host": "srv"}})")
                                 << false << "srv" << 5432;
        // A wrong-typed port comes back as 0, not as the default 5432, while a port that is absent
        // is filled with 5432. In both rows the entry is not used.
        QTest::newRow("port as text")
            << QByteArray(R"({"sharedDatabase": {"used": true, "host": "srv", "user": "u", "port": "5432"}})")
            << false << "srv" << 0;
        QTest::newRow("port out of range")
            << QByteArray(R"({"sharedDatabase": {"used": true, "host": "srv", "user": "u", "port": 70000}})")
            << false << "srv" << 0;
        // A fractional port is refused rather than rounded.
        QTest::newRow("port with decimals")
            << QByteArray(R"({"sharedDatabase": {"used": true, "host": "srv", "user": "u", "port": 5432.5}})")
            << false << "srv" << 0;
        // A host that is not text is dropped to empty, and the absent port still takes its
        // default.
        QTest::newRow("host not text")
            << QByteArray(R"({"sharedDatabase": {"used": true, "host": 12, "user": "u"}})") << false << ""
            << 5432;
        // Only a JSON boolean true counts; the text "yes" leaves used false.
        QTest::newRow("used not a boolean")
            << QByteArray(R"({"sharedDatabase": {"used": "yes", "host": "srv", "user": "u"}})") << false
            << "srv" << 5432;
        // The missing port and database take their defaults. localhost needs no certificate, so
        // this partial entry is whole enough to stay in use.
        QTest::newRow("partial, defaults filled")
            << QByteArray(R"({"sharedDatabase": {"used": true, "host": "localhost", "user": "u"}})") << true
            << "localhost" << 5432;
    }
    // The database name and the certificate are not set by any row, so they must always come back
    // as the default name and as empty.
    void damagedFilesGiveTheLocalDatabase() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, used);
        QFETCH(QString, host);
        QFETCH(int, port);
        if (!bytes.isEmpty())
            writeFile(bytes);
        const SharedDatabase db = sharedDatabase::load();
        QCOMPARE(db.used, used);
        QCOMPARE(db.host, host);
        QCOMPARE(db.port, port);
        QCOMPARE(db.database, QStringLiteral("korivano"));
        QCOMPARE(db.certificate, QString());
    }

    // A member that asks for the shared database but cannot describe it names its
    // first wrong field, which the counter tells at its start.
    void damagedMemberIsNamed() {
        // The port is stored as text, so the entry asks for the shared database but cannot
        // describe it, and load must name port as the first wrong field.
        writeFile(R"({"sharedDatabase": {"used": true, "host": "srv", "user": "u", "port": "5432",
                      "certificate": "/c.crt"}})");
        std::optional<sharedDatabase::Problem> damaged;
        QVERIFY(!sharedDatabase::load(&damaged).used);
        QVERIFY(damaged);
        QCOMPARE(damaged->field, QStringLiteral("port"));
        // damagedText embeds the field's label, "Port", and the problem's message in the start-up
        // text.
        QCOMPARE(
            sharedDatabase::damagedText(*damaged),
            QStringLiteral("Ce poste doit travailler sur la base partagée, mais ses réglages enregistrés sur "
                           "cet ordinateur sont incomplets ou endommagés (Port : Le port doit être un nombre "
                           "de 1 à 65535.)\n\nLa base partagée n’a pas été ouverte. Le propriétaire peut "
                           "corriger ces réglages dans « Paramètres », bloc « Base de données partagée »."));
        // The local database chosen on purpose is no damage.
        writeFile(R"({"sharedDatabase": {"used": false, "host": "srv", "port": "5432"}})");
        // damaged still holds the earlier problem at this point, so load must actively reset it;
        // an entry that chooses the local database is not damage, even though its port is text.
        QVERIFY(!sharedDatabase::load(&damaged).used);
        QVERIFY(!damaged);
    }

    // Members written before the certificate: their sslmode is never used again.
    void olderMembersAreUpgraded_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("sslmode");
        QTest::addColumn<bool>("rootCertificate"); // ~/.postgresql/root.crt exists
        QTest::addColumn<bool>("used");
        QTest::addColumn<bool>("certificate"); // the default certificate taken over
        // The old modes that do not verify the server are not carried over: even with root.crt
        // present the entry is disabled and reported as lacking a certificate.
        for (const char* mode : {"disable", "allow", "prefer", "require"})
            QTest::newRow(mode) << "192.168.1.10" << mode << true << false << false;
        // verify-full or verify-ca, together with an existing ~/.postgresql/root.crt, takes over
        // that file as the certificate, and the entry stays in use.
        QTest::newRow("verify-full") << "192.168.1.10"
                                     << "verify-full" << true << true << true;
        QTest::newRow("verify-ca") << "192.168.1.10"
                                   << "verify-ca" << true << true << true;
        // With no root.crt there is nothing to take over, so the entry falls back to the local
        // database.
        QTest::newRow("verify-full, no root.crt") << "192.168.1.10"
                                                  << "verify-full" << false << false << false;
        // A host on this machine needs no certificate, so even sslmode disable stays in use.
        QTest::newRow("this machine, disable") << "localhost"
                                               << "disable" << false << true << false;
    }
    void olderMembersAreUpgraded() {
        QFETCH(QString, host);
        QFETCH(QString, sslmode);
        QFETCH(bool, rootCertificate);
        QFETCH(bool, used);
        QFETCH(bool, certificate);
        QTemporaryDir home;
        const QByteArray oldHome = qgetenv("HOME");
        // HOME points at an empty temporary folder, so the lookup of the default root.crt depends
        // only on this row. The final check shows the lookup is made under HOME.
        qputenv("HOME", QFile::encodeName(home.path()));
        if (rootCertificate) {
            QVERIFY(QDir(home.path()).mkpath(QStringLiteral(".postgresql")));
            QFile crt(home.filePath(QStringLiteral(".postgresql/root.crt")));
            // Creating the file is enough; it stays empty.
            QVERIFY(crt.open(QIODevice::WriteOnly));
        }
        writeFile(QStringLiteral(R"({"sharedDatabase": {"used": true, "host": "%1", "port": 5432,
                                    "database": "korivano", "user": "caisse", "sslmode": "%2"}})")
                      .arg(host, sslmode)
                      .toUtf8());
        std::optional<sharedDatabase::Problem> damaged;
        const SharedDatabase db = sharedDatabase::load(&damaged);
        // HOME is restored before any comparison could return early.
        qputenv("HOME", oldHome);
        QCOMPARE(db.used, used);
        QCOMPARE(!db.certificate.isEmpty(), certificate);
        // When the entry is not used, the problem must name the certificate field.
        if (!used)
            QCOMPARE(damaged->field, QStringLiteral("certificate"));
        if (certificate)
            QCOMPARE(db.certificate, home.filePath(QStringLiteral(".postgresql/root.crt")));
    }

    // Through the network, always TLS checked against the certificate and the
    // server's name, and SCRAM bound to it; on this machine, plain unless a
    // certificate is given.
    void clientLibraryParameters_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("certificate");
        QTest::addColumn<QString>("sslmode");
        QTest::addColumn<QString>("channelBinding");
        // For any host not on this machine, the expected parameters are verify-full and a required
        // channel binding.
        QTest::newRow("network") << "192.168.1.10"
                                 << "/c.crt"
                                 << "verify-full"
                                 << "require";
        QTest::newRow("by name") << "serveur"
                                 << "/c.crt"
                                 << "verify-full"
                                 << "require";
        // A socket folder gets sslmode disable and channel binding prefer, since no TLS is
        // expected there.
        QTest::newRow("socket") << "/var/run/postgresql"
                                << ""
                                << "disable"
                                << "prefer";
        // The loopback names without a certificate get prefer for both parameters.
        QTest::newRow("localhost") << "localhost"
                                   << ""
                                   << "prefer"
                                   << "prefer";
        QTest::newRow("::1") << "::1"
                             << ""
                             << "prefer"
                             << "prefer";
        // Giving a certificate for localhost switches it to the full network settings.
        QTest::newRow("localhost with certificate") << "localhost"
                                                    << "/c.crt"
                                                    << "verify-full"
                                                    << "require";
    }
    void clientLibraryParameters() {
        QFETCH(QString, host);
        QFETCH(QString, certificate);
        QFETCH(QString, sslmode);
        QFETCH(QString, channelBinding);
        SharedDatabase db = valid();
        db.host = host;
        db.certificate = certificate;
        using Params = std::vector<std::pair<std::string, std::string>>;
        // The comparison covers the whole vector, so order matters: host, port, dbname, user and
        // sslmode come first, then sslrootcert only when a certificate is set, and channel_binding
        // last. For valid() with the "network" row this gives port "5433", dbname "boutique" and
        // user "caisse".
        Params expected{{"host", host.toStdString()},
                        {"port", "5433"},
                        {"dbname", "boutique"},
                        {"user", "caisse"},
                        {"sslmode", sslmode.toStdString()}};
        if (!certificate.isEmpty())
            expected.emplace_back("sslrootcert", certificate.toStdString());
        expected.emplace_back("channel_binding", channelBinding.toStdString());
        QCOMPARE(sharedDatabase::connectionParameters(db), expected);
        // What an earlier version reads from the file is never weaker.
        QVERIFY(sharedDatabase::save(db));
        QFile file(m_file);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // save also writes the derived sslmode under the "sharedDatabase" key, matching what
        // connectionParameters gives.
        QCOMPARE(QJsonDocument::fromJson(file.readAll())["sharedDatabase"]["sslmode"].toString(), sslmode);
        // The round trip must return the same description, including an empty certificate for the
        // local rows.
        QCOMPARE(sharedDatabase::load(), db);
    }

    void describesTheConnection() {
        QCOMPARE(sharedDatabase::describe(valid()), QStringLiteral("caisse@192.168.1.10:5433/boutique"));
    }

    // The password file's two usual mistakes are named, not left to stderr.
    void passwordFileMistakes_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("host");
        // The expected text is only a part of the message; the test also requires the message to
        // start with the file's path.
        QTest::addColumn<QString>("problem"); // a part of the text; empty: no problem
        QTest::newRow("right") << QByteArray("localhost:5433:boutique:caisse:secret\n") << 0600 << "localhost"
                               << "";
        // A comment line is skipped, and wildcard fields match any server, port and database.
        QTest::newRow("wildcards") << QByteArray("# the shop\n*:*:*:caisse:secret\n") << 0600 << "localhost"
                                   << "";
        // The first line splits on its colons into "", "", "1" and so on, so it does not match
        // ::1. The second line escapes the colons, which makes its server field read as ::1, so a
        // matching line is found.
        QTest::newRow("escaped colon")
            << QByteArray("::1:5433:boutique:caisse:secret\n\\:\\:1:5433:boutique:caisse:s\n") << 0600
            << "::1"
            << "";
        // The client library ignores a password file that group or others can read, so mode 0644
        // must be reported along with the chmod 600 advice.
        QTest::newRow("readable by others")
            << QByteArray("localhost:5433:boutique:caisse:secret\n") << 0644 << "localhost"
            << "est lisible par d’autres utilisateurs : PostgreSQL l’ignore. "
               "Rendez-le lisible par vous seul (chmod 600 ";
        QTest::newRow("address against name")
            << QByteArray("127.0.0.1:5433:boutique:caisse:secret\n") << 0600 << "localhost"
            << "n’a pas de ligne pour le serveur « localhost », le port 5433, la base « boutique » et "
               "l’utilisateur « caisse » (il nomme le serveur « 127.0.0.1 ») : le serveur doit y être écrit "
               "exactement comme dans « Serveur ».";
        QTest::newRow("another user")
            << QByteArray("localhost:5433:boutique:gerant:secret\n") << 0600 << "localhost"
            << "n’a pas de ligne pour le serveur « localhost », le port 5433, la base "
               "« boutique » et l’utilisateur « caisse ».";
        // A socket-folder host matches lines written for localhost.
        QTest::newRow("default socket is localhost")
            << QByteArray("localhost:5433:boutique:caisse:secret\n") << 0600 << "/var/run/postgresql"
            << "";
    }
    void passwordFileMistakes() {
        QFETCH(QByteArray, content);
        QFETCH(int, mode);
        QFETCH(QString, host);
        QFETCH(QString, problem);
        const QString path = m_dir.filePath(QStringLiteral("pgpass"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        // The mode is set explicitly, since the mode given at creation depends on the umask.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)) == 0);
        qputenv("PGPASSFILE", QFile::encodeName(path));
        SharedDatabase db = valid();
        db.host = host;
        const QString found = sharedDatabase::passwordFileProblem(db);
        // PGPASSFILE is removed before the comparisons, so a failure cannot leave it set for later
        // tests.
        qunsetenv("PGPASSFILE");
        if (problem.isEmpty())
            QCOMPARE(found, QString());
        else
            QVERIFY2(found.startsWith(QStringLiteral("Le fichier ") + path) && found.contains(problem),
                     qPrintable(found));
    }

    void passwordFileFollowsTheClientLibrary() {
        qunsetenv("PGPASSFILE");
        // Without PGPASSFILE, the path is .pgpass in the home folder; with it set, the variable's
        // value is used as given.
        QCOMPARE(sharedDatabase::passwordFile(), QDir::home().filePath(QStringLiteral(".pgpass")));
        qputenv("PGPASSFILE", "/srv/caisse/.pgpass");
        QCOMPARE(sharedDatabase::passwordFile(), QStringLiteral("/srv/caisse/.pgpass"));
        qunsetenv("PGPASSFILE");
    }
};

QTEST_GUILESS_MAIN(TestSharedDatabase)
#include "tst_SharedDatabase.moc"
