/*
 * Gives the closing queries one entry point: each function forwards its arguments unchanged to the
 * PostgreSQL queries when store.pg() gives a connection, else to the SQLite ones. Visitors are
 * called by the backend, once per row. A void function returns on the PostgreSQL branch, so only
 * one backend ever runs.
 */
#include "store/queries/Closing.h"

#include "store/Store.h"
#include "store/pg/PgConnection.h"
#include "store/queries/pg/Pg.h"
#include "store/queries/sqlite/Sqlite.h"

namespace korivano::queries {

// std::nullopt when the backend finds no closing for that day.
std::optional<std::string> lastClosing(Store& store, const QString& day) {
    if (PgConnection* pg = store.pg())
        return pg::lastClosing(*pg, day);
    return sqlite::lastClosing(store.db(), day);
}

void closingsNewestFirst(Store& store, const std::function<void(std::string_view record)>& visit) {
    if (PgConnection* pg = store.pg())
        return pg::closingsNewestFirst(*pg, visit);
    sqlite::closingsNewestFirst(store.db(), visit);
}

std::optional<QString> firstReceiptDate(Store& store) {
    if (PgConnection* pg = store.pg())
        return pg::firstReceiptDate(*pg);
    return sqlite::firstReceiptDate(store.db());
}

void expensesForClosing(Store& store, qint64 above, const std::optional<QDate>& fromDay,
                        const std::function<void(qint64 id, const Cell& amount)>& visit) {
    if (PgConnection* pg = store.pg())
        return pg::expensesForClosing(*pg, above, fromDay, visit);
    sqlite::expensesForClosing(store.db(), above, fromDay, visit);
}

void deletedSalesBetween(Store& store, const QDateTime& from, const QDateTime& to,
                         const std::function<void(std::string_view record)>& visit) {
    if (PgConnection* pg = store.pg())
        return pg::deletedSalesBetween(*pg, from, to, visit);
    sqlite::deletedSalesBetween(store.db(), from, to, visit);
}

void withdrawalsBetween(Store& store, const QDateTime& from, const QDateTime& to,
                        const std::function<void(qint64 id, const Cell& amount)>& visit) {
    if (PgConnection* pg = store.pg())
        return pg::withdrawalsBetween(*pg, from, to, visit);
    sqlite::withdrawalsBetween(store.db(), from, to, visit);
}

} // namespace korivano::queries
