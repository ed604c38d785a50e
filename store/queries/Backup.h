#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <string_view>
#include <vector>

namespace korivano {

class Store;

namespace queries {

// The bytes the records of these tables take as stored (their text's UTF-8
// length summed), to size a backup's buffer before reading them.
qint64 storedRecordBytes(Store& store, const std::vector<std::string_view>& tables);
// Every record of the table as its stored text, in key order.
void recordTextsInKeyOrder(Store& store, std::string_view table,
                           const std::function<void(std::string_view record)>& visit);
// The folder that holds the database file: the data folder.
QString databaseFolder(Store& store);

} // namespace queries
} // namespace korivano
