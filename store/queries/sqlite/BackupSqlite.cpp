/*
 * Supports backups from the SQLite store. It sums the stored byte size of record data over several
 * tables, streams one table's record texts in id order, and finds the folder of the main database
 * file.
 */
#include "store/queries/sqlite/Cells.h"
#include "store/queries/sqlite/Sqlite.h"

#include <QFileInfo>

namespace korivano::queries::sqlite {

qint64 storedRecordBytes(SqliteDb& db, const std::vector<std::string_view>& tables) {
    // Bytes, not characters: no text is read.
    std::string sum = "SELECT 0";
    for (std::string_view table : tables)
        sum += " + (SELECT coalesce(sum(length(CAST(data AS BLOB))), 0) FROM " + quoted(table) + ")";
    return db.scalarInt(sum);
}

void recordTextsInKeyOrder(SqliteDb& db, std::string_view table,
                           const std::function<void(std::string_view record)>& visit) {
    SqliteStatement st = db.prepare("SELECT data FROM " + quoted(table) + " ORDER BY id");
    while (st.step())
        visit(st.columnText(0));
}

QString databaseFolder(SqliteDb& db) {
    const char* file = sqlite3_db_filename(db.handle(), "main");
    // A null filename is replaced by an empty string before the path is taken.
    return QFileInfo(QString::fromUtf8(file ? file : "")).absolutePath();
}

} // namespace korivano::queries::sqlite
