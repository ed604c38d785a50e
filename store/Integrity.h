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

// Removes, as it ends, the -wal and -shm files of the database that were missing
// as it began: a read-only connection to a file in write-ahead-log mode creates
// them and cannot remove them on closing. Only for looks taken before the store
// opens, under the instance lock, when no other connection can be using them.
class ReadOnlyLookTraces {
public:
    explicit ReadOnlyLookTraces(const QString& path);
    ~ReadOnlyLookTraces();
    ReadOnlyLookTraces(const ReadOnlyLookTraces&) = delete;
    ReadOnlyLookTraces& operator=(const ReadOnlyLookTraces&) = delete;

private:
    QString m_files[2];
    bool m_existed[2];
};

// Runs SQLite's quick check over the database file through a read-only
// connection, so that a damaged file is never written to, and leaves the
// folder as it found it (ReadOnlyLookTraces).
// Gives nothing when the file is sound or missing, else what is wrong with it.
// A file that cannot be opened for another reason (locked, no access) is left to
// the store to report.
std::optional<std::string> quickCheck(const QString& path);

} // namespace korivano
