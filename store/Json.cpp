/*
 * Reads stored JSON values as numbers under the store's lenient rules, and writes JSON strings and
 * numbers straight into a std::string in the compact form Json::dump gives. Text values go through
 * parseNumberText, which trims blanks and a byte-order mark, accepts the Infinity spellings,
 * 0x/0o/0b prefixes and plain decimals, and rejects everything else as NaN. readNumber dispatches
 * on the JSON type, and numberOrZero and the field readers build on it or on direct lookups with
 * fallbacks. appendJsonNumber goes through numberJson, so the text written is the value a built
 * document would hold.
 */
#include "store/Json.h"

#include <locale.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace korivano {

namespace {
// NaN marks a value that cannot be read as a number; numberOrZero turns it into 0 with std::isnan.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The byte-order mark counts as blank beside Unicode whitespace, so a text pasted with one still
// parses.
bool isBlank(QChar c) {
    return c.isSpace() || c == QChar(0xFEFF);
}

// Examples: " 12.5 " gives 12.5, "" gives 0, "0x1F" gives 31, "0b101" gives 5, "1e" and "12a" give
// NaN.
double parseNumberText(const std::string& raw) {
    QString text = QString::fromStdString(raw);
    qsizetype begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    text = text.mid(begin, end - begin);
    if (text.isEmpty())
        return 0;
    if (text == QLatin1String("Infinity") || text == QLatin1String("+Infinity"))
        return std::numeric_limits<double>::infinity();
    if (text == QLatin1String("-Infinity"))
        return -std::numeric_limits<double>::infinity();
    // Needs a third character, so "0x" alone falls through to the decimal check and gives NaN;
    // "012" has no known prefix letter and reads as decimal 12.
    if (text.size() > 2 && text[0] == QLatin1Char('0')) {
        const QChar p = text[1].toLower();
        const int base = p == QLatin1Char('x')   ? 16
                         : p == QLatin1Char('o') ? 8
                         : p == QLatin1Char('b') ? 2
                                                 : 0;
        if (base) {
            bool ok = false;
            // QString::toULongLong rejects stray characters and values beyond 64 bits, and either
            // gives NaN.
            const qulonglong v = text.mid(2).toULongLong(&ok, base);
            return ok ? static_cast<double>(v) : kNaN;
        }
    }
    // Plain decimal notation only: digits, one point, an optional exponent.
    const std::string s = text.toStdString();
    size_t i = 0;
    // s is not empty here, since empty text returned 0 above, so s[0] is in range.
    if (s[i] == '+' || s[i] == '-')
        ++i;
    // At least one digit is needed on either side of the point: "." and "-" give NaN, while ".5"
    // and "5." are read.
    bool digits = false;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
        ++i, digits = true;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
            ++i, digits = true;
    }
    if (!digits)
        return kNaN;
    // An exponent needs a digit: "1e+" gives NaN.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            ++j;
        size_t expDigits = 0;
        while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j])))
            ++j, ++expDigits;
        if (!expDigits)
            return kNaN;
        i = j;
    }
    // Any trailing character, as in "1,5" or "12abc", makes the whole text NaN rather than a
    // partial number.
    if (i != s.size())
        return kNaN;
    // In the C locale whatever the user's: Qt sets the process locale from the
    // environment at start, and a French one would stop "12.5" at its point.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return strtod_l(s.c_str(), nullptr, c);
}
} // namespace

double readNumber(const Json& value) {
    switch (value.type()) {
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        // get<double> converts 64-bit integers, so one beyond a double's precision comes back
        // rounded.
        return value.get<double>();
    case Json::value_t::string:
        return parseNumberText(value.get_ref<const std::string&>());
    case Json::value_t::boolean:
        return value.get<bool>() ? 1 : 0;
    case Json::value_t::null:
        return 0;
    default:
        return kNaN;
    }
}

double readNumber(const Json& record, std::string_view field) {
    // A non-object record or an absent field gives NaN, unlike a field holding null, which gives
    // 0.
    if (!record.is_object())
        return kNaN;
    const auto it = record.find(field);
    return it == record.end() ? kNaN : readNumber(*it);
}

