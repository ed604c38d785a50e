#include "store/queries/Receipts.h"

#include "store/Store.h"
#include "store/queries/sqlite/Sqlite.h"

namespace korivano::queries {

void receiptPage(Store& store, qint64 limit, qint64 offset, const ReceiptVisitor& visit) {
    sqlite::receiptPage(store.db(), limit, offset, visit);
}

void receiptsAbove(Store& store, qint64 key, const ReceiptVisitor& visit) {
    sqlite::receiptsAbove(store.db(), key, visit);
}

void receiptsOfCustomer(Store& store, qint64 customerId, const ReceiptVisitor& visit) {
    sqlite::receiptsOfCustomer(store.db(), customerId, visit);
}

double receiptTotal(Store& store, std::optional<qint64> above) {
    return sqlite::receiptTotal(store.db(), above);
}

double receiptTotalBetween(Store& store, const QDateTime& from, const QDateTime& to) {
    return sqlite::receiptTotalBetween(store.db(), from, to);
}

void receiptsByType(Store& store, std::optional<qint64> above,
                    const std::function<void(const TypeSums&)>& visit) {
    sqlite::receiptsByType(store.db(), above, visit);
}

void receiptsByTypeBetween(Store& store, const QDateTime& from, const QDateTime& to,
                           const std::function<void(const TypeSums&)>& visit) {
    sqlite::receiptsByTypeBetween(store.db(), from, to, visit);
}

void newestReceipts(Store& store, int count,
                    const std::function<void(qint64 id, std::string_view record)>& visit) {
    sqlite::newestReceipts(store.db(), count, visit);
}

void shopLineLabelsNewestFirst(Store& store,
                               const std::function<bool(const Cell& date, const Cell& label)>& visit) {
    sqlite::shopLineLabelsNewestFirst(store.db(), visit);
}

} // namespace korivano::queries
