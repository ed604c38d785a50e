/*
 * Records fatal signals and Qt's critical messages in the log. install opens the log descriptor,
 * runs backtrace once in advance, sets an alternate stack and registers onFatalSignal for four
 * signals. From then on the handler writes only through write(2) on that descriptor, then
 * re-raises the signal. Calling install again replaces the descriptor and closes the old one.
 */
#include "host/CrashHandler.h"

#include "host/DiagnosticLog.h"

#include <QFile>
#include <QtGlobal>

#include <array>
#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace korivano::crashHandler {

namespace {

int g_logFd = -1;
QtMessageHandler g_previousHandler = nullptr;
// Room to report a stack overflow, where the thread's own stack is spent.
std::array<char, 64 * 1024> g_alternateStack;

constexpr std::array<int, 4> kSignals{SIGSEGV, SIGABRT, SIGBUS, SIGFPE};

const char* signalName(int sig) {
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGABRT:
        return "SIGABRT";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    default:
        return "signal";
    }
}

// Async-signal-safe only from here: write(2) on the open descriptor, no allocation.
void put(const char* text) {
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(g_logFd, text, left);
        // A failed or zero-length write ends the message, so the loop cannot spin forever.
        if (n <= 0)
            return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

void onFatalSignal(int sig) {
    if (g_logFd >= 0) {
        char number[16];
        // The signal number is formatted by hand because printf-style calls are not
        // async-signal-safe. For 11, '1' and '1' are written backward from the NUL, and number + i
        // then points at "11".
        int i = sizeof number - 1;
        number[i] = '\0';
        int value = sig;
        do {
            number[--i] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value > 0 && i > 0);
        put("*** KORIVANO arrêté par le signal ");
        put(signalName(sig));
        put(" (");
        put(number + i);
        put("), pile d’appels :\n");
        void* frames[64];
        const int count = ::backtrace(frames, 64);
        ::backtrace_symbols_fd(frames, count, g_logFd);
        put("*** fin de la pile\n");
        ::fsync(g_logFd);
    }
    // The default action ends the process as the signal would have (core dump included).
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void onQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Only critical and fatal messages reach the log; every message still goes on to the earlier
    // handler.
    if (type == QtCriticalMsg || type == QtFatalMsg)
        diagnosticLog::write(
            (type == QtFatalMsg ? QStringLiteral("Qt (fatal) : ") : QStringLiteral("Qt : ")) + message);
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

} // namespace

bool install(const QString& logPath) {
    const int fd =
        ::open(QFile::encodeName(logPath).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    if (g_logFd >= 0)
        ::close(g_logFd);
    g_logFd = fd;
    // backtrace() loads its unwinder on first use, which allocates: do it now.
    void* warmUp[4];
    ::backtrace(warmUp, 4);

    stack_t alternate{};
    alternate.ss_sp = g_alternateStack.data();
    alternate.ss_size = g_alternateStack.size();
    ::sigaltstack(&alternate, nullptr);
    struct sigaction action {};
    action.sa_handler = onFatalSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND restores the default action on entry, so a fault inside the handler ends the
    // process instead of recursing; SA_ONSTACK runs it on the alternate stack.
    action.sa_flags = SA_ONSTACK | SA_RESETHAND;
    for (int sig : kSignals)
        ::sigaction(sig, &action, nullptr);
    return true;
}

void routeQtMessagesToLog() {
    const QtMessageHandler previous = qInstallMessageHandler(onQtMessage);
    // On a second call, Qt returns onQtMessage itself; keeping it would make the handler call
    // itself forever.
    if (previous != onQtMessage)
        g_previousHandler = previous;
}

} // namespace korivano::crashHandler
