#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <string>
#include <string_view>

namespace korivano::queries {

// One value of a row as the database gives it, without a copy: valid until the
// row's visitor returns. A backend maps its own types onto these kinds (a JSON
// string is Text, a JSON number Integer or Real, an absent member or null Null).
struct Cell {
    enum class Kind { Null, Integer, Real, Text, Blob };
    Kind kind = Kind::Null;
    std::string_view text; // Text and Blob
    double number = 0;     // Integer and Real

    bool isNumber() const { return kind == Kind::Integer || kind == Kind::Real; }
};

// A text cell as a QString; any other kind reads as "".
QString textOf(const Cell& cell);
// A cell written as text whatever its kind: a number as SQLite writes one, null as "".
QString bytesOf(const Cell& cell);
// An amount as every reader reads it: numbers as they are, texts parsed,
// anything unreadable as 0.
double amountOf(const Cell& cell);
// A value read as a number the way the database reads one: numbers as they
// are, a text by the decimal number it starts with (0 when none), anything else 0.
double numericOf(const Cell& cell);
// A key: a number, truncated; anything else names nothing.
std::optional<qint64> keyOf(const Cell& cell);

} // namespace korivano::queries
