/*
 * Streams chosen members of every record in a table, in key order and optionally only within a
 * date range. The main statement returns each record's whole JSON text for StoredFields::read.
 * When that read fails, a second statement extracts the same members through SQLite's json_extract
 * for that id and fills the fields from its columns. A record that the second statement no longer
 * finds is skipped. One StoredFields object is refilled and passed to the visitor for every
 * record.
 */
#include "host/Clock.h"
#include "store/queries/sqlite/Sqlite.h"

namespace korivano::queries::sqlite {

void recordMembers(SqliteDb& db, const char* table, const std::vector<std::string>& members,
                   const std::optional<DateRange>& range,
                   const std::function<void(const StoredFields&)>& visit) {
    std::string extract = "SELECT ";
    for (size_t i = 0; i < members.size(); ++i)
        extract += (i ? ", json_extract(data, '$." : "json_extract(data, '$.") + members[i] + "')";
    SqliteStatement one = db.prepare(extract + " FROM " + table + " WHERE id = ?");
    SqliteStatement all = db.prepare(std::string("SELECT id, data FROM ") + table +
                                     (range ? " WHERE date >= ? AND date < ?" : "") + " ORDER BY id");
    if (range)
        all.bind(1, toIsoUtc(range->from).toStdString()).bind(2, toIsoUtc(range->to).toStdString());
    StoredFields fields(members);
    while (all.step()) {
        if (!fields.read(all.columnText(1))) {
            // The second statement is reused for each fallback, so it is reset before it is
            // rebound to another id.
            one.reset();
            one.bind(1, all.columnInt(0));
            if (!one.step())
                continue;
            fields.fromColumns(one, 0);
        }
        visit(fields);
    }
}

} // namespace korivano::queries::sqlite
