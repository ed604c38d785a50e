/*
 * Reads lookup values out of a stored record's compact JSON text without parsing the whole record,
 * and binds them to SQLite parameters as json_extract would give them. forEachMember walks the
 * top-level members, handing each raw name and raw value text to a callback. bind matches them
 * against schema::lookupFields(table), keeping the first occurrence of each, and bindValue turns
 * each raw value into null, integer, real or text, with texts cut by bounded. textMember uses the
 * same walk to fetch one string member.
 */
#include "store/Lookups.h"

#include "store/Json.h"
#include "store/Schema.h"
#include "store/Sqlite.h"

#include <charconv>
#include <limits>
#include <span>
#include <vector>

namespace korivano::lookups {

namespace {

// The top-level members of a compact record, each as its name and the text of
// its value, read without building the record: it may be huge.
template <typename F> void forEachMember(std::string_view text, F&& visit) {
    // i is the cursor shared by the lambdas; malformed text ends the walk quietly after the
    // members already visited.
    size_t i = 0;
    const size_t n = text.size();
    // The character after a backslash is skipped, so \" does not end the string; an unterminated
    // string leaves i past n, which callers test with i > n.
    auto skipString = [&] { // at the opening quote; stops after the closing one
        for (++i; i < n; ++i) {
            if (text[i] == '\\')
                ++i;
            else if (text[i] == '"')
                break;
        }
        ++i;
    };
    auto skipSpace = [&] {
        while (i < n && (text[i] == ' ' || text[i] == '\n' || text[i] == '\r' || text[i] == '\t'))
            ++i;
    };
    skipSpace();
    if (i >= n || text[i] != '{')
        return;
    ++i;
    while (i < n) {
        skipSpace();
        if (i >= n || text[i] != '"')
            return;
        const size_t nameStart = i + 1;
        skipString();
        if (i > n)
            return;
        // The name is taken as written, escapes undecoded, and compared that way with the field
        // names.
        const std::string_view name = text.substr(nameStart, i - 1 - nameStart);
        skipSpace();
        if (i >= n || text[i] != ':')
            return;
        ++i;
        skipSpace();
        const size_t valueStart = i;
        // depth counts open braces and brackets so commas inside nested values do not end the
        // value; strings are skipped whole, so brackets in a text never count. Example: in
        // {"a":[1,{"b":2}],"c":3} the value of a is [1,{"b":2}].
        int depth = 0;
        while (i < n) {
            const char c = text[i];
            if (c == '"') {
                skipString();
                if (depth == 0)
                    break;
                continue;
            }
            if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                // A close at depth 0 is the record's own closing brace, which ends the last
                // member's scalar.
                if (depth == 0)
                    break;
                if (--depth == 0) {
                    ++i;
                    break;
                }
            } else if ((c == ',' || c == ' ' || c == '\n' || c == '\r' || c == '\t') && depth == 0) {
                break;
            }
            ++i;
        }
        if (i > n)
            return;
        visit(name, text.substr(valueStart, i - valueStart));
        skipSpace();
        // After a value only a comma continues; the closing brace or anything else ends the walk.
        if (i >= n || text[i] != ',')
            return;
        ++i;
    }
}

void bindText(SqliteStatement& st, int index, std::string_view text) {
    const std::string_view kept = bounded(text);
    st.bindStatic(index, kept);
}

// Empty or null binds NULL, true and false bind the integers 1 and 0.
void bindValue(SqliteStatement& st, int index, std::string_view value) {
    if (value.empty() || value == "null") {
        st.bindNull(index);
    } else if (value == "true" || value == "false") {
        st.bind(index, static_cast<int64_t>(value == "true" ? 1 : 0));
    } else if (value.front() == '"') {
        // Without a backslash the quotes are simply stripped; with one, the library decodes it,
        // and a malformed string binds NULL.
        if (value.size() >= 2 && value.find('\\') == std::string_view::npos) {
            bindText(st, index, value.substr(1, value.size() - 2));
            return;
        }
        const Json decoded = Json::parse(value, nullptr, false);
        if (!decoded.is_string()) {
            st.bindNull(index);
            return;
        }
        st.bind(index, bounded(decoded.get_ref<const std::string&>())); // copied: decoded dies here
    } else if (value.front() == '{' || value.front() == '[') {
        bindText(st, index, value); // json_extract gives the JSON text of a container
    } else {
        // A number: whole numbers that fit 64 bits stay whole, as json_extract reads them.
        const char* begin = value.data();
        const char* end = value.data() + value.size();
        // Example: "42" binds the integer 42; "9223372036854775808" overflows int64_t and falls
        // through to the double 9.223372036854776e18; "1.5" binds a real.
        if (value.find_first_of(".eE") == std::string_view::npos) {
            int64_t whole = 0;
            const auto [ptr, ec] = std::from_chars(begin, end, whole);
            if (ec == std::errc() && ptr == end) {
                st.bind(index, whole);
                return;
            }
        }
        double real = 0;
        const auto [ptr, ec] = std::from_chars(begin, end, real);
        if (ec == std::errc::result_out_of_range && ptr == end) {
            // Beyond a double: infinity, or zero for a tiny one, as SQLite reads the text.
            const size_t e = value.find_first_of("eE");
            // "1e400" binds infinity, "-1e400" minus infinity, and "1e-400" zero.
            const bool tiny = e != std::string_view::npos && e + 1 < value.size() && value[e + 1] == '-';
            real = tiny ? 0.0 : std::numeric_limits<double>::infinity();
            st.bind(index, value.front() == '-' ? -real : real);
        } else if (ec == std::errc() && ptr == end) {
            st.bind(index, real);
        } else {
            st.bindNull(index);
        }
    }
}

} // namespace

std::string_view bounded(std::string_view text) {
    if (text.size() <= kTextBytes)
        return text;
    size_t cut = kTextBytes;
    // Example: a two-byte character in bytes 511 and 512 makes text[512] a continuation byte, so
    // cut becomes 511 and the character is left out whole.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut; // text[cut] continues a character: cut before it begins
    return text.substr(0, cut);
}

void bind(SqliteStatement& st, int first, std::string_view table, std::string_view text) {
    const std::span<const std::string_view> fields = schema::lookupFields(table);
    if (fields.empty())
        return;
    // A field given twice counts once, the first time, as json_extract reads it.
    uint64_t seen = 0;
    // Every parameter starts NULL, so a field absent from the record binds NULL, as json_extract
    // gives for a missing path.
    for (size_t k = 0; k < fields.size(); ++k)
        st.bindNull(first + static_cast<int>(k));
    forEachMember(text, [&](std::string_view name, std::string_view value) {
        for (size_t k = 0; k < fields.size(); ++k) {
            if (fields[k] != name || (seen & (uint64_t(1) << k)))
                continue;
            seen |= uint64_t(1) << k;
            bindValue(st, first + static_cast<int>(k), value);
        }
    });
}

std::optional<std::string> textMember(std::string_view text, std::string_view name) {
    std::optional<std::string_view> found;
    forEachMember(text, [&](std::string_view member, std::string_view value) {
        if (!found && member == name)
            found = value;
    });
    // A number, null or container in that member gives nothing; an escaped text is decoded, so
    // "A\"B" gives A"B.
    if (!found || found->size() < 2 || found->front() != '"')
        return std::nullopt;
    if (found->find('\\') == std::string_view::npos)
        return std::string(found->substr(1, found->size() - 2));
    const Json decoded = Json::parse(*found, nullptr, false);
    if (!decoded.is_string())
        return std::nullopt;
    return decoded.get<std::string>();
}

} // namespace korivano::lookups
