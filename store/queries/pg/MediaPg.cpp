/*
 * Reads media records and rentals. mediaCards gives each media's record for a card, preferring a
 * head of at most kHeadChars characters cut before the poster and reading the whole record when
 * that cut fails. mediaPoster fetches the poster text alone. mediaIdentities lets the reader judge
 * each record from its text, and asks the server for three members when it cannot. The rental
 * functions read rental cells, count active rentals per media and count the overdue ones.
 */
#include "store/Keys.h"
#include "store/queries/pg/Pg.h"

#include <cctype>

namespace korivano::queries::pg {

namespace {

// Only the beginning of a long record is sent first: the fields a card needs
// come before the poster in every record this program writes.
constexpr int kHeadChars = 2048;
// The poster member as compact JSON writes it; a space after the colon would not match, and the
// whole record would then be read.
const std::string kPosterKey = "\"posterBase64\":\"";

std::optional<Json> recordWithoutPoster(std::string_view head, const std::vector<const char*>& needed) {
    const size_t at = head.find(kPosterKey);
    // At 0 there is no brace before the key, so no object can be cut.
    if (at == std::string::npos || at == 0)
        return std::nullopt;
    std::string text(head.substr(0, at));
    // The trailing comma and spaces are dropped so that the added brace closes valid JSON; for
    // example {"title":"A", becomes {"title":"A"}.
    while (!text.empty() && (text.back() == ',' || std::isspace(static_cast<unsigned char>(text.back()))))
        text.pop_back();
    text += '}';
    Json record = Json::parse(text, nullptr, false);
    // A cut in the middle of a structure fails to parse, which sends the caller to the whole
    // record.
    if (!record.is_object())
        return std::nullopt;
    // A head that lacks any needed field is not used.
    for (const char* field : needed)
        if (!record.contains(field))
            return std::nullopt;
    return record;
}

std::string nullable(std::string_view member) {
    return "nullif(doc->'" + std::string(member) + "', 'null'::jsonb)";
}

} // namespace

void mediaCards(PgConnection& db, const std::vector<const char*>& needed,
                const std::function<void(qint64 id, const Json& record, std::optional<bool> poster)>& visit) {
    const PgResult heads =
        db.execPrepared("SELECT id, char_length(data) > $1::int, left(data, $1::int) FROM medias ORDER BY id",
                        {param(kHeadChars)});
    for (int i = 0; i < heads.rows(); ++i) {
        const qint64 id = heads.toInt64(i, 0);
        const bool longer = heads.text(i, 1) == "t";
        const std::string_view head = heads.text(i, 2);
        std::optional<Json> record;
        std::optional<bool> poster;
        if (longer) {
            record = recordWithoutPoster(head, needed);
            if (record) {
                const size_t at = head.find(kPosterKey) + kPosterKey.size();
                // The poster is true when its string has a first character other than the closing
                // quote, that is, when it is not empty.
                poster = at < head.size() && head[at] != '"';
            }
        }
        // Short records, and heads that could not be cut, are parsed whole, and poster stays unset
        // for them.
        if (!record) {
            Json full;
            if (longer) {
                const PgResult whole = db.execPrepared("SELECT data FROM medias WHERE id = $1", {param(id)});
                if (whole.rows() == 0)
                    continue; // removed since the list was read
                full = Json::parse(whole.text(0, 0), nullptr, false);
            } else {
                full = Json::parse(head, nullptr, false);
            }
            // A record whose text is not a JSON object is skipped.
            if (!full.is_object())
                continue;
            record = std::move(full);
        }
        visit(id, *record, poster);
    }
}

QString mediaPoster(PgConnection& db, qint64 id) {
    const PgResult r = db.execPrepared("SELECT doc->>'posterBase64' FROM medias WHERE id = $1 AND "
                                       "jsonb_typeof(doc->'posterBase64') = 'string'",
                                       {param(id)});
    // Returns an empty QString when the media is missing or its poster is not a string.
    return r.rows() ? r.string(0, 0) : QString();
}

void mediaIdentities(PgConnection& db, const MediaIdentityReading& reading) {
    const PgResult r = db.execPrepared("SELECT id, data FROM medias", {});
    // The reader learns the row count before any record is offered.
    reading.expect(r.rows());
    const std::string odd = "SELECT jsonb_build_array(" + nullable(key::kTitle) + ", " +
                            nullable(key::kCategory) + ", " + nullable(key::kLanguage) +
                            ")::text FROM medias WHERE id = $1";
    for (int i = 0; i < r.rows(); ++i) {
        // When quick accepts the text, the record is done. Otherwise its title, category and
        // language come back as a JSON array text with nulls folded, and go to odd.
        if (reading.quick(r.text(i, 1)))
            continue;
        // The id is bound as the same text the first query returned.
        const PgResult fields = db.execPrepared(odd, {std::string(r.text(i, 0))});
        if (fields.rows())
            reading.odd(fields.text(0, 0));
    }
}

void rentalRows(PgConnection& db, const std::function<void(const RentalCells&)>& visit) {
    const PgResult r = db.execPrepared(
        "SELECT id, " + cellColumns(key::kMediaId) + ", " + cellColumns(key::kCustomerName) + ", " +
            cellColumns(key::kCustomerPhone) + ", " + cellColumns(key::kDeliveryAddress) + ", " +
            cellColumns(key::kRentDate) + ", " + cellColumns(key::kExpectedReturnDate) + ", " +
            cellColumns(key::kStatus) + " FROM rentals ORDER BY id",
        {});
    RentalCells row;
    // A single RentalCells is reused for every row, and its cells view this result.
    for (int i = 0; i < r.rows(); ++i) {
        row.id = r.toInt64(i, 0);
        row.mediaId = cell(r, i, 1);
        row.customerName = cell(r, i, 3);
        row.customerPhone = cell(r, i, 5);
        row.deliveryAddress = cell(r, i, 7);
        row.rentDate = cell(r, i, 9);
        row.expectedReturnDate = cell(r, i, 11);
        row.status = cell(r, i, 13);
        visit(row);
    }
}

void activeRentalsByMedia(PgConnection& db,
                          const std::function<void(const Cell& mediaId, qint64 count)>& visit) {
    // Only rentals whose status is exactly the jsonb string "active" are counted. Null and absent
    // media ids form one group.
    const PgResult r = db.execPrepared(
        "SELECT jsonb_typeof(m), m #>> '{}', count(*) FROM (SELECT " + nullable(key::kMediaId) +
            " AS m FROM rentals WHERE doc->'status' = '\"active\"'::jsonb) AS a "
            "GROUP BY m",
        {});
    for (int i = 0; i < r.rows(); ++i)
        visit(cell(r, i, 0), r.toInt64(i, 2));
}

// Rank 1 also covers booleans, so a true or false return date counts as overdue, while an absent
// or null one never does.
qint64 overdueRentalCount(PgConnection& db, const QDateTime& before) {
    // As SQLite compares a value with a text: any number is below it, a text byte by byte.
    return db
        .execPrepared("SELECT count(*) FROM rentals WHERE doc->'status' = '\"active\"'::jsonb AND (" +
                          sortRank(key::kExpectedReturnDate) + " = 1 OR (" +
                          sortRank(key::kExpectedReturnDate) + " = 2 AND " +
                          sortText(key::kExpectedReturnDate) + " < $1))",
                      {param(before)})
        .toInt64(0, 0);
}

} // namespace korivano::queries::pg
