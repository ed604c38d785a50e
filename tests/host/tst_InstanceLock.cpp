/*
 * Checks three things: the lock that stops a second copy from opening the same data folder, the
 * French messages given for each outcome of that lock, and the owner-only permissions that the
 * data folder, its files and the diagnostic log end up with. init points the diagnostic log at a
 * fresh path in the shared temporary folder and deletes that log before each test, so a test can
 * tell whether anything was logged. The lock tests call InstanceLock::acquire and then pass its
 * outcome to message and statusText. The permission test calls appPaths::secureDataFolder and
 * reads the resulting modes with stat.
 */
#include "host/AppPaths.h"
#include "host/DiagnosticLog.h"
#include "host/InstanceLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace korivano;

namespace {
// Keeps only the permission bits, the mask 07777, which covers setuid, setgid, sticky and rwx, so
// comparisons ignore the file-type bits; a path that stat cannot read gives -1, which matches no
// expected mode. For example, a file created 0644 gives 420, which equals the octal literal 0644.
int modeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}
// A log that cannot be opened reads as an empty string, so the contains() checks that follow fail
// cleanly instead of aborting.
QString readLog(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
} // namespace

class TestInstanceLock : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test function and every data row. m_dir lives as long as the test object,
    // so folders made by earlier tests remain, but the log is always gone at the start, which is
    // what the check of an absent log relies on.
    void init() {
        QVERIFY(m_dir.isValid());
        diagnosticLog::setPath(m_dir.filePath("korivano.log"));
        QFile::remove(m_dir.filePath("korivano.log"));
    }

    void secondCopyIsToldItIsAlreadyOpen() {
        const QString folder = m_dir.filePath("data");
        QDir().mkpath(folder);
        InstanceLock first(folder);
        QCOMPARE(first.acquire(), InstanceLock::Outcome::Locked);
        // The lock file is expected to be readable and writable by its owner alone.
        QCOMPARE(modeOf(folder + "/korivano.lock"), 0600);
        InstanceLock second(folder);
        // The first lock is still in scope and holds the folder, so this second InstanceLock on
        // the same path must report AlreadyOpen rather than Locked.
        const auto outcome = second.acquire(50);
        QCOMPARE(outcome, InstanceLock::Outcome::AlreadyOpen);
        QCOMPARE(
            second.message(outcome),
            QStringLiteral("KORIVANO est déjà ouvert sur cet ordinateur. Utilisez la fenêtre déjà ouverte. "
                           "Cette copie va se fermer."));
        QCOMPARE(InstanceLock::statusText(outcome), QStringLiteral("KORIVANO est déjà ouvert."));
        // A second copy is an expected situation, so acquire must not create the log at all.
        QVERIFY(!QFile::exists(m_dir.filePath("korivano.log"))); // nothing wrong to log
    }

    void unwritableFolderIsNamedAndLogged_data() {
        QTest::addColumn<bool>("readOnlyFolder");
        QTest::newRow("a file where the folder should be") << false;
        QTest::newRow("read-only folder") << true;
    }
    // One row puts a regular file where the folder should be; the other uses a real folder that
    // has only owner read and execute. Both must give FolderNotWritable, and the log must name the
    // path along with the system's error text and errno.
    void unwritableFolderIsNamedAndLogged() {
        QFETCH(bool, readOnlyFolder);
        QString folder;
        QString cause;
        if (readOnlyFolder) {
            // Root ignores the permission bits, so for root the read-only row would succeed in
            // locking; only that row is skipped.
            if (::geteuid() == 0)
                QSKIP("root writes into read-only folders; the other row covers it");
            folder = m_dir.filePath("locked");
            QDir().mkpath(folder);
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
            cause = QStringLiteral("Permission denied (os error 13)");
        } else {
            QFile blocker(m_dir.filePath("blocker"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            folder = blocker.fileName();
            cause = QStringLiteral("Not a directory (os error 20)");
        }
        InstanceLock lock(folder);
        const auto outcome = lock.acquire(50);
        if (readOnlyFolder)
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(outcome, InstanceLock::Outcome::FolderNotWritable);
        const QString message = lock.message(outcome);
        QVERIFY(
            message.startsWith(QStringLiteral("Le dossier des données de KORIVANO ne peut pas être écrit")));
        QVERIFY2(message.contains(folder), qPrintable(message));
        // The folder message must not fall back to the already-open wording.
        QVERIFY(!message.contains(QStringLiteral("déjà ouvert")));
        const QString log = readLog(m_dir.filePath("korivano.log"));
        QVERIFY2(log.contains(folder) && log.contains(cause), qPrintable(log));
    }

    // Everything starts out readable by others, with folders at 0755 and files at 0644. After
    // secureDataFolder the data folder and both subfolders must be 0700 and every listed file
    // 0600, so the call has to descend into subfolders as well.
    void dataFolderAndItsFilesAreForTheUserOnly() {
        const QString folder = m_dir.filePath("open");
        QDir().mkpath(folder);
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        const QStringList files{"KorivanoDB.sqlite", "KorivanoDB.sqlite-wal", "KorivanoDB.sqlite-shm",
                                "korivano.log", "korivano.lock"};
        for (const QString& name : files) {
            QFile f(folder + "/" + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        }
        // The automatic copies, as earlier builds left them.
        const QStringList copies{"backups/Sauvegarde_KORIVANO_20240101_080000.json",
                                 "safety/Sauvegarde_KORIVANO_20240102_080000.json"};
        for (const QString& name : copies) {
            QDir().mkpath(QFileInfo(folder + "/" + name).absolutePath());
            ::chmod(QFile::encodeName(QFileInfo(folder + "/" + name).absolutePath()).constData(), 0755);
            QFile f(folder + "/" + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        }
        appPaths::secureDataFolder(folder);
        QCOMPARE(modeOf(folder), 0700);
        for (const QString& name : files + copies)
            QCOMPARE(modeOf(folder + "/" + name), 0600);
        QCOMPARE(modeOf(folder + "/backups"), 0700);
        QCOMPARE(modeOf(folder + "/safety"), 0700);

        // A log created afresh is private too, whatever the umask.
        const mode_t oldMask = ::umask(022);
        diagnosticLog::write(QStringLiteral("essai"));
        ::umask(oldMask);
        QCOMPARE(modeOf(m_dir.filePath("korivano.log")), 0600);
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestInstanceLock)
#include "tst_InstanceLock.moc"
