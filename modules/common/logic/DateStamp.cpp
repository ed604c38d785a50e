/*
 * Turns a stored date cell into a ranked stamp (text above number above none) and compares two
 * stamps with their keys, so rows kept in memory and rows read by pages share one order.
 */
#include "modules/common/logic/DateStamp.h"

namespace korivano {

DateStamp DateStamp::fromCell(const queries::Cell& cell) {
    using Kind = queries::Cell::Kind;
    DateStamp stamp;
    switch (cell.kind) {
    case Kind::Text:
    case Kind::Blob:
        stamp.rank = 2;
        stamp.text = std::string(cell.text);
        break;
    case Kind::Integer:
    case Kind::Real:
        stamp.rank = 1;
        stamp.number = cell.number;
        break;
    // Null and any other kind keep rank 0, so they sort after every text and number.
    default:
        break;
    }
    return stamp;
}

bool newerStampFirst(const DateStamp& a, qint64 aId, const DateStamp& b, qint64 bId) {
    if (a.rank != b.rank)
        return a.rank > b.rank;
    if (a.rank == 2 && a.text != b.text)
        return a.text > b.text; // byte order, as the database compares text
    if (a.rank == 1 && a.number != b.number)
        return a.number > b.number;
    // Equal stamps put the lower key first: ids 4 and 9 with the same date give 4, then 9.
    return aId < bId;
}

} // namespace korivano
