#pragma once

#include "store/Store.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace korivano::test {

// Damage done under an open store, as a damaged file shows it to the screens:
// reads of the table fail from then on. The store is told the table changed,
// as after a write, so the open views read it again.
enum class Damage { CorruptRecord, DroppedTable };

// Overwrites the first character of the stored JSON text of a record in place,
// as a bad sector would: SQLite evaluates nothing on such a write, so a record
// damaged this way stays stored and fails whoever reads it.
inline void overwriteFirstCharacter(Store& store, const std::string& table, const Json& key, char c) {
    SqliteDb& db = store.db();
    SqliteStatement find = db.prepare("SELECT rowid FROM \"" + table + "\" WHERE id = ?");
    if (key.is_string())
        find.bind(1, key.get<std::string>());
    else
        find.bind(1, key.get<int64_t>());
    if (!find.step())
        throw StoreError("no such record");
    sqlite3_blob* blob = nullptr;
    if (sqlite3_blob_open(db.handle(), "main", table.c_str(), "data", find.columnInt(0), 1, &blob) !=
        SQLITE_OK)
        db.fail("blob open");
    const int written = sqlite3_blob_write(blob, &c, 1, 0);
    sqlite3_blob_close(blob);
    if (written != SQLITE_OK)
        db.fail("blob write");
}

// CorruptRecord spoils the JSON text of the record with this key (repair it
// with overwriteFirstCharacter(…, '{')); DroppedTable drops the whole table.
inline void damageTable(Store& store, const std::string& table, const Json& key, Damage damage) {
    if (damage == Damage::DroppedTable)
        store.db().exec("DROP TABLE \"" + table + "\"");
    else
        overwriteFirstCharacter(store, table, key, '#');
    Q_EMIT store.changed({QString::fromStdString(table)});
}

// The lines of the diagnostic log that hold text.
inline int logLinesWith(const QString& logPath, const QString& text) {
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly))
        return 0;
    return static_cast<int>(QString::fromUtf8(log.readAll()).split(QLatin1Char('\n')).filter(text).size());
}

} // namespace korivano::test
