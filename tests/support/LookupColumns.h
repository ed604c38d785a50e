/*
 * Compares each lookup column of every table with the same field that json_extract reads from the
 * row's JSON data. It returns one "table id field" line per mismatch, so an empty list means the
 * columns and the records agree.
 */
#pragma once

#include "store/Lookups.h"
#include "store/Schema.h"
#include "store/Store.h"

#include <QStringList>

namespace korivano::test {

// The rows whose lookup columns do not hold what json_extract reads from the
// record (a long text: its bounded start), as "table id field" lines.
inline QStringList lookupMismatches(Store& store) {
    QStringList out;
    for (std::string_view table : schema::kTableNames) {
        for (std::string_view field : schema::lookupFields(table)) {
            const std::string f(field);
            // Column 1 is the stored lookup value and column 2 is what the record holds; the query
            // is built from schema names only.
            SqliteStatement st = store.db().prepare("SELECT id, \"" + f + "\", json_extract(data, '$." + f +
                                                    "') FROM \"" + std::string(table) + "\"");
            while (st.step()) {
                const int type = st.columnType(1);
                const int expectedType = st.columnType(2);
                // Types must match first; NULL against NULL, or blob against blob, counts as the
                // same with no further check.
                bool same = type == expectedType;
                // A value unequal to itself is NaN, so two NaNs count as equal.
                if (same && type == SQLITE_INTEGER)
                    same = st.columnInt(1) == st.columnInt(2);
                else if (same && type == SQLITE_FLOAT)
                    same = st.columnDouble(1) == st.columnDouble(2) ||
                           (st.columnDouble(1) != st.columnDouble(1) &&
                            st.columnDouble(2) != st.columnDouble(2));
                else if (same && type == SQLITE_TEXT)
                    same = st.columnText(1) == lookups::bounded(st.columnText(2));
                if (!same)
                    out << QStringLiteral("%1 %2 %3")
                               .arg(QString::fromUtf8(table.data(), qsizetype(table.size())),
                                    QString::fromUtf8(st.columnText(0).data(),
                                                      qsizetype(st.columnText(0).size())),
                                    QString::fromStdString(f));
            }
        }
    }
    return out;
}

} // namespace korivano::test
