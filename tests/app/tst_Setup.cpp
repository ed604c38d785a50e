// korivano-setup run as a program, with its home and configuration folders in a
// temporary folder: asking for help or mistyping an option writes nothing.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// What one run of the program left behind. The exit code stays at -1 when the process did not
// finish normally within the wait, so any later comparison with 0 or 2 fails instead of passing on
// stale output.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Every file and folder under root, so that "nothing written" means nothing at all.
QStringList everythingUnder(const QString& root) {
    QStringList found;
    // Hidden is needed because the configuration and data folders start with a dot. AllEntries
    // also lists folders, so an empty folder created by the program counts as written.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(root).relativeFilePath(it.next());
    // Sorted, so that the comparison does not depend on the order in which the iterator walks the
    // tree.
    found.sort();
    return found;
}

} // namespace

class TestSetup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // init runs before every test function and before every data row, so each run starts from an
    // empty home. Resetting the pointer destroys the previous temporary folder.
    void init() {
        m_home.reset(new QTemporaryDir);
        QVERIFY(m_home->isValid());
    }

    // Help exits with 0 and any unknown argument with 2. The rows with --force first check that
    // help still wins after it, and that the option reported is the unknown one, not --force.
    void helpAndUnknownOptionsChangeNothing_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << 0;
        QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << 0;
        QTest::newRow("--force --help")
            << QStringList{QStringLiteral("--force"), QStringLiteral("--help")} << 0;
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--aide")} << 2;
        QTest::newRow("unknown after --force")
            << QStringList{QStringLiteral("--force"), QStringLiteral("-x")} << 2;
        QTest::newRow("a word") << QStringList{QStringLiteral("admin")} << 2;
    }
    void helpAndUnknownOptionsChangeNothing() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        const Run run = setup(arguments);
        QCOMPARE(run.exitCode, exitCode);
        // With help, the usage goes to standard output. After an unknown argument, it goes to
        // standard error with the error code.
        const QString usage = exitCode == 0 ? run.out : run.err;
        QVERIFY2(usage.contains(QStringLiteral("Utilisation : korivano-setup [--force]")), qPrintable(usage));
        QVERIFY(usage.contains(QStringLiteral("--help")));
        if (exitCode != 0)
            QVERIFY(run.err.startsWith(QStringLiteral("Option inconnue : ") + arguments.last()));
        QVERIFY(!usage.contains(QStringLiteral("Mots de passe initiaux enregistrés")));
        // An empty list means not even the configuration folder was created.
        QCOMPARE(everythingUnder(m_home->path()), QStringList());

        // With passwords already supplied, the file stays as it was.
        QCOMPARE(setup({}).exitCode, 0);
        // The first run without arguments writes the accounts file, so the rerun below has
        // something to leave alone.
        const QByteArray supplied = readConfig();
        QVERIFY(!supplied.isEmpty());
        QCOMPARE(setup(arguments).exitCode, exitCode);
        // The file is compared byte for byte, so even a rewrite with the same content would have
        // to keep every byte.
        QCOMPARE(readConfig(), supplied);
    }

    // Without a terminal it draws two passwords, prints them once and keeps only
    // their hashes; a second run leaves them, --force replaces them.
    void suppliesThePasswordsOnce() {
        // Standard input is the null device, so the program sees no terminal and draws the
        // passwords itself.
        const Run first = setup({});
        QCOMPARE(first.exitCode, 0);
        QVERIFY(first.out.contains(QStringLiteral("Propriétaire (admin) : ")));
        const QByteArray written = readConfig();
        QVERIFY(!written.isEmpty());
        // The owner's password is the text after the label, up to the end of that line.
        const QString owner =
            first.out.section(QStringLiteral("Propriétaire (admin) : "), 1).section('\n', 0, 0);
        QCOMPARE(owner.size(), 14);
        // Only a hash is kept, so the printed password must not appear in the file as UTF-8.
        QVERIFY(!written.contains(owner.toUtf8()));

        const Run again = setup({});
        QCOMPARE(again.exitCode, 0);
        // The second run without --force says how to replace the passwords and leaves the file
        // unchanged.
        QVERIFY(again.out.contains(QStringLiteral("Relancez avec --force")));
        QCOMPARE(readConfig(), written);

        QCOMPARE(setup({QStringLiteral("--force")}).exitCode, 0);
        QVERIFY(readConfig() != written);
    }

private:
    // HOME and both XDG folders point inside the temporary home, so everything the program writes
    // lands under m_home. The program is started from the path in the KORIVANO_SETUP macro.
    Run setup(const QStringList& arguments) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home->path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home->filePath(QStringLiteral(".config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home->filePath(QStringLiteral(".local/share")));
        process.setProcessEnvironment(env);
        process.setStandardInputFile(QProcess::nullDevice());
        process.start(QStringLiteral(KORIVANO_SETUP), arguments);
        Run run;
        // Waits up to 60 seconds. On a timeout or a crash, the default Run, with exit code -1, is
        // returned.
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
            return run;
        run.exitCode = process.exitCode();
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    // Reads the file under the XDG configuration folder set in setup. An empty array stands for a
    // missing file, which is why the tests check that it is not empty after a run that writes.
    QByteArray readConfig() const {
        QFile file(m_home->filePath(QStringLiteral(".config/KORIVANO/KORIVANO/initial-accounts.json")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Replaced in init for every test and data row.
    std::unique_ptr<QTemporaryDir> m_home;
};

QTEST_GUILESS_MAIN(TestSetup)
#include "tst_Setup.moc"
