#pragma once

#include "store/pg/PgConnection.h"

#include <QString>

#include <memory>
#include <optional>

namespace korivano {

class PgConnection;
class SqliteDb;
class Store;

namespace queries {

// Where a second, read-only connection finds the store's data: taken on the
// store's thread, then opened on any other (a long reading done aside).
struct ConnectionSource {
    QString file;
    // The shared database's server, when the store is on one: the connection is a session of its own.
    std::optional<PgTarget> shared;
};
// None when no second connection can see the data (a database in memory).
std::optional<ConnectionSource> secondConnection(Store& store);

// A read-only connection of its own. Throws StoreError when it cannot be opened.
class Connection {
public:
    explicit Connection(const ConnectionSource& source);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The shared database's session, or null on the local file.
    PgConnection* pg() { return m_pg.get(); }
    // For the SQLite implementations only.
    SqliteDb& sqlite() { return *m_sqlite; }

private:
    std::unique_ptr<SqliteDb> m_sqlite;
    std::unique_ptr<PgConnection> m_pg;
};

} // namespace queries
} // namespace korivano
