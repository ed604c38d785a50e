#pragma once

#include <QLockFile>
#include <QString>

namespace korivano {

// One copy of the program per user: a lock file in the data folder. A lock left
// by a copy that died is taken over (QLockFile checks the process).
class InstanceLock {
public:
    enum class Outcome { Locked, AlreadyOpen, FolderNotWritable };

    explicit InstanceLock(const QString& dataFolder);

    // Takes the lock. A folder where the lock cannot even be written is told
    // apart from another copy holding it, and its cause goes to the diagnostic log.
    Outcome acquire(int waitMs = 200);
    // What the user is told when acquire() did not lock, and the window's status line.
    QString message(Outcome outcome) const;
    static QString statusText(Outcome outcome);

private:
    QString m_folder;
    QLockFile m_lock;
};

} // namespace korivano
