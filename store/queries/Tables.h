#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>
#include <string_view>

namespace korivano {

class Store;

namespace queries {

// Counts over a table's keys, answered from the key index alone without
// reading any record. table is one of the program's table names (numbered keys).

// The largest key, or none for an empty table.
std::optional<qint64> highestKey(Store& store, std::string_view table);
// How many records the table holds.
qint64 recordCount(Store& store, std::string_view table);
// How many records have a key above `key` (a short range after a few additions).
qint64 countAbove(Store& store, std::string_view table, qint64 key);
// How many records have a key at or below `key`.
qint64 countUpTo(Store& store, std::string_view table, qint64 key);
// Calls visit with every key at or below `key`, in no particular order, until it returns false.
void keysUpTo(Store& store, std::string_view table, qint64 key, const std::function<bool(qint64)>& visit);

} // namespace queries
} // namespace korivano
