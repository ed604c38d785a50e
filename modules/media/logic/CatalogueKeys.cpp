#include "modules/media/logic/CatalogueKeys.h"

#include "modules/common/logic/SearchText.h"
#include "modules/media/logic/MediaIdentity.h"
#include "store/Json.h"
#include "store/Keys.h"
#include "store/Utf8.h"
#include "store/queries/Media.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace korivano {

namespace {

// A field as the database reads it out of a record on its own: true and false
// as 1 and 0, an object or a list as its JSON text.
Json asColumnValue(const Json& value) {
    if (value.is_boolean())
        return Json(value.get<bool>() ? 1 : 0);
    if (value.is_object() || value.is_array())
        return Json(value.dump());
    return value;
}

// Reads the list [title, category, language] that json_extract gives for a
// record straight into the texts its identity key is made of, without
// building a JSON document for each record. Each field counts as it would read
// alone (see asColumnValue); a field holding an object or a list stops the
// reading so that the record takes the long way.
class IdentityFields final : public nlohmann::json_sax<Json> {
public:
    QString key() const { return foldText(m_text[0]) + u'|' + m_category + u'|' + foldText(m_text[2]); }

    bool null() override { return field({}); }
    bool boolean(bool v) override { return field(v ? QStringLiteral("1") : QStringLiteral("0")); }
    bool number_integer(number_integer_t v) override { return field(plainDecimal(static_cast<double>(v))); }
    bool number_unsigned(number_unsigned_t v) override { return field(plainDecimal(static_cast<double>(v))); }
    bool number_float(number_float_t v, const string_t&) override { return field(plainDecimal(v)); }
    bool string(string_t& v) override {
        if (m_count == 1)
            m_category = QString::fromStdString(v);
        return field(QString::fromStdString(v));
    }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return false; }
    bool key(string_t&) override { return false; }
    bool end_object() override { return false; }
    bool start_array(std::size_t) override { return !std::exchange(m_inList, true); }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    bool field(QString text) {
        if (m_count < 3)
            m_text[m_count] = std::move(text);
        ++m_count;
        return true;
    }

    QString m_text[3];
    QString m_category; // only a text counts as a category
    int m_count = 0;
    bool m_inList = false;
};

// Reads title, category and language straight out of a stored record's text,
// as the store writes records, with the same values the database's reading
// gives (see IdentityFields). Anything out of the ordinary (an object or a
// list in one of the three, a member named with escapes or given twice, a
// surrogate escape, text that is not UTF-8, malformed JSON) makes read()
// return false, and the record then takes the database's own reading.
class StoredIdentity {
public:
    bool read(std::string_view text) {
        m_p = text.data();
        m_end = m_p + text.size();
        for (Field& f : m_fields) {
            f.text.resize(0); // the buffers serve record after record
            f.isText = f.seen = false;
        }
        skipBlanks();
        if (!take('{'))
            return false;
        skipBlanks();
        if (take('}'))
            return atEnd();
        while (true) {
            skipBlanks();
            std::string_view name;
            if (!plainName(name))
                return false;
            skipBlanks();
            if (!take(':'))
                return false;
            skipBlanks();
            const int index = name == key::kTitle      ? 0
                              : name == key::kCategory ? 1
                              : name == key::kLanguage ? 2
                                                       : -1;
            if (index >= 0) {
                if (m_fields[index].seen || !value(m_fields[index]))
                    return false;
            } else if (!skipValue(0)) {
                return false;
            }
            skipBlanks();
            if (take('}'))
                return atEnd();
            if (!take(','))
                return false;
        }
    }

    QString key() const {
        return mediaIdentityKey(m_fields[0].text,
                                m_fields[1].isText ? QStringView(m_fields[1].text) : QStringView(),
                                m_fields[2].text);
    }

private:
    struct Field {
        QString text;
        bool isText = false;
        bool seen = false;
    };

