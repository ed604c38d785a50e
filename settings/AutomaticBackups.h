#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <string>

namespace korivano {

class Clock;
class DialogService;
class Store;

// Backups the application writes by itself, in the data folder beside the database:
// a safety copy in "safety/" before a restore or a reset replaces anything (the
// last ten kept), and a daily backup in "backups/" at the first start of each
// local day (the last fourteen kept). Same file format as the owner's backups.
namespace automaticBackups {

inline constexpr int kSafetyCopiesKept = 10;
inline constexpr int kDailyBackupsKept = 14;

// The folder of the database file: the user's data folder.
QString dataFolder(Store& store);
QString safetyFolder(Store& store);
QString dailyFolder(Store& store);

// Writes a backup of the current data into folder (created when missing) under
// the backup's default name, then removes the oldest beyond keep. Gives the path,
// or nothing with the reason in error.
std::optional<QString> writeInto(Store& store, const QString& folder, const QDateTime& now, int keep,
                                 QString* error = nullptr);

// The newest backup file of a folder.
std::optional<QString> newestIn(const QString& folder);
// The newest backup file of the daily folder and the safety folder together.
std::optional<QString> newestOfBoth(const QString& dataFolder);

// What the damaged-database message says of a copy: its instant (from the file's
// head, else the file's date) and, when the file is in this application's own
// layout, how many sales it holds.
struct CopyFacts {
    QString path;
    QDateTime date;
    std::optional<qint64> sales;
};
CopyFacts describeCopy(const QString& path);

// At start: the day's backup, when none was written this local day. A failure is
// only logged. Gives the path written.
std::optional<QString> dailyBackup(Store& store, const Clock& clock);

} // namespace automaticBackups

// At start, before the store opens: SQLite's quick check of the database file.
// When the file is damaged nothing is written to it; the user is told in French
// where the latest automatic backup or safety copy is, of when, with how many
// sales, and the function gives false.
bool checkDatabaseAtStart(const QString& databasePath, DialogService& dialogs);
// The same with the quick check already made (quickCheck, on another thread
// while the window appears): tells the user about `problem`, if any.
bool reportDatabaseCheck(const QString& databasePath, const std::optional<std::string>& problem,
                         DialogService& dialogs);

} // namespace korivano
