#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korivano {

class Store;

namespace queries {

// The cash closings (table "closings": a key and the record, with its "day"
// as "yyyy-MM-dd").

// The stored text of the latest closing (highest key), of this day when day is
// not empty; none without one.
std::optional<std::string> lastClosing(Store& store, const QString& day);
// Every closing's stored text, latest first (descending key).
void closingsNewestFirst(Store& store, const std::function<void(std::string_view record)>& visit);

} // namespace queries
} // namespace korivano
