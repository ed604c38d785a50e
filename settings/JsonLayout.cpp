/*
 * Writes JSON text in the backup file's layout and in the store's own form. appendValue walks a
 * parsed Json tree and lays it out with indented lines, using appendString and appendNumber.
 * appendStoredRecord reads compact record text in one pass instead: a small state machine checks
 * the grammar and re-indents the text as it goes, so no tree is built. Numbers go through
 * appendNumberToken, which keeps short exact tokens as written and otherwise prints the double as
 * JavaScript places it. appendStoredNumber and normaliseNumbers share one rule: whole values up to
 * 2^53 are integers and larger ones are doubles.
 */
#include "settings/JsonLayout.h"

#include "store/Utf8.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

namespace korivano::jsonLayout {

namespace {

// This is an inclusive bound: only magnitudes above it are treated as doubles, so 2^53 itself
// still prints as an integer.
constexpr double kSafeInteger = 9007199254740992.0; // 2^53: integers up to here are exact doubles

// Each level adds two blanks, so depth 3 writes a line break followed by six blanks.
void newline(std::string& out, int depth) {
    out += '\n';
    out.append(static_cast<size_t>(depth) * 2, ' ');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A JSON number token: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool isNumberToken(std::string_view t, bool& integral) {
    size_t i = 0;
    integral = true;
    if (i < t.size() && t[i] == '-')
        ++i;
    if (i >= t.size() || !isDigit(t[i]))
        return false;
    // A leading zero must stand alone, so "012" stops here and then fails the final length check.
    if (t[i] == '0')
        ++i;
    else
        while (i < t.size() && isDigit(t[i]))
            ++i;
    // A fraction or an exponent marks the token as non-integral even when its value is whole. So
    // "1.0" and "1e3" are never copied as integers.
    if (i < t.size() && t[i] == '.') {
        integral = false;
        ++i;
        if (i >= t.size() || !isDigit(t[i]))
            return false;
        while (i < t.size() && isDigit(t[i]))
            ++i;
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        integral = false;
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            ++i;
        if (i >= t.size() || !isDigit(t[i]))
            return false;
        while (i < t.size() && isDigit(t[i]))
            ++i;
    }
    return i == t.size();
}

// The value of a JSON number token; none when it lies beyond a double. Read
// without the C library, whose decimal point follows the user's locale.
std::optional<double> tokenValue(std::string_view t) {
    double value = 0;
    // from_chars reports result_out_of_range for a token beyond a double. The end check refuses a
    // token that it reads only in part.
    const auto res = std::from_chars(t.data(), t.data() + t.size(), value);
    if (res.ec != std::errc() || res.ptr != t.data() + t.size())
        return std::nullopt;
    return value;
}

// A decimal such as 2200.5 or -0.25 with at most 15 significant digits and no
// trailing zero: no other decimal of as few digits reads back as the same
// double, so it is already the shortest form; no exponent form applies to it.
bool isShortPlainDecimal(std::string_view t) {
    // Within this file it is called only on tokens that passed isNumberToken. So t is non-empty,
    // and its integer part has no leading zero unless it is a lone 0.
    size_t i = t.front() == '-' ? 1 : 0;
    const size_t intStart = i;
    while (i < t.size() && isDigit(t[i]))
        ++i;
    const size_t intLength = i - intStart;
    if (intLength == 0 || i >= t.size() || t[i] != '.')
        return false;
    const size_t fracStart = ++i;
    while (i < t.size() && isDigit(t[i]))
        ++i;
    const size_t fracLength = i - fracStart;
    if (i != t.size() || fracLength == 0 || t.back() == '0')
        return false;
    // With a non-zero integer part every digit is significant. "2200.5" has 5 digits and is kept;
    // a 16-digit decimal is not.
    if (t[intStart] != '0')
        return intLength + fracLength <= 15;
    if (intLength != 1)
        return false;
    size_t zeros = 0;
    // This loop stops before the end, because the fraction is non-empty and does not end in 0.
    while (t[fracStart + zeros] == '0')
        ++zeros;
    return zeros <= 5 && fracLength - zeros <= 15; // from 0.000001 up, never 1e-7
}

} // namespace

// -0 prints as 0, and NaN and the infinities print as null, which is how JSON.stringify writes
// them.
void appendNumber(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    if (value == 0) {
        out += '0';
        return;
    }
    // The shortest digits that read back the same value, placed as
    // Number.prototype.toString places them.
    char buf[64];
    // This gives the shortest round-trip form in scientific notation: 1234.5 gives "1.2345e+03".
    // Below, it is split into its digits and its exponent.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
    std::string sign;
    if (sci.front() == '-') {
        sign = "-";
        sci.remove_prefix(1);
    }
    const size_t ePos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, ePos))
        if (c != '.')
            digits += c;
    int exponent = 0;
    std::string_view expText = sci.substr(ePos + 1);
    // Integer from_chars refuses a leading '+', so "+03" must lose its sign before the exponent is
    // read.
    if (!expText.empty() && expText.front() == '+')
        expText.remove_prefix(1);
    std::from_chars(expText.data(), expText.data() + expText.size(), exponent);
    // Any trailing zero is dropped so that k counts only significant digits; one digit always
    // remains.
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    // n is where the decimal point falls after the first digit. For 1234.5, digits = "12345", k =
    // 5 and n = 4.
    const int k = static_cast<int>(digits.size());
    const int n = exponent + 1;
    out += sign;
    // Whole numbers below 1e21 are written out with zeros: 1e2 gives digits "1" and n = 3, hence
    // "100".
    if (k <= n && n <= 21) {
        out += digits;
        out.append(static_cast<size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        out.append(digits, 0, static_cast<size_t>(n));
        out += '.';
        out.append(digits, static_cast<size_t>(n));
    } else if (-6 < n && n <= 0) {
        out += "0.";
        out.append(static_cast<size_t>(-n), '0');
        out += digits;
    } else {
        out += digits[0];
        if (k > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += 'e';
        out += n - 1 >= 0 ? '+' : '-';
        out += std::to_string(std::abs(n - 1));
    }
}

// The token's own text is kept when it is already the shortest exact form; otherwise its double is
// written. So "1.50" becomes 1.5, "1e3" becomes 1000 and "-0" becomes 0.
void appendNumberToken(std::string& out, std::string_view token) {
    bool integral = false;
    if (isNumberToken(token, integral)) {
        const std::string_view digits = token.front() == '-' ? token.substr(1) : token;
        // Integers of at most 15 digits lie below 2^53 and are exact, so "123" is copied as
        // written. "-0" is excluded because appendNumber writes it as 0.
        if (integral ? digits.size() <= 15 && token != "-0" : isShortPlainDecimal(token)) {
            out += token;
            return;
        }
    }
    if (const auto value = tokenValue(token)) {
        appendNumber(out, *value);
        return;
    }
    // Beyond a double: the infinity the text stands for, or a zero.
    const bool tiny =
        token.find("e-") != std::string_view::npos || token.find("E-") != std::string_view::npos;
    const double magnitude = tiny ? 0.0 : HUGE_VAL;
    appendNumber(out, !token.empty() && token.front() == '-' ? -magnitude : magnitude);
}

// Produces the stored form rather than the file layout. Short integers are copied and "-0" becomes
// "0". Whole decimals within 2^53 become integers ("1e3" gives 1000, "2.0" gives 2), and other
// finite decimals go through the Json writer.
void appendStoredNumber(std::string& out, std::string_view token) {
    bool integral = false;
    if (isNumberToken(token, integral)) {
        const std::string_view digits = token.front() == '-' ? token.substr(1) : token;
        if (integral && digits.size() <= 15) {
            out += token == "-0" ? std::string_view("0") : token;
            return;
        }
        // An integral token that reaches this line has 16 or more digits, so it is left to the
        // parser.
        const std::optional<double> value = integral ? std::nullopt : tokenValue(token);
        if (value && std::isfinite(*value)) {
            // This uses the same bound as normaliseNumbers, so the number written here matches
            // what a parsed and normalised record dumps.
            if (*value == std::floor(*value) && std::fabs(*value) <= kSafeInteger) {
                out += std::to_string(static_cast<int64_t>(*value));
            } else {
                // The writer of Json::dump, so the text is the one a parsed record gives.
                std::array<char, 64> buffer{};
                const char* end =
                    nlohmann::detail::to_chars(buffer.data(), buffer.data() + buffer.size(), *value);
                out.append(buffer.data(), static_cast<size_t>(end - buffer.data()));
            }
            return;
        }
    }
    // Long integers and numbers beyond a double: read exactly as the parser reads
    // them (one that overflows a double is refused there).
    Json value = Json::parse(token);
    normaliseNumbers(value);
    out += value.dump();
}

// Runs of bytes that need no escape are copied with one append each. Only control bytes below
// 0x20, the quote and the backslash are escaped; bytes from 0x80 up pass unchanged.
void appendString(std::string& out, std::string_view text) {
    out += '"';
    size_t plainFrom = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(text, plainFrom, i - plainFrom);
        plainFrom = i + 1;
        appendJsonEscape(out, c);
    }
    out.append(text, plainFrom, text.size() - plainFrom);
    out += '"';
}

// Each member or element goes on its own line, one level deeper, and the closing bracket returns
// to the given depth.
void appendValue(std::string& out, const Json& value, int depth) {
    switch (value.type()) {
    case Json::value_t::object: {
        // Empty containers stay on one line, matching the way appendStoredRecord lays them out.
        if (value.empty()) {
            out += "{}";
            return;
        }
        out += '{';
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first)
                out += ',';
            first = false;
            newline(out, depth + 1);
            appendString(out, it.key());
            out += ": ";
            appendValue(out, it.value(), depth + 1);
        }
        newline(out, depth);
        out += '}';
        return;
    }
    case Json::value_t::array: {
        if (value.empty()) {
            out += "[]";
            return;
        }
        out += '[';
        bool first = true;
        for (const Json& element : value) {
            if (!first)
                out += ',';
            first = false;
            newline(out, depth + 1);
            appendValue(out, element, depth + 1);
        }
        newline(out, depth);
        out += ']';
        return;
    }
    case Json::value_t::string:
        appendString(out, value.get_ref<const std::string&>());
        return;
    case Json::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        return;
    case Json::value_t::number_integer:
        // A double cannot hold an integer beyond 2^53 exactly, so the double it rounds to is
        // written: 9007199254740993 prints as 9007199254740992.
        if (std::abs(static_cast<double>(value.get<int64_t>())) <= kSafeInteger)
            out += std::to_string(value.get<int64_t>());
        else
            appendNumber(out, value.get<double>());
        return;
    case Json::value_t::number_unsigned:
        // For example, 18446744073709551615 is written as "18446744073709552000".
        if (static_cast<double>(value.get<uint64_t>()) <= kSafeInteger)
            out += std::to_string(value.get<uint64_t>());
        else
            appendNumber(out, value.get<double>());
        return;
    case Json::value_t::number_float:
        appendNumber(out, value.get<double>());
        return;
    default:
        out += "null";
    }
}

