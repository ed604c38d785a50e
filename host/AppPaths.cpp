#include "host/AppPaths.h"

#include <QDir>
#include <QStandardPaths>

namespace korivano::appPaths {

namespace {
QString ensured(const QString& folder)
{
    QDir().mkpath(folder);
    return folder;
}
} // namespace

QString dataFolder()
{
    return ensured(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
}

QString dataFile(const QString& name)
{
    return QDir(dataFolder()).filePath(name);
}

QString configFolder()
{
    return ensured(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
}

QString downloadFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return folder;
}

} // namespace korivano::appPaths
