/*
 * Sends the receipt queries to the shared database or to the local file, depending on whether the
 * store has a server session. Each query covers one reading: pages in the journal's order,
 * receipts above a key, a customer's receipts, totals, sums by type, the newest receipts, or shop
 * line labels. Results come back through the visitor or as the backend's return value, untouched.
 * Nothing is kept between calls, so they may come in any order.
 */
#include "store/queries/Receipts.h"

#include "store/Store.h"
#include "store/pg/PgConnection.h"
#include "store/queries/pg/Pg.h"
#include "store/queries/sqlite/Sqlite.h"

namespace korivano::queries {

// limit and offset pass untouched, so with offset 50 and limit 25 the visitor gets the 51st to
// 75th receipts in the journal's order.
void receiptPage(Store& store, qint64 limit, qint64 offset, const ReceiptVisitor& visit) {
    if (PgConnection* pg = store.pg())
        return pg::receiptPage(*pg, limit, offset, visit);
    sqlite::receiptPage(store.db(), limit, offset, visit);
}

void receiptsAbove(Store& store, qint64 key, const ReceiptVisitor& visit) {
    if (PgConnection* pg = store.pg())
        return pg::receiptsAbove(*pg, key, visit);
    sqlite::receiptsAbove(store.db(), key, visit);
}

void receiptsOfCustomer(Store& store, qint64 customerId, const ReceiptVisitor& visit) {
    if (PgConnection* pg = store.pg())
        return pg::receiptsOfCustomer(*pg, customerId, visit);
    sqlite::receiptsOfCustomer(store.db(), customerId, visit);
}

// The backend's double is returned directly. A text amount counts by the number it starts with, so
// "12abc" adds 12 and "abc" adds 0.
double receiptTotal(Store& store, std::optional<qint64> above) {
    if (PgConnection* pg = store.pg())
        return pg::receiptTotal(*pg, above);
    return sqlite::receiptTotal(store.db(), above);
}

// from is included and to is not, so receipts stamped exactly at to belong to the next range.
double receiptTotalBetween(Store& store, const QDateTime& from, const QDateTime& to) {
    if (PgConnection* pg = store.pg())
        return pg::receiptTotalBetween(*pg, from, to);
    return sqlite::receiptTotalBetween(store.db(), from, to);
}

void receiptsByType(Store& store, std::optional<qint64> above,
                    const std::function<void(const TypeSums&)>& visit) {
    if (PgConnection* pg = store.pg())
        return pg::receiptsByType(*pg, above, visit);
    sqlite::receiptsByType(store.db(), above, visit);
}

void receiptsByTypeBetween(Store& store, const QDateTime& from, const QDateTime& to,
                           const std::function<void(const TypeSums&)>& visit) {
    if (PgConnection* pg = store.pg())
        return pg::receiptsByTypeBetween(*pg, from, to, visit);
    sqlite::receiptsByTypeBetween(store.db(), from, to, visit);
}

// count is an int here where the other limits are qint64, and it is passed on as is.
void newestReceipts(Store& store, int count,
                    const std::function<void(qint64 id, std::string_view record)>& visit) {
    if (PgConnection* pg = store.pg())
        return pg::newestReceipts(*pg, count, visit);
    sqlite::newestReceipts(store.db(), count, visit);
}

// visit's bool result goes straight to the backend, which stops reading when it returns false.
// This dispatch never looks at it.
void shopLineLabelsNewestFirst(Store& store,
                               const std::function<bool(const Cell& date, const Cell& label)>& visit) {
    if (PgConnection* pg = store.pg())
        return pg::shopLineLabelsNewestFirst(*pg, visit);
    sqlite::shopLineLabelsNewestFirst(store.db(), visit);
}

} // namespace korivano::queries
