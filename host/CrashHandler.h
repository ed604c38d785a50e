#pragma once

#include <QString>

namespace korivano::crashHandler {

// On SIGSEGV, SIGABRT, SIGBUS and SIGFPE: writes the signal and a backtrace into
// the log at logPath, then ends the process by the signal's default action. The
// log is opened now: a crash is no time to open files. False when it cannot be.
bool install(const QString& logPath);

// Qt's critical and fatal messages go to the diagnostic log too (a fatal one
// then aborts, and the handler above adds the backtrace).
void routeQtMessagesToLog();

} // namespace korivano::crashHandler
