/*
 * Sends backup reads to the PostgreSQL or the SQLite queries, by whether the store holds a
 * PostgreSQL connection (store.pg() not null); the arguments pass through unchanged.
 */
#include "store/queries/Backup.h"

#include "host/AppPaths.h"
#include "store/Store.h"
#include "store/pg/PgConnection.h"
#include "store/queries/pg/Pg.h"
#include "store/queries/sqlite/Sqlite.h"

namespace korivano::queries {

qint64 storedRecordBytes(Store& store, const std::vector<std::string_view>& tables) {
    if (PgConnection* pg = store.pg())
        return pg::storedRecordBytes(*pg, tables);
    return sqlite::storedRecordBytes(store.db(), tables);
}

void recordTextsInKeyOrder(Store& store, std::string_view table,
                           const std::function<void(std::string_view record)>& visit) {
    // The return ends the function here, so the SQLite walk never runs on a PostgreSQL store.
    if (PgConnection* pg = store.pg())
        return pg::recordTextsInKeyOrder(*pg, table, visit);
    sqlite::recordTextsInKeyOrder(store.db(), table, visit);
}

QString databaseFolder(Store& store) {
    // The shared database has no file here: its backups go to this user's data folder.
    if (store.pg())
        return appPaths::dataFolder();
    return sqlite::databaseFolder(store.db());
}

} // namespace korivano::queries
