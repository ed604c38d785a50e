#pragma once

#include <QString>

#include <optional>
#include <string>

namespace korivano {

// Rolls back the journal that a write cut short (a kill, a power cut) left beside
// the database, as SQLite does on the first read of a read-write connection.
// Until then every read-only connection, which the checks at start use, finds
// the file unreadable. Only a journal that SQLite itself calls hot is rolled
// back, and rolling it back puts back the file's last committed bytes. True when
// it did; throws StoreError when the read-write connection fails.
bool rollBackInterruptedWrite(const QString& path);

// Runs SQLite's quick check over the database file through a read-only
// connection, so that a damaged file is never written to; the -wal and -shm
// files that connection creates are removed, so the folder is left as found.
// Gives nothing when the file is sound or missing, else what is wrong with it.
// A file that cannot be opened for another reason (locked, no access) is left to
// the store to report.
std::optional<std::string> quickCheck(const QString& path);

} // namespace korivano
