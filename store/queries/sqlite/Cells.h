#pragma once

#include "store/Sqlite.h"
#include "store/queries/Cells.h"

#include <string>

namespace korivano::queries::sqlite {

// A column of the current row as a cell; its text lives until the next step.
inline Cell cell(const SqliteStatement& st, int column) {
    Cell c;
    switch (st.columnType(column)) {
    case SQLITE_INTEGER:
        c.kind = Cell::Kind::Integer;
        c.number = st.columnDouble(column);
        break;
    case SQLITE_FLOAT:
        c.kind = Cell::Kind::Real;
        c.number = st.columnDouble(column);
        break;
    case SQLITE_TEXT:
        c.kind = Cell::Kind::Text;
        c.text = st.columnText(column);
        break;
    case SQLITE_BLOB:
        c.kind = Cell::Kind::Blob;
        c.text = st.columnText(column);
        break;
    default:
        break;
    }
    return c;
}

// The amounts stored as text, gathered by json_group_array, read as amountOf
// reads one (SQLite would count "12abc" as 12, the record readers as 0).
double sumOfTextAmounts(const SqliteStatement& st, int column);

// A table name quoted for SQL.
inline std::string quoted(std::string_view table) {
    return "\"" + std::string(table) + "\"";
}

} // namespace korivano::queries::sqlite
