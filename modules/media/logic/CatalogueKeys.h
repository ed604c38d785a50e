#pragma once

#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>

namespace korivano {

class Store;
namespace queries {
class Connection;
}

// The identity keys of the media of the catalogue, as the import sorts out the
// duplicates with them.

// Every media's key, read through the store's connection or a connection of its own.
QSet<QString> catalogueIdentityKeys(Store& store);
QSet<QString> catalogueIdentityKeys(queries::Connection& connection);

// The identity key of a stored media read straight out of its record's text,
// as the catalogue is read at each import; nothing for a record out of the
// ordinary, which takes the database's own reading.
std::optional<QString> storedIdentityKey(std::string_view recordText);
// The identity key of a media from the database's own reading of its title,
// category and language (the text of a JSON array of the three values).
std::optional<QString> identityKeyOfFields(std::string_view listed);

} // namespace korivano
