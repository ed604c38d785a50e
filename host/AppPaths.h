#pragma once

#include <QString>

namespace korivano::appPaths {

// The current user's data folder (created when missing): the database and the log live here.
QString dataFolder();
QString dataFile(const QString& name);
// The current user's configuration folder (created when missing).
QString configFolder();
// The current user's download folder.
QString downloadFolder();

} // namespace korivano::appPaths
