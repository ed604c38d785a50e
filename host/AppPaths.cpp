/*
 * Finds the current user's data, configuration and download folders, and narrows the permissions
 * on the data folder and the files kept in it. dataFolder sets 0700 only on a folder it has just
 * created. secureDataFolder narrows a folder that already exists, its known files and the files in
 * its backups and safety folders. Files are changed only when lstat reports a regular file, so
 * chmod is never run through a symbolic link.
 */
#include "host/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>

namespace korivano::appPaths {

namespace {
QString ensured(const QString& folder) {
    QDir().mkpath(folder);
    return folder;
}
} // namespace

QString dataFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // The mode is set only when this call created the folder; an existing folder keeps its mode
    // until secureDataFolder runs.
    if (!QFileInfo::exists(folder) && QDir().mkpath(folder))
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    return folder;
}

namespace {
void secureFile(const QString& file) {
    const QByteArray path = QFile::encodeName(file);
    struct stat info {};
    // A missing file fails lstat and is skipped without error.
    if (::lstat(path.constData(), &info) == 0 && S_ISREG(info.st_mode))
        ::chmod(path.constData(), 0600);
}
} // namespace

void secureDataFolder(const QString& folder) {
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    for (const char* name : {"KorivanoDB.sqlite", "KorivanoDB.sqlite-wal", "KorivanoDB.sqlite-shm",
                             "KorivanoDB.sqlite-journal", "korivano.log", "korivano.lock"})
        secureFile(QDir(folder).filePath(QString::fromLatin1(name)));
    // The automatic copies hold the customers and the password hashes too;
    // earlier builds made them readable by everyone.
    for (const char* name : {"backups", "safety"}) {
        const QString copies = QDir(folder).filePath(QString::fromLatin1(name));
        const QByteArray path = QFile::encodeName(copies);
        struct stat info {};
        // A missing entry, or one that is not a directory (a link to a directory included), is
        // skipped.
        if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
            continue;
        ::chmod(path.constData(), 0700);
        for (const QString& file : QDir(copies).entryList(QDir::Files | QDir::Hidden | QDir::System))
            secureFile(QDir(copies).filePath(file));
    }
}

QString dataFile(const QString& name) {
    return QDir(dataFolder()).filePath(name);
}

QString configFolder() {
    return ensured(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
}

QString downloadFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // An empty location means the platform has none, so the home folder is used.
    if (folder.isEmpty())
        folder = QDir::homePath();
    return folder;
}

} // namespace korivano::appPaths
