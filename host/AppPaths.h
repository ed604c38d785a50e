#pragma once

#include <QString>

namespace korivano::appPaths {

// The current user's data folder (created 0700 when missing): the database and the log live here.
QString dataFolder();
// Customers and password hashes live here: the folder is made 0700 and the
// files the program keeps in it (database, -wal, -shm, log, lock) 0600.
void secureDataFolder(const QString& folder);
QString dataFile(const QString& name);
// The current user's configuration folder (created when missing).
QString configFolder();
// The current user's download folder.
QString downloadFolder();

} // namespace korivano::appPaths
