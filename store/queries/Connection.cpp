/*
 * Works out where a second, read-only connection can reach the store's data, then opens it. A
 * server session on the store means a new session to the same target; otherwise the store's file
 * path is used. A store with no file gets none.
 */
#include "store/queries/Connection.h"

#include "store/Sqlite.h"
#include "store/Store.h"
#include "store/pg/PgConnection.h"

namespace korivano::queries {

std::optional<ConnectionSource> secondConnection(Store& store) {
    if (PgConnection* pg = store.pg())
        return ConnectionSource{{}, pg->target()};
    const QString file = store.filePath();
    // An empty path leaves nothing another connection could open, so the caller gets nothing.
    if (file.isEmpty())
        return std::nullopt;
    return ConnectionSource{file, std::nullopt};
}

Connection::Connection(const ConnectionSource& source) {
    if (source.shared) {
        m_pg = std::make_unique<PgConnection>(*source.shared);
        // Reads only, as the local file's second connection is opened read-only.
        m_pg->exec("SET default_transaction_read_only = on");
    } else {
        m_sqlite = std::make_unique<SqliteDb>(source.file, true);
    }
}

Connection::~Connection() = default;

} // namespace korivano::queries
