#pragma once

#include "store/queries/Cells.h"

#include <QDateTime>
#include <QtGlobal>

#include <functional>
#include <optional>
#include <string_view>

namespace korivano {

class Store;

namespace queries {

// The transactions (sales and other receipts).
//
// "The journal's order" is newest first by the stored date, compared as the
// database orders values (texts above numbers above none; texts byte by byte,
// which is the order of the instants since every date is stored as UTC ISO
// text of one width), equal dates in key order.
//
// Amount sums: stored numbers are summed as they are; an amount stored as text
// counts by amountOf (a number written as text by its value, anything else 0);
// a missing amount counts 0.

// The fields a receipt list shows, without the lines: the type and
// customerId, date, amount are as stored; customerName and description are
// members of the record (Null when absent).
struct ReceiptCells {
    qint64 id = 0;
    Cell date;
    Cell type;
    Cell customerId;
    Cell customerName;
    Cell description;
    Cell amount;
};
using ReceiptVisitor = std::function<void(const ReceiptCells&)>;

// At most limit receipts in the journal's order after skipping offset of them
// (a page: served by the (date, amount) index, no record skipped is read).
void receiptPage(Store& store, qint64 limit, qint64 offset, const ReceiptVisitor& visit);
// The receipts whose key is above `key`, in no particular order.
void receiptsAbove(Store& store, qint64 key, const ReceiptVisitor& visit);
// The receipts naming this customer (customerId stored as that number), in the journal's order.
void receiptsOfCustomer(Store& store, qint64 customerId, const ReceiptVisitor& visit);

// The sum of every receipt's amount, or of those keyed above `above`, as the
// dashboard sums them: a text amount by the number it starts with (SQLite's
// TOTAL), anything else 0.
double receiptTotal(Store& store, std::optional<qint64> above = std::nullopt);
// The same over the receipts dated in [from, to).
double receiptTotalBetween(Store& store, const QDateTime& from, const QDateTime& to);

// Receipts grouped by stored type: the smallest key of the group, its number
// of receipts and its amount sum (text amounts by amountOf).
struct TypeSums {
    Cell type;
    qint64 firstKey = 0;
    qint64 count = 0;
    double amount = 0;
};
// Every receipt, or those keyed above `above`; groups in no particular order.
void receiptsByType(Store& store, std::optional<qint64> above,
                    const std::function<void(const TypeSums&)>& visit);
// The receipts dated in [from, to); groups in no particular order.
void receiptsByTypeBetween(Store& store, const QDateTime& from, const QDateTime& to,
                           const std::function<void(const TypeSums&)>& visit);

// The `count` newest receipts in the journal's order, as their stored record text.
void newestReceipts(Store& store, int count,
                    const std::function<void(qint64 id, std::string_view record)>& visit);

// The labels of the lines of the shop's sales (type "boutique"), newest sale
// first by stored date (lines of one sale in their order, equal dates in any
// order); visit returns false to stop reading.
void shopLineLabelsNewestFirst(Store& store,
                               const std::function<bool(const Cell& date, const Cell& label)>& visit);

} // namespace queries
} // namespace korivano
