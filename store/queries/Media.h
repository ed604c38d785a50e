#pragma once

#include "store/Json.h"
#include "store/queries/Cells.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace korivano {

class Store;

namespace queries {

class Connection;

// Every media in key order, for the catalogue's cards, without reading the
// posters' megabytes where it can be helped. When the stored text has a
// "posterBase64" text member and every member named in `needed` comes before
// it, visit gets the record without the poster and whether the poster is a
// non-empty text; otherwise it gets the whole record and no poster answer. A
// record that is not a JSON object, or a media removed while reading, is left
// out.
void mediaCards(Store& store, const std::vector<const char*>& needed,
                const std::function<void(qint64 id, const Json& record, std::optional<bool> poster)>& visit);
// The poster member of one media when it is a text; "" otherwise or without such a media.
QString mediaPoster(Store& store, qint64 id);

// The identities of the media, as the import sorts out duplicates: for every
// media, in no particular order, quick gets its stored record text; when quick
// refuses it (returns false), odd gets the database's reading of its title,
// category and language as the text of a JSON array of three values (null for
// an absent member). expect is called first with the number of media.
struct MediaIdentityReading {
    std::function<void(qint64 count)> expect;
    std::function<bool(std::string_view record)> quick;
    std::function<void(std::string_view fields)> odd;
};
void mediaIdentities(Store& store, const MediaIdentityReading& reading);
void mediaIdentities(Connection& connection, const MediaIdentityReading& reading);

// The rentals, for the history: key order, the members as stored (Null when absent).
struct RentalCells {
    qint64 id = 0;
    Cell mediaId;
    Cell customerName;
    Cell customerPhone;
    Cell deliveryAddress;
    Cell rentDate;
    Cell expectedReturnDate;
    Cell status;
};
void rentalRows(Store& store, const std::function<void(const RentalCells&)>& visit);
// The active rentals (status "active") counted by stored mediaId (null a group
// of its own), in no particular order.
void activeRentalsByMedia(Store& store, const std::function<void(const Cell& mediaId, qint64 count)>& visit);
// How many active rentals are planned back before `before` (stored
// expectedReturnDate compared as UTC ISO text).
qint64 overdueRentalCount(Store& store, const QDateTime& before);

} // namespace queries
} // namespace korivano