// Checks and lays out compact JSON in one pass. expect says which token may come next, and the
// stack holds the open brackets, so that each close must match and each comma knows whether a key
// follows.
bool appendStoredRecord(std::string& out, std::string_view s, int depth) {
    const size_t start = out.size();
    // Every refusal removes what this call appended, so out keeps only what it held before.
    auto fail = [&] {
        out.resize(start);
        return false;
    };
    enum class Expect { Value, KeyOrClose, Key, Colon, CommaOrClose, End };
    // '{' or '[' of each open container; records are a few levels deep.
    struct {
        // A new bracket is refused while more than 200 are open. So at most 201 are ever pushed,
        // and these slots are enough.
        std::array<char, 201> open;
        size_t depth = 0;
        bool empty() const { return depth == 0; }
        size_t size() const { return depth; }
        char back() const { return open[depth - 1]; }
        void push_back(char c) { open[depth++] = c; }
        void pop_back() { --depth; }
    } stack;
    Expect expect = Expect::Value;
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\r' || s[i] == '\t'))
            ++i;
    };
    // After a complete value, only a comma or a close may follow inside a container, and only
    // blanks may follow at top level.
    auto afterValue = [&] { expect = stack.empty() ? Expect::End : Expect::CommaOrClose; };
    for (;;) {
        skipBlanks();
        if (i >= s.size())
            break;
        const char c = s[i];
        // Any non-blank text after the top-level value is refused.
        if (expect == Expect::End)
            return fail();
        if (c == '{' || c == '[') {
            // An opening bracket at top level must be '{', so a top-level array is refused.
            if (expect != Expect::Value || (stack.empty() && c != '{') || stack.size() > 200)
                return fail();
            const char close = c == '{' ? '}' : ']';
            // Looks past blanks for the matching close, so that an empty container is written as
            // {} or [] instead of spanning two lines.
            size_t j = i + 1;
            while (j < s.size() && (s[j] == ' ' || s[j] == '\n' || s[j] == '\r' || s[j] == '\t'))
                ++j;
            if (j < s.size() && s[j] == close) {
                out += c;
                out += close;
                i = j + 1;
                afterValue();
                continue;
            }
            out += c;
            stack.push_back(c);
            // The indent is the caller's depth plus the number of open brackets, so the members of
            // the outermost object sit at depth + 1.
            newline(out, depth + static_cast<int>(stack.size()));
            expect = c == '{' ? Expect::Key : Expect::Value;
            ++i;
            continue;
        }
        if (c == '}' || c == ']') {
            // A close is accepted only after a value, so "[1,]" and "{\"a\":}" fail. It must also
            // match the innermost open bracket.
            if (stack.empty() || expect != Expect::CommaOrClose || stack.back() != (c == '}' ? '{' : '['))
                return fail();
            stack.pop_back();
            newline(out, depth + static_cast<int>(stack.size()));
            out += c;
            ++i;
            afterValue();
            continue;
        }
        if (c == ',') {
            if (expect != Expect::CommaOrClose)
                return fail();
            out += ',';
            newline(out, depth + static_cast<int>(stack.size()));
            // CommaOrClose is set only while a bracket is open, so stack.back() always has an
            // element here. In an object a key follows the comma; in an array, a value.
            expect = stack.back() == '{' ? Expect::Key : Expect::Value;
            ++i;
            continue;
        }
        if (c == ':') {
            if (expect != Expect::Colon)
                return fail();
            out += ": ";
            expect = Expect::Value;
            ++i;
            continue;
        }
        if (c == '"') {
            if (expect != Expect::Value && expect != Expect::Key && expect != Expect::KeyOrClose)
                return fail();
            size_t j = i + 1;
            bool escaped = false;
            while (j < s.size() && s[j] != '"') {
                const auto b = static_cast<unsigned char>(s[j]);
                // A raw control byte inside a string is not valid JSON.
                if (b < 0x20)
                    return fail();
                if (b == '\\') {
                    escaped = true; // the escape is checked when decoded below
                    // Skipping the byte after a backslash keeps an escaped quote from ending the
                    // string. If the skip runs past the end, the check after the loop fails.
                    j += 2;
                } else if (b < 0x80) {
                    ++j;
                } else if (const size_t length = utf8SequenceLength(s, j)) {
                    j += length; // non-ASCII text is valid only as UTF-8
                } else {
                    return fail();
                }
            }
            if (j >= s.size())
                return fail();
            const std::string_view token = s.substr(i, j + 1 - i);
            if (escaped) {
                // Escapes other writers chose (\u00e9, \/) are written our way.
                const Json decoded = Json::parse(token, nullptr, false);
                if (!decoded.is_string())
                    return fail();
                appendString(out, decoded.get_ref<const std::string&>());
            } else {
                out += token;
            }
            i = j + 1;
            if (expect == Expect::Value)
                afterValue();
            else
                expect = Expect::Colon;
            continue;
        }
        if (expect != Expect::Value)
            return fail();
        // Reads a run of the characters that a literal or a number can contain, such as "true" or
        // "-1.5E+3". Any other character leaves an empty token, which fails below.
        size_t j = i;
        while (j < s.size() && (isDigit(s[j]) || s[j] == '-' || s[j] == '+' || s[j] == '.' || s[j] == 'e' ||
                                s[j] == 'E' || (s[j] >= 'a' && s[j] <= 'z')))
            ++j;
        const std::string_view token = s.substr(i, j - i);
        bool integral = false;
        if (token == "true" || token == "false" || token == "null") {
            out += token;
        } else if (isNumberToken(token, integral)) {
            // Numbers take the file layout, so "1.0" in a record is written as 1.
            appendNumberToken(out, token);
        } else {
            return fail();
        }
        i = j;
        afterValue();
    }
    // Empty or truncated text, such as an object that is never closed, ends before the top-level
    // value is complete.
    if (expect != Expect::End)
        return fail();
    return true;
}

// Whole doubles up to 2^53 become int64 (1000.0 becomes 1000), and integers beyond it become
// doubles. Unsigned values within range become signed, so every integer up to 2^53 ends up as
// int64.
void normaliseNumbers(Json& value) {
    switch (value.type()) {
    case Json::value_t::object:
    case Json::value_t::array:
        for (Json& element : value)
            normaliseNumbers(element);
        return;
    case Json::value_t::number_float: {
        const double d = value.get<double>();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) <= kSafeInteger)
            value = static_cast<int64_t>(d);
        return;
    }
    case Json::value_t::number_integer:
        if (std::abs(static_cast<double>(value.get<int64_t>())) > kSafeInteger)
            value = value.get<double>();
        return;
    case Json::value_t::number_unsigned:
        if (static_cast<double>(value.get<uint64_t>()) > kSafeInteger)
            value = value.get<double>();
        else
            value = static_cast<int64_t>(value.get<uint64_t>());
        return;
    default:
        return;
    }
}

} // namespace korivano::jsonLayout
