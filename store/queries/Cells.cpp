/*
 * Reads a Cell as a text, an amount, a number or a key, with rules that keep both backends' rows
 * giving the same values.
 */
#include "store/queries/Cells.h"

#include "store/Json.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace korivano::queries {

QString textOf(const Cell& cell) {
    return cell.kind == Cell::Kind::Text ? bytesOf(cell) : QString();
}

QString bytesOf(const Cell& cell) {
    switch (cell.kind) {
    case Cell::Kind::Integer:
        // An integer cell keeps its value in a double; the cast gives it back without a fraction.
        return QString::number(static_cast<qint64>(cell.number));
    case Cell::Kind::Real: {
        // As SQLite writes a real as text: 15 digits, and a whole number keeps ".0".
        QString text = QString::number(cell.number, 'g', 15);
        // Examples: 3.0 gives "3" and becomes "3.0"; 1e20 gives "1e+20" and stays as it is;
        // infinity is not finite, so it gets no ".0".
        if (std::isfinite(cell.number) && !text.contains(QLatin1Char('.')) &&
            !text.contains(QLatin1Char('e')))
            text += QStringLiteral(".0");
        return text;
    }
    // Text, Blob and Null all land here; a Null cell has an empty view, so it reads as "".
    default:
        return QString::fromUtf8(cell.text.data(), static_cast<qsizetype>(cell.text.size()));
    }
}

double amountOf(const Cell& cell) {
    switch (cell.kind) {
    case Cell::Kind::Integer:
    case Cell::Kind::Real:
        return cell.number;
    case Cell::Kind::Text: {
        const double v = readNumber(Json(std::string(cell.text)));
        // When readNumber gives NaN, the amount reads as 0.
        return std::isnan(v) ? 0 : v;
    }
    default:
        return 0;
    }
}

double numericOf(const Cell& cell) {
    if (cell.isNumber())
        return cell.number;
    if (cell.kind != Cell::Kind::Text)
        return 0;
    // Decimal only: no hexadecimal, no "inf" nor "nan" words.
    std::string text(cell.text);
    const size_t start = text.find_first_not_of(" \t\n\r\f\v");
    // Leading white space is skipped; an empty or blank text reads as 0.
    if (start == std::string::npos)
        return 0;
    size_t at = start + (text[start] == '+' || text[start] == '-' ? 1 : 0);
    // After an optional sign, the text must start with a digit or '.', which turns away "inf",
    // "nan" and words.
    if (at >= text.size() || !(std::isdigit(static_cast<unsigned char>(text[at])) || text[at] == '.'))
        return 0;
    if (text.compare(at, 2, "0x") == 0 || text.compare(at, 2, "0X") == 0)
        text.resize(at + 1);
    // strtod stops at the first character that cannot continue the number: "12abc" gives 12. An
    // overflow to infinity reads as 0.
    const double v = std::strtod(text.c_str() + start, nullptr);
    return std::isfinite(v) ? v : 0;
}

std::optional<qint64> keyOf(const Cell& cell) {
    if (!cell.isNumber())
        return std::nullopt;
    // The number is truncated: 3.9 gives key 3. A text such as "5" names nothing.
    return static_cast<qint64>(cell.number);
}

} // namespace korivano::queries
