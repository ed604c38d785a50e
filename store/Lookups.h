#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace korivano {

class SqliteStatement;

// The lookup columns of a table hold copies of some of each record's fields,
// written by the store beside the record. A copy is what json_extract gives of
// the field (null, whole number, number, text, or the JSON text of an object),
// except that a text longer than kTextBytes keeps only its first bytes: an
// index key stays small whatever a record holds (a restored customer name of
// 100 MiB once took seconds and a gigabyte to index).
namespace lookups {

inline constexpr size_t kTextBytes = 512;

// The longest start of text that fits a column, cut before a whole character.
std::string_view bounded(std::string_view text);
// True when a text this long may stand for a longer one in a column, so that
// comparing columns alone is not enough.
inline bool mayBeCut(size_t bytes) {
    return bytes + 4 > kTextBytes;
}

// Binds the lookup fields of table read from text, a record as the store
// writes it, at parameters first, first + 1, … in the order of
// schema::lookupFields(table). Texts without escapes are bound in place: text
// must stay as it is until the statement is reset.
void bind(SqliteStatement& st, int first, std::string_view table, std::string_view text);

// The member `name` of text, a record as the store writes it, when it is a
// text (the first one, as json_extract reads it); nothing otherwise. Read
// without building the record, which may carry a poster of megabytes.
std::optional<std::string> textMember(std::string_view text, std::string_view name);

} // namespace lookups
} // namespace korivano
