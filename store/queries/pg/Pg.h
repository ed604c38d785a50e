#pragma once

// The PostgreSQL implementations of the store's named queries: each one
// answers the operation of the same name declared beside store/queries/<Area>.h,
// with the same contract, on a connection to the shared database. Every table
// there holds the record's text in data and the same record as jsonb in doc;
// the readings below give doc's values the kinds SQLite's json_extract gives.

#include "store/StoredFields.h"
#include "store/pg/PgConnection.h"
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

namespace korivano::queries::pg {

// A member of doc as two columns: its jsonb type and its text (see cell()).
std::string cellColumns(std::string_view member, std::string_view doc = "doc");
// The cell of the two columns first, first + 1 of cellColumns(); its text
// lives as long as the result.
Cell cell(const PgResult& r, int row, int first);
// The same reading into a member of StoredFields.
StoredFields::Value storedValue(const PgResult& r, int row, int first);

// A member compared as SQLite compares json_extract's values: its rank (none
// 0, numbers 1, texts 2), then its text byte by byte, then its number. The
// shared database's indexes are built on these very expressions.
std::string sortRank(std::string_view member);
std::string sortText(std::string_view member);
std::string sortNumber(std::string_view member);
// "ORDER BY" terms: newest stored value first, equal values in key order.
std::string newestFirst(std::string_view member);
// The member is a text in [$lo, $hi) (parameters given by number).
std::string textBetween(std::string_view member, int lo, int hi);

// Two columns summing the amount member: its numbers (true as 1), and its
// texts gathered as a jsonb array; amountSum() adds both, the texts read by read.
std::string amountSums(std::string_view member = "amount");
double amountSum(const PgResult& r, int row, int first, double (*read)(const Cell&));

// Tables.h
std::optional<qint64> highestKey(PgConnection& db, std::string_view table);
qint64 recordCount(PgConnection& db, std::string_view table);
qint64 countAbove(PgConnection& db, std::string_view table, qint64 key);
qint64 countUpTo(PgConnection& db, std::string_view table, qint64 key);
void keysUpTo(PgConnection& db, std::string_view table, qint64 key, const std::function<bool(qint64)>& visit);

// Receipts.h
void receiptPage(PgConnection& db, qint64 limit, qint64 offset, const ReceiptVisitor& visit);
void receiptsAbove(PgConnection& db, qint64 key, const ReceiptVisitor& visit);
void receiptsOfCustomer(PgConnection& db, qint64 customerId, const ReceiptVisitor& visit);
double receiptTotal(PgConnection& db, std::optional<qint64> above);
double receiptTotalBetween(PgConnection& db, const QDateTime& from, const QDateTime& to);
void receiptsByType(PgConnection& db, std::optional<qint64> above,
                    const std::function<void(const TypeSums&)>& visit);
void receiptsByTypeBetween(PgConnection& db, const QDateTime& from, const QDateTime& to,
                           const std::function<void(const TypeSums&)>& visit);
void newestReceipts(PgConnection& db, int count,
                    const std::function<void(qint64 id, std::string_view record)>& visit);
void shopLineLabelsNewestFirst(PgConnection& db,
                               const std::function<bool(const Cell& date, const Cell& label)>& visit);

// Expenses.h
void allExpenses(PgConnection& db, const ExpenseVisitor& visit);
void expensesAbove(PgConnection& db, qint64 key, const ExpenseVisitor& visit);
void expensesByCategory(
    PgConnection& db, const std::function<void(const Cell& category, qint64 firstKey, double amount)>& visit);
void expensesOfDay(PgConnection& db, const QDate& day, qint64 above,
                   const std::function<void(qint64 id, const Cell& amount)>& visit);

// Periods.h
void receiptsByTypeAndBucket(
    PgConnection& db, const std::vector<QDate>& starts, const QDateTime& end,
    const std::function<void(const Cell& type, const QDate& bucket, double amount)>& visit);
void expensesByBucket(PgConnection& db, const std::vector<QDate>& starts, const QDateTime& end,
                      const std::function<void(const QDate& bucket, double amount)>& visit);
void receiptsByLocalDay(PgConnection& db, const QDate& first, const QDate& end,
                        const std::function<void(const QDate& day, double amount)>& visit);

// Report.h
void recordMembers(PgConnection& db, const char* table, const std::vector<std::string>& members,
                   const std::optional<DateRange>& range,
                   const std::function<void(const StoredFields&)>& visit);

// Stock.h
qint64 lowStockCount(PgConnection& db);
void lowStockProducts(PgConnection& db, const std::function<void(qint64 id, std::string_view record)>& visit);
void productRecords(PgConnection& db, const std::function<void(qint64 id, std::string_view record)>& visit);
qint64 runningMachineCount(PgConnection& db);

// Media.h
void mediaCards(PgConnection& db, const std::vector<const char*>& needed,
                const std::function<void(qint64 id, const Json& record, std::optional<bool> poster)>& visit);
QString mediaPoster(PgConnection& db, qint64 id);
void mediaIdentities(PgConnection& db, const MediaIdentityReading& reading);
void rentalRows(PgConnection& db, const std::function<void(const RentalCells&)>& visit);
void activeRentalsByMedia(PgConnection& db,
                          const std::function<void(const Cell& mediaId, qint64 count)>& visit);
qint64 overdueRentalCount(PgConnection& db, const QDateTime& before);

// Closing.h
std::optional<std::string> lastClosing(PgConnection& db, const QString& day);
void closingsNewestFirst(PgConnection& db, const std::function<void(std::string_view record)>& visit);
std::optional<QString> firstReceiptDate(PgConnection& db);
void expensesForClosing(PgConnection& db, qint64 above, const std::optional<QDate>& fromDay,
                        const std::function<void(qint64 id, const Cell& amount)>& visit);
void deletedSalesBetween(PgConnection& db, const QDateTime& from, const QDateTime& to,
                         const std::function<void(std::string_view record)>& visit);
void withdrawalsBetween(PgConnection& db, const QDateTime& from, const QDateTime& to,
                        const std::function<void(qint64 id, const Cell& amount)>& visit);

// Backup.h
qint64 storedRecordBytes(PgConnection& db, const std::vector<std::string_view>& tables);
void recordTextsInKeyOrder(PgConnection& db, std::string_view table,
                           const std::function<void(std::string_view record)>& visit);

// Barcodes.h
std::optional<BarcodeHolder> barcodeHolder(PgConnection& db, std::string_view key);
void barcodeKeys(PgConnection& db, const std::function<void(std::string_view key)>& visit);

// Sales.h
void salesPage(PgConnection& db, const SalesScope& scope, std::optional<qint64> above, qint64 limit,
               qint64 offset, const SaleVisitor& visit);
qint64 salesCountUpTo(PgConnection& db, const SalesScope& scope, qint64 key);
void saleKeys(PgConnection& db, const SalesScope& scope, const std::function<void(qint64)>& visit);
void saleKeysAmong(PgConnection& db, const SalesScope& scope, const std::vector<qint64>& keys,
                   const std::function<void(qint64)>& visit);

// Parameters.
inline PgParam param(qint64 n) {
    return std::to_string(n);
}
inline PgParam param(std::string_view text) {
    return std::string(text);
}
PgParam param(const QDateTime& instant);

} // namespace korivano::queries::pg
