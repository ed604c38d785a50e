#pragma once

#include "store/queries/Cells.h"

#include <QtGlobal>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korivano {

class Store;

namespace queries {

class Connection;

// The sales of one module, as its history lists them: the transactions of
// one stored type, and of one stored category when category is not empty.
struct SalesScope {
    std::string type;
    std::string category;
};

// A sale's date as stored; customerName, description, amount and
// invoiceNumber members of the record (Null when absent).
struct SaleCells {
    qint64 id = 0;
    Cell date;
    Cell customerName;
    Cell description;
    Cell amount;
    Cell invoiceNumber;
};
using SaleVisitor = std::function<void(const SaleCells&)>;

// The sales in scope (keyed above `above` when given) in the journal's order
// (see Receipts.h: newest stored date first, equal dates in key order), at
// most limit of them (negative: all) after skipping offset; the (type, date)
// index serves the order, so a page reads only its own records.
void salesPage(Store& store, const SalesScope& scope, std::optional<qint64> above, qint64 limit,
               qint64 offset, const SaleVisitor& visit);
void salesPage(Connection& connection, const SalesScope& scope, std::optional<qint64> above, qint64 limit,
               qint64 offset, const SaleVisitor& visit);
// How many sales in scope have a key at or below `key`.
qint64 salesCountUpTo(Store& store, const SalesScope& scope, qint64 key);
// The keys of every sale in scope, in no particular order.
void saleKeys(Store& store, const SalesScope& scope, const std::function<void(qint64)>& visit);
// Which of these keys are sales in scope, in no particular order.
void saleKeysAmong(Store& store, const SalesScope& scope, const std::vector<qint64>& keys,
                   const std::function<void(qint64)>& visit);

} // namespace queries
} // namespace korivano
