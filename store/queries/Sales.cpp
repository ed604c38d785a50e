/*
 * Sends the sales-history queries to the shared database or to the local file. Each query is
 * limited by a SalesScope made of a stored type and, when not empty, a category. salesPage exists
 * twice: once on the store and once on a separate read-only Connection. The second form lets a
 * page be read away from the store's thread. The key counts and key lists use the same scope, so
 * they agree with the pages.
 */
#include "store/queries/Sales.h"

#include "store/Store.h"
#include "store/pg/PgConnection.h"
#include "store/queries/Connection.h"
#include "store/queries/pg/Pg.h"
#include "store/queries/sqlite/Sqlite.h"

namespace korivano::queries {

void salesPage(Store& store, const SalesScope& scope, std::optional<qint64> above, qint64 limit,
               qint64 offset, const SaleVisitor& visit) {
    if (PgConnection* pg = store.pg())
        return pg::salesPage(*pg, scope, above, limit, offset, visit);
    sqlite::salesPage(store.db(), scope, above, limit, offset, visit);
}

void salesPage(Connection& connection, const SalesScope& scope, std::optional<qint64> above, qint64 limit,
               qint64 offset, const SaleVisitor& visit) {
    if (PgConnection* pg = connection.pg())
        return pg::salesPage(*pg, scope, above, limit, offset, visit);
    // sqlite() is reached only when the connection has no server session, the case where it holds
    // the local file.
    sqlite::salesPage(connection.sqlite(), scope, above, limit, offset, visit);
}

// A key's count gives its sale's place among the keys. With sales keyed 3, 7 and 9 in scope, key 7
// counts 2 and key 8 counts 2 as well.
qint64 salesCountUpTo(Store& store, const SalesScope& scope, qint64 key) {
    if (PgConnection* pg = store.pg())
        return pg::salesCountUpTo(*pg, scope, key);
    return sqlite::salesCountUpTo(store.db(), scope, key);
}

void saleKeys(Store& store, const SalesScope& scope, const std::function<void(qint64)>& visit) {
    if (PgConnection* pg = store.pg())
        return pg::saleKeys(*pg, scope, visit);
    sqlite::saleKeys(store.db(), scope, visit);
}

// Only keys from the given list that are sales in scope are visited. Duplicates and keys of other
// types or categories are passed to the backend, which filters them.
void saleKeysAmong(Store& store, const SalesScope& scope, const std::vector<qint64>& keys,
                   const std::function<void(qint64)>& visit) {
    if (PgConnection* pg = store.pg())
        return pg::saleKeysAmong(*pg, scope, keys, visit);
    sqlite::saleKeysAmong(store.db(), scope, keys, visit);
}

} // namespace korivano::queries
