#include "host/DiagnosticLog.h"
#include "store/Integrity.h"
#include "store/Schema.h"
#include "store/Seed.h"
#include "store/Sqlite.h"
#include "store/Store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

using namespace korivano;

namespace {

// A SQLite file system that kills its own process (SIGKILL, as kill -9 does)
// just before its n-th change to a file: a create, write, truncate, sync or
// delete. Installed in a child process only, so every moment of a write can be
// cut in turn.
namespace killer {

sqlite3_vfs* base = nullptr;
sqlite3_vfs vfs;
sqlite3_io_methods methods;
long left = 0;

struct File {
    sqlite3_file file;
    sqlite3_file* real;
};

sqlite3_file* real(sqlite3_file* f) {
    return reinterpret_cast<File*>(f)->real;
}

void change() {
    if (--left == 0)
        ::raise(SIGKILL);
}

int close(sqlite3_file* f) {
    return real(f)->pMethods->xClose(real(f));
}
int read(sqlite3_file* f, void* buffer, int n, sqlite3_int64 offset) {
    return real(f)->pMethods->xRead(real(f), buffer, n, offset);
}
int write(sqlite3_file* f, const void* buffer, int n, sqlite3_int64 offset) {
    change();
    return real(f)->pMethods->xWrite(real(f), buffer, n, offset);
}
int truncate(sqlite3_file* f, sqlite3_int64 size) {
    change();
    return real(f)->pMethods->xTruncate(real(f), size);
}
int sync(sqlite3_file* f, int flags) {
    change();
    return real(f)->pMethods->xSync(real(f), flags);
}
int fileSize(sqlite3_file* f, sqlite3_int64* size) {
    return real(f)->pMethods->xFileSize(real(f), size);
}
int lock(sqlite3_file* f, int level) {
    return real(f)->pMethods->xLock(real(f), level);
}
int unlock(sqlite3_file* f, int level) {
    return real(f)->pMethods->xUnlock(real(f), level);
}
int checkReservedLock(sqlite3_file* f, int* out) {
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int fileControl(sqlite3_file* f, int op, void* arg) {
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int sectorSize(sqlite3_file* f) {
    return real(f)->pMethods->xSectorSize(real(f));
}
int deviceCharacteristics(sqlite3_file* f) {
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
int shmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
}
int shmLock(sqlite3_file* f, int offset, int n, int flags) {
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void shmBarrier(sqlite3_file* f) {
    real(f)->pMethods->xShmBarrier(real(f));
}
int shmUnmap(sqlite3_file* f, int deleteFlag) {
    return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
}
int fetch(sqlite3_file* f, sqlite3_int64 offset, int n, void** out) {
    return real(f)->pMethods->xFetch(real(f), offset, n, out);
}
int unfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) {
    return real(f)->pMethods->xUnfetch(real(f), offset, p);
}

int open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    if (flags & SQLITE_OPEN_CREATE)
        change();
    auto* file = reinterpret_cast<File*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    const int rc = base->xOpen(base, name, file->real, flags, outFlags);
    file->file.pMethods = file->real->pMethods ? &methods : nullptr;
    return rc;
}
int remove(sqlite3_vfs*, const char* name, int syncDir) {
    change();
    return base->xDelete(base, name, syncDir);
}
int access(sqlite3_vfs*, const char* name, int flags, int* out) {
    return base->xAccess(base, name, flags, out);
}
int fullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
    return base->xFullPathname(base, name, n, out);
}

void install(long killAt) {
    left = killAt;
    base = sqlite3_vfs_find(nullptr);
    methods = {3,
               close,
               read,
               write,
               truncate,
               sync,
               fileSize,
               lock,
               unlock,
               checkReservedLock,
               fileControl,
               sectorSize,
               deviceCharacteristics,
               shmMap,
               shmLock,
               shmBarrier,
               shmUnmap,
               fetch,
               unfetch};
    vfs = *base;
    vfs.zName = "killer";
    vfs.szOsFile = static_cast<int>(sizeof(File)) + base->szOsFile;
    vfs.xOpen = open;
    vfs.xDelete = remove;
    vfs.xAccess = access;
    vfs.xFullPathname = fullPathname;
    sqlite3_vfs_register(&vfs, 1);
}

} // namespace killer

// Runs body in a child process that is killed just before its killAt-th change
// to a file. True when it was killed, false when body ran to its end first.
template <typename F> bool killedAt(long killAt, F&& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        killer::install(killAt);
        int code = 0;
        try {
            body();
        } catch (...) {
            code = 3;
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        return true;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        qFatal("the child process failed with status %d", status);
    return false;
}

QByteArray fileHash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The files of a folder with their contents' digests.
QStringList folderState(const QString& folder) {
    QStringList state;
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name))
        state << name + QLatin1Char(' ') + QString::fromLatin1(fileHash(QDir(folder).filePath(name)).toHex());
    return state;
}

// What a sound first start leaves: the current version, the default records.
void verifyStartsNormally(const QString& path) {
    const auto problem = quickCheck(path);
    QVERIFY2(!problem, problem ? problem->c_str() : "");
    try {
        Store store(path);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        seedDefaults(store, now, now);
        QCOMPARE(store.schemaVersion(), schema::kCurrentVersion);
        QCOMPARE(store.count("settings"), int64_t(1));
        QCOMPARE(store.count("serviceItems"), int64_t(7));
        QCOMPARE(store.count("cyberSettings"), int64_t(1));
        QVERIFY(!QFile::exists(path + "-journal"));
    } catch (const StoreError& e) {
        QFAIL(e.what());
    }
}

} // namespace

