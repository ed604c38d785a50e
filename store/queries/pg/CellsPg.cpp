/*
 * Builds the SQL fragments that read and order a jsonb member of doc as SQLite's json_extract
 * would, and turns the selected columns back into Cells. cellColumns selects a member's type and
 * text, and cell or storedValue reads that pair at a given column. sortRank, sortText and
 * sortNumber give the three ordering terms that newestFirst and textBetween combine. amountSums
 * lets the server sum the numeric amounts and gather the text amounts, which amountSum then values
 * through the caller's reader.
 */
#include "host/Clock.h"
#include "store/Json.h"
#include "store/queries/pg/Pg.h"

#include <cstdlib>
#include <limits>

namespace korivano::queries::pg {

namespace {

// The result is the jsonb value, not its text; for example member("amount") gives doc->'amount'.
std::string member(std::string_view name, std::string_view doc = "doc") {
    return std::string(doc) + "->'" + std::string(name) + "'";
}

// A jsonb number as json_extract reads its text: an integer when written
// without fraction nor exponent and within 64 bits, a real otherwise.
bool isIntegerText(std::string_view text) {
    // A dot or an exponent letter always makes a real, so 1.0 and 1e2 are reals.
    if (text.find_first_of(".eE") != std::string_view::npos)
        return false;
    const double v = std::strtod(std::string(text).c_str(), nullptr);
    // These are the bounds of a signed 64-bit integer, with the upper one excluded, so
    // 9223372036854775808 reads as a real.
    return v >= -9223372036854775808.0 && v < 9223372036854775808.0;
}

} // namespace

std::string cellColumns(std::string_view name, std::string_view doc) {
    const std::string m = member(name, doc);
    return "jsonb_typeof(" + m + "), " + std::string(doc) + "->>'" + std::string(name) + "'";
}

Cell cell(const PgResult& r, int row, int first) {
    Cell c;
    // An absent member gives an SQL null type. A JSON null gives the type "null", which matches no
    // branch below, so both return the default Cell.
    if (r.isNull(row, first))
        return c;
    const std::string_view type = r.text(row, first);
    const std::string_view text = r.text(row, first + 1);
    // Objects and arrays keep their JSON text as a text cell, and c.text views the result's
    // storage.
    if (type == "string" || type == "object" || type == "array") {
        c.kind = Cell::Kind::Text;
        c.text = text;
    } else if (type == "number") {
        c.kind = isIntegerText(text) ? Cell::Kind::Integer : Cell::Kind::Real;
        c.number = std::strtod(std::string(text).c_str(), nullptr);
    } else if (type == "boolean") {
        // Booleans become the integers 1 and 0, as json_extract gives them.
        c.kind = Cell::Kind::Integer;
        c.number = text == "true" ? 1 : 0;
    }
    return c;
}

StoredFields::Value storedValue(const PgResult& r, int row, int first) {
    const Cell c = cell(r, row, first);
    StoredFields::Value v;
    v.number = c.number;
    switch (c.kind) {
    case Cell::Kind::Integer:
        v.kind = StoredFields::Kind::Integer;
        break;
    case Cell::Kind::Real:
        v.kind = StoredFields::Kind::Real;
        break;
    case Cell::Kind::Text:
        v.kind = StoredFields::Kind::Text;
        v.text = std::string(c.text);
        break;
    // A cell with no value keeps the kind StoredFields::Value starts with.
    default:
        break;
    }
    return v;
}

std::string sortRank(std::string_view name) {
    const std::string m = member(name);
    // Absent and null values rank 0, numbers and booleans 1, and strings, objects and arrays 2, so
    // every number sorts before every text.
    return "(CASE jsonb_typeof(" + m +
           ") WHEN 'string' THEN 2 WHEN 'object' THEN 2 WHEN 'array' THEN 2 WHEN 'number' THEN 1 "
           "WHEN 'boolean' THEN 1 ELSE 0 END)";
}

std::string sortText(std::string_view name) {
    // Non-texts give NULL. COLLATE "C" compares byte by byte, not by locale.
    return "(CASE WHEN jsonb_typeof(" + member(name) + ") IN ('string', 'object', 'array') THEN doc->>'" +
           std::string(name) + "' END) COLLATE \"C\"";
}

std::string sortNumber(std::string_view name) {
    const std::string m = member(name);
    // Numbers are cast to numeric so they compare exactly, booleans become 1 or 0, and texts give
    // NULL.
    return "(CASE jsonb_typeof(" + m + ") WHEN 'number' THEN (" + m +
           ")::numeric WHEN 'boolean' THEN (CASE WHEN (" + m + ")::boolean THEN 1 ELSE 0 END) END)";
}

std::string newestFirst(std::string_view name) {
    // All three terms are descending, and id ascending breaks ties between equal values.
    return sortRank(name) + " DESC, " + sortText(name) + " DESC, " + sortNumber(name) + " DESC, id";
}

std::string textBetween(std::string_view name, int lo, int hi) {
    const std::string text = sortText(name);
    // Rank 2 keeps only texts, so numbers never fall in the range; for example textBetween("at",
    // 1, 2) tests the text against $1 and $2.
    return sortRank(name) + " = 2 AND " + text + " >= $" + std::to_string(lo) + " AND " + text + " < $" +
           std::to_string(hi);
}

std::string amountSums(std::string_view name) {
    const std::string m = member(name);
    // Numbers are summed as float8 and booleans as 1 or 0, and coalesce makes a group without any
    // of them 0. Strings are gathered apart, since only the caller's reader values them.
    return "coalesce(sum(CASE jsonb_typeof(" + m + ") WHEN 'number' THEN (" + m +
           ")::float8 WHEN 'boolean' THEN (CASE WHEN (" + m +
           ")::boolean THEN 1 ELSE 0 END) END), 0), jsonb_agg(" + m + ") FILTER (WHERE jsonb_typeof(" + m +
           ") = 'string')";
}

double amountSum(const PgResult& r, int row, int first, double (*read)(const Cell&)) {
    // A null first column counts as 0, and a null array means the group has no text amount.
    double sum = r.isNull(row, first) ? 0 : r.toDouble(row, first);
    if (r.isNull(row, first + 1))
        return sum;
    // Parsing does not throw: a failed parse is not an array, so only the numeric sum is returned.
    const Json texts = Json::parse(r.text(row, first + 1), nullptr, false);
    if (!texts.is_array())
        return sum;
    for (const Json& t : texts)
        if (t.is_string()) {
            const std::string& s = t.get_ref<const std::string&>();
            // Each string reaches read as a Text cell that views s, which lives in texts for the
            // whole loop.
            sum += read(Cell{Cell::Kind::Text, s, 0});
        }
    return sum;
}

PgParam param(const QDateTime& instant) {
    // Instants are sent as the text toIsoUtc gives, so sortText can compare them with stored
    // texts.
    return toIsoUtc(instant).toStdString();
}

} // namespace korivano::queries::pg
