#pragma once

#include <QtGlobal>

#include <functional>
#include <string_view>

namespace korivano {

class Store;

namespace queries {

// A product is low on stock when its stock member is absent, null, a number
// below 5, or a text whose numeric reading (SQLite's CAST AS REAL: the number
// it starts with, else 0) is below 5.

// How many products are low on stock.
qint64 lowStockCount(Store& store);
// The products low on stock as their stored record text, in no particular order.
void lowStockProducts(Store& store, const std::function<void(qint64 id, std::string_view record)>& visit);
// Every product as its stored record text, in no particular order.
void productRecords(Store& store, const std::function<void(qint64 id, std::string_view record)>& visit);

// How many cyber machines are running (isRunning stored as true).
qint64 runningMachineCount(Store& store);

} // namespace queries
} // namespace korivano