    bool take(char c) {
        if (m_p == m_end || *m_p != c)
            return false;
        ++m_p;
        return true;
    }
    bool atEnd() {
        skipBlanks();
        return m_p == m_end;
    }
    void skipBlanks() {
        while (m_p != m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r'))
            ++m_p;
    }
    bool literal(std::string_view word) {
        if (static_cast<size_t>(m_end - m_p) < word.size() || std::string_view(m_p, word.size()) != word)
            return false;
        m_p += word.size();
        return true;
    }
    // A member name without escapes.
    bool plainName(std::string_view& name) {
        if (!take('"'))
            return false;
        const char* begin = m_p;
        while (m_p != m_end && *m_p != '"') {
            if (*m_p == '\\' || static_cast<unsigned char>(*m_p) < 0x20)
                return false;
            ++m_p;
        }
        if (m_p == m_end)
            return false;
        name = std::string_view(begin, static_cast<size_t>(m_p - begin));
        ++m_p;
        return true;
    }
    // A JSON number, strictly; its text is handed back.
    bool number(std::string_view& token) {
        const char* begin = m_p;
        const auto digits = [this] {
            const char* start = m_p;
            while (m_p != m_end && *m_p >= '0' && *m_p <= '9')
                ++m_p;
            return m_p - start;
        };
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
    static int hexDigit(char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }
    // A string value, decoded; the opening quote is already taken.
    bool text(QString& out) {
        std::string decoded;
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
            if (c >= 0x80)
                plain = false;
            if (c != '\\') {
                ++m_p;
                continue;
            }
            decoded.append(run, m_p);
            if (++m_p == m_end)
                return false;
            const char e = *m_p++;
            switch (e) {
            case '"':
                decoded += '"';
                break;
            case '\\':
                decoded += '\\';
                break;
            case '/':
                decoded += '/';
                break;
            case 'b':
                decoded += '\b';
                break;
            case 'f':
                decoded += '\f';
                break;
            case 'n':
                decoded += '\n';
                break;
            case 'r':
                decoded += '\r';
                break;
            case 't':
                decoded += '\t';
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
                if (code >= 0xD800 && code <= 0xDFFF)
                    return false; // pairs are rare enough to leave to the database
                if (code < 0x80) {
                    decoded += static_cast<char>(code);
                } else if (code < 0x800) {
                    decoded += static_cast<char>(0xC0 | (code >> 6));
                    decoded += static_cast<char>(0x80 | (code & 0x3F));
                } else {
                    decoded += static_cast<char>(0xE0 | (code >> 12));
                    decoded += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                    decoded += static_cast<char>(0x80 | (code & 0x3F));
                }
                break;
            }
            default:
                return false;
            }
            run = m_p;
        }
        std::string_view bytes(run, static_cast<size_t>(m_p - run));
        ++m_p; // the closing quote
        if (!decoded.empty()) {
            decoded.append(bytes);
            bytes = decoded;
        }
        // Escapes decode to valid UTF-8; the bytes around them are checked here.
        if (!plain && !isUtf8(bytes))
            return false;
        out.resize(0); // the buffer keeps its room for the next record
        appendValidUtf8(out, bytes);
        return true;
    }
    // One of the three fields, read as the database reads it alone.
    bool value(Field& field) {
        field.seen = true;
        if (m_p == m_end)
            return false;
        switch (*m_p) {
        case '"':
            ++m_p;
            field.isText = true;
            return text(field.text);
        case 't':
            field.text = QStringLiteral("1");
            return literal("true");
        case 'f':
            field.text = QStringLiteral("0");
            return literal("false");
        case 'n':
            return literal("null");
        default: {
            std::string_view token;
            if (!number(token))
                return false;
            double v = 0;
            if (std::from_chars(token.data(), token.data() + token.size(), v).ec != std::errc())
                return false;
            field.text = plainDecimal(v);
            return true;
        }
        }
    }
    // Whether the bytes between two quotes make a JSON text: no control
    // character, and only the escapes JSON has.
    static bool wellFormedText(const char* p, const char* end) {
        while (p != end) {
            const auto c = static_cast<unsigned char>(*p++);
            if (c < 0x20)
                return false;
            if (c != '\\')
                continue;
            if (p == end)
                return false;
            const char e = *p++;
            if (e == 'u') {
                if (end - p < 4 || !std::all_of(p, p + 4, [](char h) { return hexDigit(h) >= 0; }))
                    return false;
                p += 4;
            } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
                return false;
            }
        }
        return true;
    }
    // Any other member's value, passed over.
    bool skipValue(int depth) {
        if (m_p == m_end || depth > 64)
            return false;
        switch (*m_p) {
        case '"':
            // Long texts (a poster) are passed over by the block, then
            // checked: the database refuses to read a record whose text holds
            // a control character or a malformed escape.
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
        case '{':
        case '[': {
            const char close = *m_p == '{' ? '}' : ']';
            ++m_p;
            skipBlanks();
            if (take(close))
                return true;
            while (true) {
                skipBlanks();
                if (close == '}') {
                    if (m_p == m_end || *m_p != '"' || !skipValue(depth + 1))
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
            return number(token);
        }
        }
    }

    const char* m_p = nullptr;
    const char* m_end = nullptr;
    Field m_fields[3];
};

} // namespace

std::optional<QString> identityKeyOfFields(std::string_view listed) {
    IdentityFields fields;
    if (Json::sax_parse(listed, &fields))
        return fields.key();
    const Json values = Json::parse(listed, nullptr, false);
    Json media = Json::object();
    const char* const names[] = {key::kTitle, key::kCategory, key::kLanguage};
    if (values.is_array())
        for (size_t c = 0; c < 3 && c < values.size(); ++c)
            if (Json value = asColumnValue(values[c]); !value.is_null())
                media[names[c]] = std::move(value);
    return mediaIdentityKey(media);
}

namespace {

// The identity of every media of the catalogue, read straight out of each
// record's text: this runs over the whole catalogue at each import, so no
// JSON document is built per record. A record out of the ordinary takes the
// database's own reading of its three fields.
template <typename Connection> QSet<QString> identityKeys(Connection& connection) {
    QSet<QString> keys;
    StoredIdentity stored;
    queries::mediaIdentities(connection,
                             {[&keys](qint64 count) { keys.reserve(static_cast<qsizetype>(count)); },
                              [&](std::string_view record) {
                                  if (!stored.read(record))
                                      return false;
                                  keys.insert(stored.key());
                                  return true;
                              },
                              [&keys](std::string_view fields) {
                                  if (std::optional<QString> key = identityKeyOfFields(fields))
                                      keys.insert(*key);
                              }});
    return keys;
}

} // namespace

QSet<QString> catalogueIdentityKeys(Store& store) {
    return identityKeys(store);
}

QSet<QString> catalogueIdentityKeys(queries::Connection& connection) {
    return identityKeys(connection);
}

std::optional<QString> storedIdentityKey(std::string_view recordText) {
    StoredIdentity stored;
    if (!stored.read(recordText))
        return std::nullopt;
    return stored.key();
}

} // namespace korivano
