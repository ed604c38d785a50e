/*
 * Pulls a fixed list of named fields out of one stored JSON record, or out of a statement's result
 * columns, into typed values (integer, real, text, null) whose buffers are reused from record to
 * record. read() parses one object strictly in a single pass. A member whose name is listed is
 * decoded through value(), text() and number(); any other member is passed over by skipValue() and
 * skipText(), which still check that it is well formed. A false result means the record holds
 * something this reader leaves to the database: a nested value for a named field, a surrogate or
 * NUL escape, a long number, or malformed text. Booleans come out as the integers 1 and 0.
 */
#include "store/StoredFields.h"

#include "store/Sqlite.h"
#include "store/Utf8.h"

#include <charconv>
#include <cstdint>
#include <cstring>

namespace korivano {

namespace {

// Gives the value of one hexadecimal digit in either case, or -1 for any other character; for
// example, 'b' gives 11.
int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Whether the bytes between two quotes make a JSON text: no control
// character, and only the escapes JSON has.
bool wellFormedText(const char* p, const char* end) {
    while (p != end) {
        const auto c = static_cast<unsigned char>(*p++);
        if (c < 0x20)
            return false;
        if (c != '\\')
            continue;
        // A backslash as the last byte has nothing to escape.
        if (p == end)
            return false;
        const char e = *p++;
        if (e == 'u') {
            if (end - p < 4)
                return false;
            for (int i = 0; i < 4; ++i)
                if (hexDigit(p[i]) < 0)
                    return false;
            p += 4;
        } else if (std::strchr("\"\\/bfnrt", e) == nullptr || e == '\0') {
            return false;
        }
    }
    return true;
}

} // namespace

// The values and seen flags run parallel to the names, one slot each, index for index.
StoredFields::StoredFields(std::vector<std::string> names)
    : m_names(std::move(names))
    , m_values(m_names.size())
    , m_seen(m_names.size()) {}

// Fills the values from columns first, first+1, and so on, one per name in name order; no record
// text is parsed.
void StoredFields::fromColumns(const SqliteStatement& st, int first) {
    for (size_t i = 0; i < m_values.size(); ++i) {
        Value& v = m_values[i];
        const int column = first + static_cast<int>(i);
        v.text.clear();
        v.number = 0;
        switch (st.columnType(column)) {
        case SQLITE_INTEGER:
            v.kind = Kind::Integer;
            // Integers are held as doubles like every number here, which is exact only up to 2^53
            // in magnitude.
            v.number = st.columnDouble(column);
            break;
        case SQLITE_FLOAT:
            v.kind = Kind::Real;
            v.number = st.columnDouble(column);
            break;
        case SQLITE_TEXT:
            v.kind = Kind::Text;
            v.text = st.columnText(column);
            break;
        // BLOB and NULL columns both read as null.
        default:
            v.kind = Kind::Null;
            break;
        }
    }
}

// Every value starts as null, so a listed name missing from the record reads as null. The result
// is true only when the whole input is one object followed by nothing but blanks.
bool StoredFields::read(std::string_view record) {
    m_p = record.data();
    m_end = m_p + record.size();
    for (size_t i = 0; i < m_values.size(); ++i) {
        m_values[i].kind = Kind::Null;
        m_values[i].text.clear(); // the buffers serve record after record
        m_values[i].number = 0;
        m_seen[i] = false;
    }
    skipBlanks();
    if (!take('{'))
        return false;
    skipBlanks();
    // "{}" is accepted, with every field null.
    if (take('}')) {
        skipBlanks();
        return m_p == m_end;
    }
    while (true) {
        skipBlanks();
        // A member name without escapes.
        if (!take('"'))
            return false;
        const char* begin = m_p;
        // A name holding an escape or a control character is refused rather than decoded, so names
        // are compared by their raw bytes.
        while (m_p != m_end && *m_p != '"') {
            if (*m_p == '\\' || static_cast<unsigned char>(*m_p) < 0x20)
                return false;
            ++m_p;
        }
        if (m_p == m_end)
            return false;
        const std::string_view name(begin, static_cast<size_t>(m_p - begin));
        ++m_p;
        skipBlanks();
        if (!take(':'))
            return false;
        skipBlanks();
        size_t index = 0;
        while (index < m_names.size() && m_names[index] != name)
            ++index;
        if (index < m_names.size()) {
            // A listed name that appears twice makes the whole record refused instead of letting
            // one of the values win.
            if (m_seen[index] || !value(m_values[index]))
                return false;
            m_seen[index] = true;
        } else if (!skipValue(0)) {
            return false;
        }
        skipBlanks();
        if (take('}')) {
            skipBlanks();
            return m_p == m_end;
        }
        if (!take(','))
            return false;
    }
}

bool StoredFields::take(char c) {
    if (m_p == m_end || *m_p != c)
        return false;
    ++m_p;
    return true;
}

void StoredFields::skipBlanks() {
    while (m_p != m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r'))
        ++m_p;
}

// value() sets the kind before calling this, so a failed match leaves that slot half set; the
// whole read() then returns false anyway.
bool StoredFields::literal(std::string_view word) {
    if (static_cast<size_t>(m_end - m_p) < word.size() || std::string_view(m_p, word.size()) != word)
        return false;
    m_p += word.size();
    return true;
}

bool StoredFields::value(Value& out) {
    if (m_p == m_end)
        return false;
    switch (*m_p) {
    case '"':
        ++m_p;
        out.kind = Kind::Text;
        return text(out.text);
    case 't':
        out.kind = Kind::Integer;
        out.number = 1;
        return literal("true");
    case 'f':
        out.kind = Kind::Integer;
        out.number = 0;
        return literal("false");
    case 'n':
        out.kind = Kind::Null;
        return literal("null");
    case '{':
    case '[':
        return false; // the database gives these back as JSON text
    default:
        // Any other first character is treated as a number; numberText() refuses a character that
        // cannot start one.
        return number(out);
    }
}

// A string value, decoded; the opening quote is already taken.
bool StoredFields::text(std::string& out) {
    // Bytes between escapes are copied in runs rather than one at a time; run marks the start of
    // the current run.
    const char* run = m_p;
    bool plain = true;
    while (true) {
        if (m_p == m_end)
            return false;
        const auto c = static_cast<unsigned char>(*m_p);
        if (c == '"')
            break;
        if (c < 0x20)
            return false;
        // plain records whether any byte of 0x80 or above was seen, so the UTF-8 check at the end
        // is needed only then.
        if (c >= 0x80)
            plain = false;
        if (c != '\\') {
            ++m_p;
            continue;
        }
        out.append(run, m_p);
        if (++m_p == m_end)
            return false;
        const char e = *m_p++;
        switch (e) {
        case '"':
        case '\\':
        case '/':
            out += e;
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'u': {
            if (m_end - m_p < 4)
                return false;
            int code = 0;
            for (int i = 0; i < 4; ++i) {
                const int d = hexDigit(m_p[i]);
                if (d < 0)
                    return false;
                code = code * 16 + d;
            }
            m_p += 4;
            // Pairs and NUL are rare enough to leave to the database.
            if (code == 0 || (code >= 0xD800 && code <= 0xDFFF))
                return false;
            if (code < 0x80) {
                out += static_cast<char>(code);
            } else if (code < 0x800) {
                out += static_cast<char>(0xC0 | (code >> 6));
                out += static_cast<char>(0x80 | (code & 0x3F));
            } else {
                out += static_cast<char>(0xE0 | (code >> 12));
                out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (code & 0x3F));
            }
            break;
        }
        default:
            return false;
        }
        run = m_p;
    }
    out.append(run, m_p);
    ++m_p; // the closing quote
    // Escapes decode to valid UTF-8; the bytes around them are checked here.
    return plain || isUtf8(out);
}

// A JSON number, strictly: its text is passed over and handed back.
bool StoredFields::numberText(std::string_view& token) {
    // Follows JSON's grammar: an optional minus, then either a lone 0 or digits, then an optional
    // fraction of at least one digit and an optional exponent. In "01" the token ends after the 0,
    // and the caller's next check fails on the 1.
    const char* begin = m_p;
    const auto digits = [this] {
        const char* start = m_p;
        while (m_p != m_end && *m_p >= '0' && *m_p <= '9')
            ++m_p;
        return m_p - start;
    };
    // Only a minus may lead; a leading plus makes digits() find nothing.
    take('-');
    if (m_p != m_end && *m_p == '0')
        ++m_p;
    else if (digits() == 0)
        return false;
    if (take('.') && digits() == 0)
        return false;
    if (m_p != m_end && (*m_p == 'e' || *m_p == 'E')) {
        ++m_p;
        if (!take('+'))
            take('-');
        if (digits() == 0)
            return false;
    }
    token = std::string_view(begin, static_cast<size_t>(m_p - begin));
    return true;
}

// Integers of up to 18 digits and reals of up to 15 significant digits with a
// short exponent are read here; longer ones, where the database's own
// conversion might round otherwise, are left to it.
bool StoredFields::number(Value& out) {
    std::string_view token;
    if (!numberText(token))
        return false;
    // Leading zeros are not significant, but every later digit is. "-0.0012340" has 5 significant
    // digits and "1.000" has 4.
    int significant = 0;
    bool leading = true;
    bool real = false;
    size_t exponentDigits = 0;
    for (size_t i = 0; i < token.size(); ++i) {
        const char c = token[i];
        if (c == '.') {
            real = true;
        } else if (c == 'e' || c == 'E') {
            real = true;
            // This counts the exponent's sign too: "1e-10" gives 3, and "1e+1234" gives 5, which
            // is refused.
            exponentDigits = token.size() - i - 1;
            break;
        } else if (c >= '0' && c <= '9' && (c != '0' || !leading)) {
            leading = false;
            ++significant;
        }
    }
    // Up to 15 significant digits is the precision a double keeps for any decimal; 18 digits
    // always fit in an int64.
    if (significant > (real ? 15 : 18) || exponentDigits > 4)
        return false;
    const char* end = token.data() + token.size();
    if (real) {
        out.kind = Kind::Real;
        return std::from_chars(token.data(), end, out.number).ec == std::errc();
    }
    std::int64_t integer = 0;
    // from_chars reads the minus sign itself, and it fails on overflow.
    if (std::from_chars(token.data(), end, integer).ec != std::errc())
        return false;
    out.kind = Kind::Integer;
    out.number = static_cast<double>(integer);
    return true;
}

// memchr jumps to the next quote. A quote preceded by an odd number of backslashes is escaped, and
// the search goes on after it. In a\"b" the first quote has one backslash and is skipped. In a\\"
// the quote has two backslashes and ends the text.
bool StoredFields::skipText() {
    // Long texts are passed over by the block, then checked: the database
    // refuses to read a record whose text holds a control character or a
    // malformed escape.
    for (const char* from = ++m_p;;) {
        const void* found = std::memchr(m_p, '"', static_cast<size_t>(m_end - m_p));
        if (!found)
            return false;
        const char* quote = static_cast<const char*>(found);
        const char* back = quote;
        while (back != m_p && back[-1] == '\\')
            --back;
        m_p = quote + 1;
        if ((quote - back) % 2 == 0)
            return wellFormedText(from, quote);
    }
}

// Any other member's value, passed over.
bool StoredFields::skipValue(int depth) {
    // Nesting deeper than 64 levels is refused, which bounds the recursion.
    if (m_p == m_end || depth > 64)
        return false;
    switch (*m_p) {
    case '"':
        return skipText();
    case '{':
    case '[': {
        const char close = *m_p == '{' ? '}' : ']';
        ++m_p;
        skipBlanks();
        if (take(close))
            return true;
        while (true) {
            skipBlanks();
            // Inside an object, each member name is passed over with skipText(), so skipped names
            // may contain escapes.
            if (close == '}') {
                if (m_p == m_end || *m_p != '"' || !skipText())
                    return false;
                skipBlanks();
                if (!take(':'))
                    return false;
                skipBlanks();
            }
            if (!skipValue(depth + 1))
                return false;
            skipBlanks();
            if (take(close))
                return true;
            if (!take(','))
                return false;
        }
    }
    case 't':
        return literal("true");
    case 'f':
        return literal("false");
    case 'n':
        return literal("null");
    default: {
        std::string_view token;
        return numberText(token);
    }
    }
}

} // namespace korivano
