#pragma once

#include "store/Json.h"
#include "store/Keys.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

namespace korivano {

class Store;

// A backup that cannot be restored. what() says why, for the diagnostic log; the
// user sees the fixed message of the path that started the restore.
class BackupError : public std::runtime_error {
public:
    explicit BackupError(const std::string& what, QString userMessage = {})
        : std::runtime_error(what)
        , m_userMessage(std::move(userMessage)) {}
    // A refusal the owner can act on (two items with one barcode, say): shown
    // instead of the path's fixed message. Empty for the others.
    const QString& userMessage() const { return m_userMessage; }

private:
    QString m_userMessage;
};

namespace backup {

inline constexpr char kAppName[] = "KORIVANO";
inline constexpr int kFormatVersion = 2;
// The tables in the order of the file's members.
inline constexpr std::array<std::string_view, 12> kTables = {
    table::kSettings, table::kCustomers,     table::kServiceItems,  table::kProducts,
    table::kMedias,   table::kMediaPacks,    table::kRentals,       table::kTransactions,
    table::kExpenses, table::kCyberSettings, table::kCyberMachines, table::kUserAccounts};
// The closings of the cash drawer ride along after the twelve, only when there
// are some: a reader that knows the twelve alone skips the member, and a file
// without it restores with no closings.
inline constexpr std::string_view kClosingsMember = "closings";
// The withdrawals from the drawer ride along the same way, after the closings.
inline constexpr std::string_view kWithdrawalsMember = "withdrawals";
// The members written after the twelve when their table holds records, in this order.
inline constexpr std::array<std::string_view, 2> kExtraMembers = {kClosingsMember, kWithdrawalsMember};
// Far above what years of sales at one counter produce; a larger file is refused
// before it is read, so it cannot exhaust the memory of the shop's computer.
inline constexpr qint64 kMaxFileBytes = qint64(768) * 1024 * 1024;

inline const QString wrongApp = QStringLiteral("Ce fichier ne correspond pas à une sauvegarde KORIVANO.");

// "Sauvegarde_KORIVANO_yyyyMMdd_HHmmss.json" in local time.
QString defaultFileName(const QDateTime& now);

} // namespace backup

// The backup object of every table, records in key order, as stored.
Json buildBackup(Store& store, const QDateTime& exportedAt);
// The text of the backup file, streamed from the store: the records are never
// all in memory as objects, only the text being written.
std::string backupText(Store& store, const QDateTime& exportedAt);
// The text of an already built backup object, in the same layout.
std::string backupText(const Json& backup);

// Replaces the data with the backup's, in one store transaction over the twelve
// tables, then seeds what is missing. Throws BackupError (or StoreError) and then
// changes nothing.
void applyBackup(Store& store, const Json& backup, const QDateTime& now);
// The same from the file's text (UTF-8), parsed as it is written to the store so
// that the file is never held twice in memory.
void applyBackupText(Store& store, std::string_view text, const QDateTime& now);
// Reads the whole text as applyBackupText does, writing nothing: throws the
// BackupError of a file that would be refused for what it holds.
void checkBackupText(std::string_view text);

} // namespace korivano
