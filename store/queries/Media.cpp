/*
 * Sends the media and rental queries to the shared database or to the local file, depending on
 * whether the store has a server session. Posters, cards, identities and rental counts all pass
 * their arguments and visitors through unchanged. mediaIdentities has a second form that works on
 * a separate read-only Connection instead of the store. That form lets the import's identity
 * reading run on another thread through a session of its own.
 */
#include "store/queries/Media.h"

#include "store/Store.h"
#include "store/pg/PgConnection.h"
#include "store/queries/Connection.h"
#include "store/queries/pg/Pg.h"
#include "store/queries/sqlite/Sqlite.h"

namespace korivano::queries {

void mediaCards(Store& store, const std::vector<const char*>& needed,
                const std::function<void(qint64 id, const Json& record, std::optional<bool> poster)>& visit) {
    if (PgConnection* pg = store.pg())
        return pg::mediaCards(*pg, needed, visit);
    sqlite::mediaCards(store.db(), needed, visit);
}

QString mediaPoster(Store& store, qint64 id) {
    if (PgConnection* pg = store.pg())
        return pg::mediaPoster(*pg, id);
    return sqlite::mediaPoster(store.db(), id);
}

void mediaIdentities(Store& store, const MediaIdentityReading& reading) {
    if (PgConnection* pg = store.pg())
        return pg::mediaIdentities(*pg, reading);
    sqlite::mediaIdentities(store.db(), reading);
}

// sqlite() is only reached when the connection has no server session, which is the case where it
// holds the local file.
void mediaIdentities(Connection& connection, const MediaIdentityReading& reading) {
    if (PgConnection* pg = connection.pg())
        return pg::mediaIdentities(*pg, reading);
    sqlite::mediaIdentities(connection.sqlite(), reading);
}

void rentalRows(Store& store, const std::function<void(const RentalCells&)>& visit) {
    if (PgConnection* pg = store.pg())
        return pg::rentalRows(*pg, visit);
    sqlite::rentalRows(store.db(), visit);
}

void activeRentalsByMedia(Store& store, const std::function<void(const Cell& mediaId, qint64 count)>& visit) {
    if (PgConnection* pg = store.pg())
        return pg::activeRentalsByMedia(*pg, visit);
    sqlite::activeRentalsByMedia(store.db(), visit);
}

// before is handed to the backend as is, and the stored expectedReturnDate is compared to it as
// UTC ISO text.
qint64 overdueRentalCount(Store& store, const QDateTime& before) {
    if (PgConnection* pg = store.pg())
        return pg::overdueRentalCount(*pg, before);
    return sqlite::overdueRentalCount(store.db(), before);
}

} // namespace korivano::queries
