/*
 * Guards against a second running copy with a QLockFile in the data folder. acquire() tells three
 * outcomes apart: the lock was taken, the lock is held elsewhere, or the lock could not be made at
 * all. In the last case, a probe file created in the same folder supplies the system's reason for
 * the diagnostic log. message() and statusText() turn an outcome into the user's long text and the
 * short status line.
 */
#include "host/InstanceLock.h"

#include "host/DiagnosticLog.h"
#include "host/FileCommands.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korivano {

namespace {
QString lockPath(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral("korivano.lock"));
}
} // namespace

InstanceLock::InstanceLock(const QString& dataFolder)
    : m_folder(dataFolder)
    , m_lock(lockPath(dataFolder)) {
    // With zero, a lock's age never makes it stale, so a running copy keeps its lock however long
    // it has held it.
    m_lock.setStaleLockTime(0);
}

InstanceLock::Outcome InstanceLock::acquire(int waitMs) {
    const QByteArray path = QFile::encodeName(lockPath(m_folder));
    // Once held, the lock file is set to 0600. A failed chmod is ignored because the lock is
    // already taken.
    if (m_lock.tryLock(waitMs)) {
        ::chmod(path.constData(), 0600);
        return Outcome::Locked;
    }
    // LockFailedError means another process holds the lock; every other error is treated as a
    // folder problem.
    if (m_lock.error() == QLockFile::LockFailedError)
        return Outcome::AlreadyOpen;
    // The system's own reason, from a file created where the lock should be.
    QString cause;
    const QByteArray probe = QFile::encodeName(QDir(m_folder).filePath(QStringLiteral(".korivano-probe")));
    // There is no O_EXCL, so a probe left behind by an earlier run does not by itself make the
    // test fail.
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        cause = fileCommands::osErrorText(errno);
    } else {
        ::close(fd);
        ::unlink(probe.constData());
        // The folder does accept a file, so the system has no reason to give, and the lock's own
        // error code is logged instead.
        cause = QStringLiteral("lock file error %1").arg(static_cast<int>(m_lock.error()));
    }
    diagnosticLog::write(
        QStringLiteral("Dossier des données impossible à écrire (%1) : %2").arg(m_folder, cause));
    return Outcome::FolderNotWritable;
}

QString InstanceLock::message(Outcome outcome) const {
    switch (outcome) {
    case Outcome::Locked:
        return {};
    case Outcome::AlreadyOpen:
        return QStringLiteral(
            "KORIVANO est déjà ouvert sur cet ordinateur. Utilisez la fenêtre déjà ouverte. "
            "Cette copie va se fermer.");
    case Outcome::FolderNotWritable:
        return QStringLiteral(
                   "Le dossier des données de KORIVANO ne peut pas être écrit :\n%1\nVérifiez qu’il "
                   "existe et que vous pouvez y écrire, puis relancez l’application.")
            .arg(QDir::toNativeSeparators(m_folder));
    }
    return {};
}

QString InstanceLock::statusText(Outcome outcome) {
    switch (outcome) {
    case Outcome::Locked:
        return {};
    case Outcome::AlreadyOpen:
        return QStringLiteral("KORIVANO est déjà ouvert.");
    case Outcome::FolderNotWritable:
        return QStringLiteral("Dossier des données inaccessible.");
    }
    return {};
}

} // namespace korivano
