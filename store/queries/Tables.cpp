/*
 * Sends the key counts of any table to the shared database or to the local file. table is passed
 * unchanged to the backend.
 */
#include "store/queries/Tables.h"

#include "store/Store.h"
#include "store/pg/PgConnection.h"
#include "store/queries/pg/Pg.h"
#include "store/queries/sqlite/Sqlite.h"

namespace korivano::queries {

std::optional<qint64> highestKey(Store& store, std::string_view table) {
    if (PgConnection* pg = store.pg())
        return pg::highestKey(*pg, table);
    return sqlite::highestKey(store.db(), table);
}

// For keys 1, 2, 5 and 8, the count is 4.
qint64 recordCount(Store& store, std::string_view table) {
    if (PgConnection* pg = store.pg())
        return pg::recordCount(*pg, table);
    return sqlite::recordCount(store.db(), table);
}

// With keys 1, 2, 5 and 8, countAbove(5) is 2 and countUpTo(5) is 3. The two always add up to
// recordCount, since every key is either at or below a value or above it.
qint64 countAbove(Store& store, std::string_view table, qint64 key) {
    if (PgConnection* pg = store.pg())
        return pg::countAbove(*pg, table, key);
    return sqlite::countAbove(store.db(), table, key);
}

qint64 countUpTo(Store& store, std::string_view table, qint64 key) {
    if (PgConnection* pg = store.pg())
        return pg::countUpTo(*pg, table, key);
    return sqlite::countUpTo(store.db(), table, key);
}

// Keys come in no set order, so stopping early visits an arbitrary part of those at or below key.
void keysUpTo(Store& store, std::string_view table, qint64 key, const std::function<bool(qint64)>& visit) {
    if (PgConnection* pg = store.pg())
        return pg::keysUpTo(*pg, table, key, visit);
    sqlite::keysUpTo(store.db(), table, key, visit);
}

} // namespace korivano::queries
