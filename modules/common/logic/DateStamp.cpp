#include "modules/common/logic/DateStamp.h"

#include "store/Sqlite.h"

namespace korivano {

DateStamp DateStamp::fromColumn(const SqliteStatement& st, int column) {
    DateStamp stamp;
    switch (st.columnType(column)) {
    case SQLITE_TEXT:
    case SQLITE_BLOB:
        stamp.rank = 2;
        stamp.text = std::string(st.columnText(column));
        break;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        stamp.rank = 1;
        stamp.number = st.columnDouble(column);
        break;
    default:
        break;
    }
    return stamp;
}

bool newerStampFirst(const DateStamp& a, qint64 aId, const DateStamp& b, qint64 bId) {
    if (a.rank != b.rank)
        return a.rank > b.rank;
    if (a.rank == 2 && a.text != b.text)
        return a.text > b.text; // byte order, as SQLite compares text
    if (a.rank == 1 && a.number != b.number)
        return a.number > b.number;
    return aId < bId;
}

} // namespace korivano
