/*
 * Keeps the log's path behind one mutex and appends time-stamped lines to that file, opening it
 * again for each message. The first time the path is asked for with none set, it becomes
 * korivano.log in the data folder.
 */
#include "host/DiagnosticLog.h"

#include "host/AppPaths.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QTextStream>

namespace korivano::diagnosticLog {

namespace {
QMutex g_mutex;
QString g_path;
} // namespace

void setPath(const QString& path) {
    QMutexLocker lock(&g_mutex);
    g_path = path;
}

QString path() {
    QMutexLocker lock(&g_mutex);
    if (g_path.isEmpty())
        g_path = appPaths::dataFile(QStringLiteral("korivano.log"));
    return g_path;
}

void write(const QString& message) {
    // The path is read before locking because path() takes the same non-recursive mutex, so
    // calling it under the lock would deadlock.
    const QString target = path();
    QMutexLocker lock(&g_mutex);
    QFile file(target);
    // Readable by this user only: messages may quote customers' details.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return; // nowhere left to report it
    QTextStream out(&file);
    out << QDateTime::currentDateTime().toString(Qt::ISODateWithMs) << ' ' << message << '\n';
}

} // namespace korivano::diagnosticLog
