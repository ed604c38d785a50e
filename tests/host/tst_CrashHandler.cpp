/*
 * Checks that the installed crash handlers write into the diagnostic log the signal's name and
 * number, one backtrace line per frame and an end marker, and that Qt critical and fatal messages
 * reach the same log. Each case forks a child process that sets the log path, installs the
 * handlers and then crashes. The parent waits for the child, checks that it still died by the same
 * signal, and reads the log.
 */
#include "host/CrashHandler.h"
#include "host/DiagnosticLog.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace korivano;

namespace {

// Runs body in a child process that installs the handlers first; gives the
// signal that ended the child (0 when it exited).
int crashInChild(const QString& log, const std::function<void()>& body) {
    // Forking means the crash ends only the child, while the test process goes on to read the log.
    const pid_t child = ::fork();
    if (child == 0) {
        const struct rlimit noCore {};
        ::setrlimit(RLIMIT_CORE, &noCore); // no core file left behind by the test
        diagnosticLog::setPath(log);
        qInstallMessageHandler(nullptr); // Qt's own handler behind ours, not the test framework's
        // If the handlers cannot be installed, exit code 3 is a normal exit. crashInChild then
        // reports 0, which fails the signal comparison.
        if (!crashHandler::install(log))
            ::_exit(3);
        crashHandler::routeQtMessagesToLog();
        // body is expected never to return. If it does, _exit(0) also yields 0 and fails the
        // check.
        body();
        ::_exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return -1;
    // Gives -1 when fork or wait fails, the terminating signal when the child was killed, and 0 on
    // any normal exit.
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

QString readLog(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The pointer is volatile and global, and the writing function is never inlined, so the null write
// is actually performed from a frame of its own.
volatile int* g_nowhere = nullptr;

[[gnu::noinline]] void writeThroughNull() {
    *g_nowhere = 1;
}

} // namespace

class TestCrashHandler : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fatalSignalLeavesSignalAndBacktraceInLog_data() {
        QTest::addColumn<int>("sig");
        QTest::addColumn<QString>("name");
        // Each row pairs a signal with the name the log is expected to print for it.
        QTest::newRow("segmentation fault") << int(SIGSEGV) << "SIGSEGV";
        QTest::newRow("abort") << int(SIGABRT) << "SIGABRT";
        QTest::newRow("bus error") << int(SIGBUS) << "SIGBUS";
        QTest::newRow("arithmetic") << int(SIGFPE) << "SIGFPE";
    }
    void fatalSignalLeavesSignalAndBacktraceInLog() {
        QFETCH(int, sig);
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString log = dir.filePath("korivano.log");
        const int ended = crashInChild(log, [sig] {
            if (sig == SIGSEGV)
                writeThroughNull();
            else if (sig == SIGABRT)
                std::abort();
            else
                ::raise(sig);
        });
        QCOMPARE(ended, sig); // the process still ends by its signal
        const QString text = readLog(log);
        // Expects text such as "signal SIGABRT (6)" on Linux: the name, then the number in
        // parentheses.
        QVERIFY2(text.contains(QStringLiteral("signal %1 (%2)").arg(name).arg(sig)), qPrintable(text));
        // One line per frame, naming this program, down to the end marker.
        QVERIFY2(text.contains(QStringLiteral("tst_CrashHandler(")), qPrintable(text));
        // At least three frames must carry an address written as "[0x".
        QVERIFY(text.count(QStringLiteral("[0x")) >= 3);
        QVERIFY(text.contains(QStringLiteral("*** fin de la pile")));
    }

    void qtCriticalAndFatalMessagesReachTheLog() {
        QTemporaryDir dir;
        const QString log = dir.filePath("korivano.log");
        const int ended = crashInChild(log, [] {
            qCritical("base de données verrouillée");
            qFatal("fenêtre impossible à créer");
        });
        // qFatal aborts the process, so the child ends by SIGABRT.
        QCOMPARE(ended, int(SIGABRT));
        const QString text = readLog(log);
        QVERIFY2(text.contains(QStringLiteral("Qt : base de données verrouillée")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Qt (fatal) : fenêtre impossible à créer")), qPrintable(text));
        // The fatal message must appear in the log before the signal report.
        QVERIFY(text.indexOf(QStringLiteral("fenêtre impossible")) < text.indexOf(QStringLiteral("SIGABRT")));
    }
};

QTEST_GUILESS_MAIN(TestCrashHandler)
#include "tst_CrashHandler.moc"
