#include "store/Json.h"

#include <locale.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace korivano {

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool isBlank(QChar c) {
    return c.isSpace() || c == QChar(0xFEFF);
}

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
    if (text.size() > 2 && text[0] == QLatin1Char('0')) {
        const QChar p = text[1].toLower();
        const int base = p == QLatin1Char('x')   ? 16
                         : p == QLatin1Char('o') ? 8
                         : p == QLatin1Char('b') ? 2
                                                 : 0;
        if (base) {
            bool ok = false;
            const qulonglong v = text.mid(2).toULongLong(&ok, base);
            return ok ? static_cast<double>(v) : kNaN;
        }
    }
    // Plain decimal notation only: digits, one point, an optional exponent.
    const std::string s = text.toStdString();
    size_t i = 0;
    if (s[i] == '+' || s[i] == '-')
        ++i;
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
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 9.007199254740992e15)
        return Json(static_cast<long long>(value));
    return Json(value);
}

void appendJsonText(std::string& out, const QString& text) {
    static constexpr char kHex[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    out += '"';
    const char* run = utf8.constData();
    const char* const end = run + utf8.size();
    for (const char* p = run; p != end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(run, p);
        run = p + 1;
        out += '\\';
        switch (c) {
        case '"':
            out += '"';
            break;
        case '\\':
            out += '\\';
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
    out.append(run, end);
    out += '"';
}

void appendJsonNumber(std::string& out, double value) {
    const Json number = numberJson(value);
    if (number.is_number_integer()) {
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
    return it != record.end() && it->is_number() ? it->get<double>() : fallback;
}

} // namespace korivano
