/*
 * Every function takes an open SqliteDb first and runs on that connection. Results come back
 * either as a return value or through a std::function visitor, which is called once per row during
 * the call. Visitors that return bool let the caller end the walk early. Values that may be absent
 * come back as std::optional, and std::optional parameters select between the whole table and a
 * narrower query. The declarations are grouped under the name of the area header whose operations
 * they answer.
 */
#pragma once

// The SQLite implementations of the store's named queries: each one answers
// the operation of the same name declared beside store/queries/<Area>.h, with
// the same contract, on a connection of the local database.

#include "store/Sqlite.h"
#include "store/queries/Backup.h"
#include "store/queries/Barcodes.h"
#include "store/queries/Closing.h"
#include "store/queries/Expenses.h"
#include "store/queries/Media.h"
#include "store/queries/Periods.h"
#include "store/queries/Receipts.h"
#include "store/queries/Report.h"
#include "store/queries/Sales.h"
#include "store/queries/Stock.h"
#include "store/queries/Tables.h"

#include <optional>
#include <string>

namespace korivano::queries::sqlite {

// Tables.h
std::optional<qint64> highestKey(SqliteDb& db, std::string_view table);
qint64 recordCount(SqliteDb& db, std::string_view table);
// Counts only ids strictly above the key; 0 when no row is stepped.
qint64 countAbove(SqliteDb& db, std::string_view table, qint64 key);
// Includes the key itself (id <= key), where countAbove excludes it.
qint64 countUpTo(SqliteDb& db, std::string_view table, qint64 key);
// Keys come in no set order; a false return from the visitor ends the walk.
void keysUpTo(SqliteDb& db, std::string_view table, qint64 key, const std::function<bool(qint64)>& visit);

// Receipts.h
void receiptPage(SqliteDb& db, qint64 limit, qint64 offset, const ReceiptVisitor& visit);
// Records come in no set order.
void receiptsAbove(SqliteDb& db, qint64 key, const ReceiptVisitor& visit);
// Newest date first, with equal dates by ascending id.
void receiptsOfCustomer(SqliteDb& db, qint64 customerId, const ReceiptVisitor& visit);
// Without a key the whole table is summed; with one, only ids above it.
double receiptTotal(SqliteDb& db, std::optional<qint64> above);
// The range is half-open: from is included and to is not.
double receiptTotalBetween(SqliteDb& db, const QDateTime& from, const QDateTime& to);
// One call per type, giving its count, its smallest id and the sum of its numeric and text
// amounts.
void receiptsByType(SqliteDb& db, std::optional<qint64> above,
                    const std::function<void(const TypeSums&)>& visit);
void receiptsByTypeBetween(SqliteDb& db, const QDateTime& from, const QDateTime& to,
                           const std::function<void(const TypeSums&)>& visit);
// A negative count is passed to LIMIT, which SQLite reads as no limit.
void newestReceipts(SqliteDb& db, int count,
                    const std::function<void(qint64 id, std::string_view record)>& visit);
// One call per line of each 'boutique' record, newest date first; a false return stops the walk.
void shopLineLabelsNewestFirst(SqliteDb& db,
                               const std::function<bool(const Cell& date, const Cell& label)>& visit);

// Expenses.h
void allExpenses(SqliteDb& db, const ExpenseVisitor& visit);
void expensesAbove(SqliteDb& db, qint64 key, const ExpenseVisitor& visit);
void expensesByCategory(
    SqliteDb& db, const std::function<void(const Cell& category, qint64 firstKey, double amount)>& visit);
void expensesOfDay(SqliteDb& db, const QDate& day, qint64 above,
                   const std::function<void(qint64 id, const Cell& amount)>& visit);

// Periods.h
void receiptsByTypeAndBucket(
    SqliteDb& db, const std::vector<QDate>& starts, const QDateTime& end,
    const std::function<void(const Cell& type, const QDate& bucket, double amount)>& visit);
void expensesByBucket(SqliteDb& db, const std::vector<QDate>& starts, const QDateTime& end,
                      const std::function<void(const QDate& bucket, double amount)>& visit);
void receiptsByLocalDay(SqliteDb& db, const QDate& first, const QDate& end,
                        const std::function<void(const QDate& day, double amount)>& visit);

// Report.h
void recordMembers(SqliteDb& db, const char* table, const std::vector<std::string>& members,
                   const std::optional<DateRange>& range,
                   const std::function<void(const StoredFields&)>& visit);

// Stock.h
qint64 lowStockCount(SqliteDb& db);
// Low means stock below 5, absent, or text whose value is below 5.
void lowStockProducts(SqliteDb& db, const std::function<void(qint64 id, std::string_view record)>& visit);
// Every product, in no set order, with its whole record text.
void productRecords(SqliteDb& db, const std::function<void(qint64 id, std::string_view record)>& visit);
// Counts only machines whose isRunning is exactly 1.
qint64 runningMachineCount(SqliteDb& db);

// Media.h
void mediaCards(SqliteDb& db, const std::vector<const char*>& needed,
                const std::function<void(qint64 id, const Json& record, std::optional<bool> poster)>& visit);
QString mediaPoster(SqliteDb& db, qint64 id);
void mediaIdentities(SqliteDb& db, const MediaIdentityReading& reading);
// The odd reading of mediaIdentities for one media: none without such a media.
std::optional<std::string> mediaIdentityFields(SqliteDb& db, qint64 id);
void rentalRows(SqliteDb& db, const std::function<void(const RentalCells&)>& visit);
void activeRentalsByMedia(SqliteDb& db, const std::function<void(const Cell& mediaId, qint64 count)>& visit);
qint64 overdueRentalCount(SqliteDb& db, const QDateTime& before);

// Closing.h
std::optional<std::string> lastClosing(SqliteDb& db, const QString& day);
void closingsNewestFirst(SqliteDb& db, const std::function<void(std::string_view record)>& visit);
std::optional<QString> firstReceiptDate(SqliteDb& db);
void expensesForClosing(SqliteDb& db, qint64 above, const std::optional<QDate>& fromDay,
                        const std::function<void(qint64 id, const Cell& amount)>& visit);
void deletedSalesBetween(SqliteDb& db, const QDateTime& from, const QDateTime& to,
                         const std::function<void(std::string_view record)>& visit);
void withdrawalsBetween(SqliteDb& db, const QDateTime& from, const QDateTime& to,
                        const std::function<void(qint64 id, const Cell& amount)>& visit);

// Backup.h
qint64 storedRecordBytes(SqliteDb& db, const std::vector<std::string_view>& tables);
void recordTextsInKeyOrder(SqliteDb& db, std::string_view table,
                           const std::function<void(std::string_view record)>& visit);
QString databaseFolder(SqliteDb& db);

// Barcodes.h
std::optional<BarcodeHolder> barcodeHolder(SqliteDb& db, std::string_view key);
void barcodeKeys(SqliteDb& db, const std::function<void(std::string_view key)>& visit);

// Sales.h
void salesPage(SqliteDb& db, const SalesScope& scope, std::optional<qint64> above, qint64 limit,
               qint64 offset, const SaleVisitor& visit);
// The scope's type, and category when it is not empty, limit the count as they do the page.
qint64 salesCountUpTo(SqliteDb& db, const SalesScope& scope, qint64 key);
void saleKeys(SqliteDb& db, const SalesScope& scope, const std::function<void(qint64)>& visit);
// The keys reach SQLite as one JSON array, so the vector's length does not change the SQL.
void saleKeysAmong(SqliteDb& db, const SalesScope& scope, const std::vector<qint64>& keys,
                   const std::function<void(qint64)>& visit);

} // namespace korivano::queries::sqlite