double numberOrZero(const Json& record, std::string_view field) {
    const double v = readNumber(record, field);
    return std::isnan(v) ? 0 : v;
}

Json numberJson(double value) {
    // Example: 3.0 is written as the integer 3 and -0.0 as 0, while 2.5, 1e20, NaN and infinity
    // stay floats.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 9.007199254740992e15)
        return Json(static_cast<long long>(value));
    return Json(value);
}

void appendJsonEscape(std::string& out, unsigned char c) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '\\';
    switch (c) {
    case '"':
    case '\\':
        out += static_cast<char>(c);
        break;
    case '\b':
        out += 'b';
        break;
    case '\t':
        out += 't';
        break;
    case '\n':
        out += 'n';
        break;
    case '\f':
        out += 'f';
        break;
    case '\r':
        out += 'r';
        break;
    default:
        out += "u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
}

void appendJsonText(std::string& out, const QString& text) {
    // Straight from UTF-16, as QString::toUtf8 would encode it (a lone
    // surrogate becomes "?"), escaping as the library's writer does.
    out += '"';
    const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* const end = p + text.size();
    // Plain ASCII, the bulk of any text here, is copied as it stands.
    const size_t start = out.size();
    // Each UTF-16 unit of the ASCII run gives one byte, so the text's length is room enough; the
    // resize after trims to what was copied.
    out.resize(start + static_cast<size_t>(text.size()));
    char* o = out.data() + start;
    while (p != end && *p >= 0x20 && *p < 0x80 && *p != '"' && *p != '\\')
        *o++ = static_cast<char>(*p++);
    out.resize(static_cast<size_t>(o - out.data()));
    while (p != end) {
        // The first unit that stops the fast run and every unit after it come through here.
        char32_t c = *p++;
        if (c < 0x80) {
            if (c >= 0x20 && c != '"' && c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            appendJsonEscape(out, static_cast<unsigned char>(c));
            continue;
        }
        // A high surrogate followed by a low one combines: D83D DE00 gives 0x1F600, written F0 9F
        // 98 80. A lone half gives '?'.
        if (c >= 0xD800 && c <= 0xDFFF) {
            if (c > 0xDBFF || p == end || *p < 0xDC00 || *p > 0xDFFF) {
                out += '?';
                continue;
            }
            c = 0x10000 + ((c - 0xD800) << 10) + (*p++ - 0xDC00);
        }
        // Lead byte first, then continuation bytes from high to low; the last one is shared by
        // every length. Example: U+00E9 gives C3 A9.
        if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
        } else {
            if (c < 0x10000) {
                out += static_cast<char>(0xE0 | (c >> 12));
            } else {
                out += static_cast<char>(0xF0 | (c >> 18));
                out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            }
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        }
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    out += '"';
}

void appendJsonNumber(std::string& out, double value) {
    const Json number = numberJson(value);
    if (number.is_number_integer()) {
        // 24 bytes hold any long long with its sign.
        char digits[24];
        const auto written = std::to_chars(digits, digits + sizeof digits, number.get<long long>());
        out.append(digits, written.ptr);
    } else {
        out += number.dump(); // fractions, huge values and non-finite ones, as the library writes them
    }
}

QString textField(const Json& record, std::string_view field, const QString& fallback) {
    if (!record.is_object())
        return fallback;
    const auto it = record.find(field);
    // Only a JSON string is read: a number stored there gives the fallback, not its text.
    if (it == record.end() || !it->is_string())
        return fallback;
    return QString::fromStdString(it->get_ref<const std::string&>());
}

bool boolField(const Json& record, std::string_view field, bool fallback) {
    if (!record.is_object())
        return fallback;
    const auto it = record.find(field);
    return it != record.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

double numberField(const Json& record, std::string_view field, double fallback) {
    if (!record.is_object())
        return fallback;
    const auto it = record.find(field);
    // Only a real JSON number is read: unlike readNumber, the text "12" gives the fallback.
    return it != record.end() && it->is_number() ? it->get<double>() : fallback;
}

} // namespace korivano
