#include "settings/JsonLayout.h"

#include "host/FileCommands.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace korivano::jsonLayout {

namespace {

constexpr double kSafeInteger = 9007199254740992.0; // 2^53: integers up to here are exact doubles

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
    if (t[i] == '0')
        ++i;
    else
        while (i < t.size() && isDigit(t[i]))
            ++i;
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

} // namespace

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
    if (!expText.empty() && expText.front() == '+')
        expText.remove_prefix(1);
    std::from_chars(expText.data(), expText.data() + expText.size(), exponent);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    const int k = static_cast<int>(digits.size());
    const int n = exponent + 1;
    out += sign;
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

void appendString(std::string& out, std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    out += '"';
    size_t plainFrom = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(text, plainFrom, i - plainFrom);
        plainFrom = i + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    out.append(text, plainFrom, text.size() - plainFrom);
    out += '"';
}

void appendValue(std::string& out, const Json& value, int depth) {
    switch (value.type()) {
    case Json::value_t::object: {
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
        if (std::abs(static_cast<double>(value.get<int64_t>())) <= kSafeInteger)
            out += std::to_string(value.get<int64_t>());
        else
            appendNumber(out, value.get<double>());
        return;
    case Json::value_t::number_unsigned:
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

bool appendStoredRecord(std::string& out, std::string_view s, int depth) {
    // Plain ASCII, the common case, needs no deeper check.
    if (!std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }) &&
        !fileCommands::isValidUtf8(std::string(s)))
        return false;
    const size_t start = out.size();
    auto fail = [&] {
        out.resize(start);
        return false;
    };
    enum class Expect { Value, KeyOrClose, Key, Colon, CommaOrClose, End };
    std::vector<char> stack; // '{' or '['
    Expect expect = Expect::Value;
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\r' || s[i] == '\t'))
            ++i;
    };
    auto afterValue = [&] { expect = stack.empty() ? Expect::End : Expect::CommaOrClose; };
    for (;;) {
        skipBlanks();
        if (i >= s.size())
            break;
        const char c = s[i];
        if (expect == Expect::End)
            return fail();
        if (c == '{' || c == '[') {
            if (expect != Expect::Value || (stack.empty() && c != '{') || stack.size() > 200)
                return fail();
            const char close = c == '{' ? '}' : ']';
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
            newline(out, depth + static_cast<int>(stack.size()));
            expect = c == '{' ? Expect::Key : Expect::Value;
            ++i;
            continue;
        }
        if (c == '}' || c == ']') {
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
                if (static_cast<unsigned char>(s[j]) < 0x20)
                    return fail();
                if (s[j] == '\\') {
                    escaped = true;
                    ++j;
                }
                ++j;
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
        size_t j = i;
        while (j < s.size() && (isDigit(s[j]) || s[j] == '-' || s[j] == '+' || s[j] == '.' || s[j] == 'e' ||
                                s[j] == 'E' || (s[j] >= 'a' && s[j] <= 'z')))
            ++j;
        const std::string_view token = s.substr(i, j - i);
        bool integral = false;
        if (token == "true" || token == "false" || token == "null") {
            out += token;
        } else if (isNumberToken(token, integral)) {
            const std::string_view digits = token.front() == '-' ? token.substr(1) : token;
            if (integral && digits.size() <= 15 && token != "-0")
                out += token;
            else
                appendNumber(out, std::strtod(std::string(token).c_str(), nullptr));
        } else {
            return fail();
        }
        i = j;
        afterValue();
    }
    if (expect != Expect::End)
        return fail();
    return true;
}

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
