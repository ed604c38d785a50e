/*
 * Reads media and rental records from SQLite. mediaCards opens each media's data through one
 * incremental blob handle. When the needed fields come before the poster key, it parses only the
 * first kHeadBytes; otherwise it parses the whole record. The poster itself comes later, through
 * mediaPoster. mediaIdentities first offers each raw record to reading.quick. If quick rejects it,
 * the database's own json_extract array of title, category and language goes to reading.odd. The
 * rental functions return rows, active counts per media, and an overdue count.
 */
#include "host/Clock.h"
#include "store/Keys.h"
#include "store/queries/sqlite/Cells.h"
#include "store/queries/sqlite/Sqlite.h"

#include <cctype>

namespace korivano::queries::sqlite {

namespace {

// A record larger than this is read in two steps: its beginning first, and
// the rest only if the fields the catalogue needs are not all before the poster.
constexpr int kHeadBytes = 2048;
// This is the key exactly as written without spaces. A record spelled differently fails the search
// and is parsed in full.
const std::string kPosterKey = "\"posterBase64\":\"";

// The fields a card needs come before the poster in every record this program
// writes; then the poster's megabytes are never read to open the catalogue.
std::optional<Json> recordWithoutPoster(const std::string& head, const std::vector<const char*>& needed) {
    // A position of 0 leaves no text before the poster key to parse, so the record is treated as
    // unreadable here.
    const size_t at = head.find(kPosterKey);
    if (at == std::string::npos || at == 0)
        return std::nullopt;
    std::string text = head.substr(0, at);
    // Trims the trailing comma and whitespace before closing the object. For example,
    // {"title":"A", "posterBase64":"... becomes {"title":"A"}.
    while (!text.empty() && (text.back() == ',' || std::isspace(static_cast<unsigned char>(text.back()))))
        text.pop_back();
    text += '}';
    Json record = Json::parse(text, nullptr, false);
    if (!record.is_object())
        return std::nullopt;
    // If any needed field is missing, the result is nullopt, and the caller then reads the whole
    // record.
    for (const char* field : needed)
        if (!record.contains(field))
            return std::nullopt;
    return record;
}

// The database's reading of the three members of one media, as a JSON array.
constexpr auto kFieldsOfOneMedia =
    joinText("SELECT json_extract(data, ", sql::path(key::kTitle), ", ", sql::path(key::kCategory), ", ",
             sql::path(key::kLanguage), ") FROM ", table::kMedias, " WHERE id = ?");

} // namespace

void mediaCards(SqliteDb& db, const std::vector<const char*>& needed,
                const std::function<void(qint64 id, const Json& record, std::optional<bool> poster)>& visit) {
    // All ids are collected before any blob is opened. A record deleted after this point fails to
    // open and is skipped.
    std::vector<qint64> ids;
    SqliteStatement list = db.prepare(joinText("SELECT id FROM ", table::kMedias, " ORDER BY id"));
    while (list.step())
        ids.push_back(list.columnInt(0));
    // The records are read through one incremental handle: its size comes from
    // the record header, and only the bytes asked for are read.
    sqlite3_blob* blob = nullptr;
    std::string bytes;
    for (const qint64 id : ids) {
        // Reopen moves the existing handle to the next row. After a failure the handle is closed
        // and set to null, so the next id opens a fresh handle.
        const int rc = blob ? sqlite3_blob_reopen(blob, id)
                            : sqlite3_blob_open(db.handle(), "main", table::kMedias, "data", id, 0, &blob);
        if (rc != SQLITE_OK) {
            if (blob)
                sqlite3_blob_close(blob);
            blob = nullptr;
            continue; // gone since the list was read
        }
        const int size = sqlite3_blob_bytes(blob);
        std::optional<Json> record;
        std::optional<bool> poster;
        // A record of at most kHeadBytes is read whole. Its poster stays nullopt, as it does for
        // any record parsed from its full text.
        if (size > kHeadBytes) {
            bytes.resize(kHeadBytes);
            if (sqlite3_blob_read(blob, bytes.data(), kHeadBytes, 0) == SQLITE_OK) {
                record = recordWithoutPoster(bytes, needed);
                if (record) {
                    // find succeeds here because recordWithoutPoster found the key in these same
                    // bytes. poster is true when the character after the opening quote is not a
                    // closing quote.
                    const size_t at = bytes.find(kPosterKey) + kPosterKey.size();
                    poster = at < bytes.size() && bytes[at] != '"';
                }
            }
        }
        if (!record) {
            bytes.resize(static_cast<size_t>(size));
            // A failed read, or text that is not a JSON object, skips the id without calling the
            // visitor.
            if (sqlite3_blob_read(blob, bytes.data(), size, 0) != SQLITE_OK)
                continue;
            Json full = Json::parse(bytes, nullptr, false);
            if (!full.is_object())
                continue;
            record = std::move(full);
        }
        visit(id, *record, poster);
    }
    // The one handle is closed once, after the loop.
    if (blob)
        sqlite3_blob_close(blob);
}

QString mediaPoster(SqliteDb& db, qint64 id) {
    SqliteStatement st = db.prepare(
        joinText("SELECT ", sql::extract(key::kPosterBase64), " FROM ", table::kMedias, " WHERE id = ?"));
    st.bind(1, static_cast<int64_t>(id));
    // A missing row, or a poster that is not text, gives an empty QString.
    if (st.step() && st.columnType(0) == SQLITE_TEXT) {
        const std::string_view text = st.columnText(0);
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    return {};
}

std::optional<std::string> mediaIdentityFields(SqliteDb& db, qint64 id) {
    SqliteStatement st = db.prepare(kFieldsOfOneMedia);
    st.bind(1, static_cast<int64_t>(id));
    // No row for the id gives nullopt.
    if (!st.step())
        return std::nullopt;
    return std::string(st.columnText(0));
}

void mediaIdentities(SqliteDb& db, const MediaIdentityReading& reading) {
    // expect receives the count before the scan. The count and the scan are two separate
    // statements.
    reading.expect(db.scalarInt(joinText("SELECT count(*) FROM ", table::kMedias)));
    SqliteStatement st(db, joinText("SELECT id, data FROM ", table::kMedias));
    SqliteStatement odd(db, kFieldsOfOneMedia);
    while (st.step()) {
        if (reading.quick(st.columnText(1)))
            continue;
        // The fallback statement is prepared once, then reset and rebound for each record that
        // quick rejects. If it finds no row, nothing is reported for that record.
        odd.reset();
        odd.bind(1, st.columnInt(0));
        if (odd.step())
            reading.odd(odd.columnText(0));
    }
}

void rentalRows(SqliteDb& db, const std::function<void(const RentalCells&)>& visit) {
    SqliteStatement st = db.prepare(
        joinText("SELECT id, ", sql::extract(key::kMediaId), ", ", sql::extract(key::kCustomerName), ", ",
                 sql::extract(key::kCustomerPhone), ", ", sql::extract(key::kDeliveryAddress), ", ",
                 sql::extract(key::kRentDate), ", ", sql::extract(key::kExpectedReturnDate), ", ",
                 sql::extract(key::kStatus), " FROM ", table::kRentals, " ORDER BY id"));
    // row is reused for every rental, so the visitor sees its contents only during the call.
    RentalCells row;
    while (st.step()) {
        row.id = st.columnInt(0);
        row.mediaId = cell(st, 1);
        row.customerName = cell(st, 2);
        row.customerPhone = cell(st, 3);
        row.deliveryAddress = cell(st, 4);
        row.rentDate = cell(st, 5);
        row.expectedReturnDate = cell(st, 6);
        row.status = cell(st, 7);
        visit(row);
    }
}

void activeRentalsByMedia(SqliteDb& db, const std::function<void(const Cell& mediaId, qint64 count)>& visit) {
    // Counts rentals per mediaId, limited to those whose status is exactly 'active'.
    SqliteStatement st = db.prepare(joinText("SELECT mediaId, count(*) FROM ", table::kRentals,
                                             " WHERE status = 'active' GROUP BY mediaId"));
    while (st.step())
        visit(cell(st, 0), st.columnInt(1));
}

qint64 overdueRentalCount(SqliteDb& db, const QDateTime& before) {
    SqliteStatement st =
        db.prepare(joinText("SELECT COUNT(*) FROM ", table::kRentals, " WHERE status = 'active' AND ",
                            sql::extract(key::kExpectedReturnDate), " < ?"));
    // The expected return date is compared as text against UTC ISO text, with a strict less-than.
    // No result row gives 0.
    st.bind(1, toIsoUtc(before).toStdString());
    return st.step() ? st.columnInt(0) : 0;
}

} // namespace korivano::queries::sqlite