class TestInterrupted : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_logDir.isValid());
        diagnosticLog::setPath(m_logDir.filePath("korivano.log"));
    }

    void capturedFirstStartOpens() {
        // The state a first start killed while it created the file leaves: the
        // file's first page written, the 512-byte hot journal of an empty file
        // beside it (captured with the killer file system above, killed as it
        // was about to delete the journal). A read-only look cannot read it.
        QTemporaryDir dir;
        const QString path = dir.filePath("KorivanoDB.sqlite");
        const QString fixture = QFINDTESTDATA("store/fixtures/interrupted-first-start.sqlite");
        QVERIFY(!fixture.isEmpty());
        QVERIFY(QFile::copy(fixture, path));
        QVERIFY(QFile::copy(fixture + "-journal", path + "-journal"));
        QCOMPARE(QFileInfo(path).size(), qint64(4096));
        QCOMPARE(QFileInfo(path + "-journal").size(), qint64(512));

        verifyStartsNormally(path);
    }

    void everyKillDuringCreationStartsNormallyNextTime() {
        // The first start (creation, upgrade to the current version, default
        // records) killed before each of its changes to a file in turn.
        // A kill, unlike a power cut, loses nothing the system was given: the
        // files may live in memory, which spares two hundred runs their syncs.
        const QString base = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm")
                                                                                : QDir::tempPath();
        long killAt = 1;
        int kills = 0;
        for (;; ++killAt) {
            QTemporaryDir dir(base + QStringLiteral("/korivano-XXXXXX"));
            const QString path = dir.filePath("KorivanoDB.sqlite");
            const bool killed = killedAt(killAt, [&] {
                Store store(path);
                const QDateTime now = QDateTime::currentDateTimeUtc();
                seedDefaults(store, now, now);
            });
            if (!killed)
                break;
            ++kills;
            verifyStartsNormally(path);
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("killed before change %1").arg(killAt)));
        }
        QVERIFY2(kills > 20, qPrintable(QString::number(kills)));
        qInfo("%d kills", kills);
    }

    void laterVersionInterruptedWriteIsRolledBackThenRefused() {
        // A later version killed in the middle of a write: its journal is rolled
        // back, which puts back the bytes it last committed, and nothing more.
        QTemporaryDir dir;
        const QString path = dir.filePath("future.sqlite");
        {
            SqliteDb db(path);
            db.exec("CREATE TABLE future (x)");
            db.exec("PRAGMA user_version = " + std::to_string(schema::kCurrentVersion + 1));
        }
        const QByteArray committed = fileHash(path);
        // Killed late enough that the file already holds the new rows beside its hot journal.
        for (long killAt = 1;; ++killAt) {
            QVERIFY(QFile::remove(path));
            QFile::remove(path + "-journal");
            {
                SqliteDb db(path);
                db.exec("CREATE TABLE future (x)");
                db.exec("PRAGMA user_version = " + std::to_string(schema::kCurrentVersion + 1));
            }
            QCOMPARE(fileHash(path), committed);
            const bool killed = killedAt(killAt, [&] {
                SqliteDb db(path);
                db.exec("INSERT INTO future VALUES (zeroblob(20000))");
            });
            QVERIFY(killed);
            if (QFile::exists(path + "-journal") && fileHash(path) != committed)
                break;
        }
        try {
            Store store(path);
            QFAIL("a later version must not open");
        } catch (const StoreError& e) {
            QCOMPARE(e.userMessage(), storeMessages::laterVersion);
        }
        QCOMPARE(fileHash(path), committed);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"future.sqlite"});
    }

    void laterVersionInWriteAheadLogModeLeavesNoTraces() {
        QTemporaryDir dir;
        const QString path = dir.filePath("future.sqlite");
        {
            SqliteDb db(path);
            db.exec("PRAGMA journal_mode = WAL");
            db.exec("CREATE TABLE future (x)");
            db.exec("PRAGMA user_version = " + std::to_string(schema::kCurrentVersion + 1));
        }
        const QStringList before = folderState(dir.path());
        QCOMPARE(before.size(), 1);
        QVERIFY_THROWS_EXCEPTION(StoreError, Store store(path));
        QCOMPARE(folderState(dir.path()), before);
    }

    void quickCheckLeavesTheFolderAsFound_data() {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("sound") << false;
        QTest::newRow("damaged") << true;
    }

    void quickCheckLeavesTheFolderAsFound() {
        QFETCH(bool, damaged);
        QTemporaryDir dir;
        const QString path = dir.filePath("KorivanoDB.sqlite");
        {
            Store store(path);
            std::vector<Record> many;
            for (int i = 0; i < 2000; ++i)
                many.push_back(
                    Json{{"type", "service"}, {"description", std::string(200, 'x')}, {"amount", i}});
            store.addMany("transactions", std::move(many));
        }
        if (damaged) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.seek(file.size() / 2));
            file.write(QByteArray(4096, '\x5a'));
        }
        const QStringList before = folderState(dir.path());
        QCOMPARE(before.size(), 1); // in write-ahead-log mode, without its log
        QCOMPARE(quickCheck(path).has_value(), damaged);
        QCOMPARE(folderState(dir.path()), before);
    }

private:
    QTemporaryDir m_logDir;
};

QTEST_GUILESS_MAIN(TestInterrupted)
#include "tst_Interrupted.moc"
