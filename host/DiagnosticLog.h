#pragma once

#include <QString>

namespace korivano {

// The diagnostic log: technical errors are written here, never shown to the user.
// It is a plain text file in the user's data folder ("korivano.log").
namespace diagnosticLog {

// Where the log goes; tests point it at a temporary folder.
void setPath(const QString& path);
QString path();
// Appends one time-stamped line.
void write(const QString& message);

} // namespace diagnosticLog
} // namespace korivano
