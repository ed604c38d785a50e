#pragma once

#include "store/StoredFields.h"

#include <QDateTime>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korivano {

class Store;

namespace queries {

struct DateRange {
    QDateTime from;
    QDateTime to;
};

// Calls visit with the given top-level members of every record of table
// (transactions or expenses), in key order, as json_extract reads them (see
// StoredFields). Records are read from their text; one the quick reading does
// not take is read through the database's own reading of its members, and a
// record the database cannot read either is left out. With a range, only the
// records dated in [from, to) (over the date index).
void recordMembers(Store& store, const char* table, const std::vector<std::string>& members,
                   const std::optional<DateRange>& range,
                   const std::function<void(const StoredFields&)>& visit);

} // namespace queries
} // namespace korivano
