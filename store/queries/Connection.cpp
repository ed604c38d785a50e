#include "store/queries/Connection.h"

#include "store/Sqlite.h"
#include "store/Store.h"

namespace korivano::queries {

std::optional<ConnectionSource> secondConnection(Store& store) {
    const QString file = store.filePath();
    if (file.isEmpty())
        return std::nullopt;
    return ConnectionSource{file};
}

Connection::Connection(const ConnectionSource& source)
    : m_sqlite(std::make_unique<SqliteDb>(source.file, true)) {}

Connection::~Connection() = default;

} // namespace korivano::queries
