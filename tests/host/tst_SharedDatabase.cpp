#include "host/DiagnosticLog.h"
#include "host/Printing.h"
#include "host/SharedDatabase.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace korivano;

namespace {

SharedDatabase valid() {
    SharedDatabase db;
    db.used = true;
    db.host = QStringLiteral("192.168.1.10");
    db.port = 5433;
    db.database = QStringLiteral("boutique");
    db.user = QStringLiteral("caisse");
    db.sslmode = QStringLiteral("require");
    return db;
}

} // namespace

// How this counter reaches the shared database: kept in its own local file, read
// back whatever became of that file, checked as the owner types it.
class TestSharedDatabase : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_file;

    void writeFile(const QByteArray& bytes) {
        QFile file(m_file);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
    }

private Q_SLOTS:
    void initTestCase() {
        m_file = m_dir.filePath(QStringLiteral("local-settings.json"));
        localConfig::setFilePath(m_file);
        diagnosticLog::setPath(m_dir.filePath(QStringLiteral("korivano.log")));
    }
    void init() { QFile::remove(m_file); }

    void validation_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("problemField"); // empty: accepted
        QTest::addColumn<QString>("message");
        const QString noName = QStringLiteral("Ce champ contient un caractère non autorisé.");
        QTest::newRow("valid") << ""
                               << ""
                               << ""
                               << "";
        QTest::newRow("socket folder") << "host"
                                       << "/var/run/postgresql"
                                       << ""
                                       << "";
        QTest::newRow("accented name") << "database"
                                       << "boutique_été"
                                       << ""
                                       << "";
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
        QTest::newRow("NUL in host") << "host" << QStringLiteral("serveur") + QChar(0) << "host" << noName;
        QTest::newRow("NUL in user") << "user" << QString(QChar(0)) << "user" << noName;
        QTest::newRow("63 bytes") << "user" << QString(63, u'u') << ""
                                  << "";
        QTest::newRow("64 bytes") << "user" << QString(64, u'u') << "user"
                                  << "Ce nom est trop long pour PostgreSQL (63 octets au plus).";
        // 32 characters, 64 bytes: the server counts bytes.
        QTest::newRow("64 bytes in accents") << "database" << QString(32, u'é') << "database"
                                             << "Ce nom est trop long pour PostgreSQL (63 octets au plus).";
        QTest::newRow("blank around") << "user"
                                      << " caisse"
                                      << "user"
                                      << "Ce champ ne doit pas commencer ni finir par une espace.";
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
        QTest::newRow("unknown sslmode") << "sslmode"
                                         << "always"
                                         << "sslmode"
                                         << "Choisissez un mode de chiffrement de la liste.";
        QTest::newRow("verify-full") << "sslmode"
                                     << "verify-full"
                                     << ""
                                     << "";
    }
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
        else if (field == QLatin1String("sslmode"))
            db.sslmode = value;
        const auto problem = sharedDatabase::validate(db);
        QCOMPARE(problem ? problem->field : QString(), problemField);
        QCOMPARE(problem ? problem->message : QString(), message);
    }

    // Saved beside the printing choices, neither overwriting the other, and read back as saved.
    void savedBesideThePrintingChoices() {
        PrintSettings printing;
        printing.printer = QStringLiteral("Epson");
        printing.copies = 2;
        QVERIFY(localConfig::savePrintSettings(printing));
        QVERIFY(sharedDatabase::save(valid()));
        QCOMPARE(sharedDatabase::load(), valid());
        QCOMPARE(localConfig::printSettings().printer, QStringLiteral("Epson"));
        printing.copies = 3;
        QVERIFY(localConfig::savePrintSettings(printing));
        QCOMPARE(sharedDatabase::load(), valid());
        // Never a password in the file.
        QFile file(m_file);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("password"));
    }

    // Whatever became of the file, the counter starts, on its own database unless the
    // description is whole and right.
    void damagedFilesGiveTheLocalDatabase_data() {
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
        QTest::newRow("no user") << QByteArray(R"({"sharedDatabase": {"used": true, "host": "srv"}})")
                                 << false << "srv" << 5432;
        QTest::newRow("port as text")
            << QByteArray(R"({"sharedDatabase": {"used": true, "host": "srv", "user": "u", "port": "5432"}})")
            << false << "srv" << 0;
        QTest::newRow("port out of range")
            << QByteArray(R"({"sharedDatabase": {"used": true, "host": "srv", "user": "u", "port": 70000}})")
            << false << "srv" << 0;
        QTest::newRow("port with decimals")
            << QByteArray(R"({"sharedDatabase": {"used": true, "host": "srv", "user": "u", "port": 5432.5}})")
            << false << "srv" << 0;
        QTest::newRow("host not text")
            << QByteArray(R"({"sharedDatabase": {"used": true, "host": 12, "user": "u"}})") << false << ""
            << 5432;
        QTest::newRow("used not a boolean")
            << QByteArray(R"({"sharedDatabase": {"used": "yes", "host": "srv", "user": "u"}})") << false
            << "srv" << 5432;
        QTest::newRow("partial, defaults filled")
            << QByteArray(R"({"sharedDatabase": {"used": true, "host": "srv", "user": "u"}})") << true
            << "srv" << 5432;
    }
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
        QCOMPARE(db.sslmode, QStringLiteral("prefer"));
    }

    void clientLibraryParameters() {
        using Params = std::vector<std::pair<std::string, std::string>>;
        QCOMPARE(sharedDatabase::connectionParameters(valid()), (Params{{"host", "192.168.1.10"},
                                                                        {"port", "5433"},
                                                                        {"dbname", "boutique"},
                                                                        {"user", "caisse"},
                                                                        {"sslmode", "require"}}));
        QCOMPARE(sharedDatabase::describe(valid()), QStringLiteral("caisse@192.168.1.10:5433/boutique"));
    }

    void passwordFileFollowsTheClientLibrary() {
        qunsetenv("PGPASSFILE");
        QCOMPARE(sharedDatabase::passwordFile(), QDir::home().filePath(QStringLiteral(".pgpass")));
        qputenv("PGPASSFILE", "/srv/caisse/.pgpass");
        QCOMPARE(sharedDatabase::passwordFile(), QStringLiteral("/srv/caisse/.pgpass"));
        qunsetenv("PGPASSFILE");
    }
};

QTEST_GUILESS_MAIN(TestSharedDatabase)
#include "tst_SharedDatabase.moc"
