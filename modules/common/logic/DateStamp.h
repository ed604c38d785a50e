#pragma once

#include "store/queries/Cells.h"

#include <QtGlobal>

#include <string>

namespace korivano {

// A stored date as the database orders it (text above numbers above none), so that
// rows kept in memory and rows read by pages share one order.
struct DateStamp {
    int rank = 0; // 2 text, 1 number, 0 none
    std::string text;
    double number = 0;

    static DateStamp fromCell(const queries::Cell& cell);
};

// The order of "ORDER BY date DESC, id": the newer stamp first, equal stamps in key order.
bool newerStampFirst(const DateStamp& a, qint64 aId, const DateStamp& b, qint64 bId);

} // namespace korivano
