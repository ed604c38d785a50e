#pragma once

#include "store/Sqlite.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>

namespace korivano {

// The identity keys of the media of the catalogue, as the import sorts out the
// duplicates with them.

// Every media's key, read through db.
QSet<QString> catalogueIdentityKeys(SqliteDb& db);

// The identity key of a stored media read straight out of its record's text,
// as the catalogue is read at each import; nothing for a record out of the
// ordinary, which takes the database's own reading.
std::optional<QString> storedIdentityKey(std::string_view recordText);
// The identity key of the media stored under id in db, through the database's
// own reading of its fields; nothing when there is no such media.
std::optional<QString> databaseIdentityKey(SqliteDb& db, int64_t id);

} // namespace korivano
