#pragma once

#include <nlohmann/json.hpp>

#include <QString>

#include <string>
#include <string_view>

namespace korivano {

// A stored record: a JSON object whose member order is kept and where an absent
// field stays absent.
using Json = nlohmann::ordered_json;
using Record = Json;

// Reads a value as a number the way the data has always been read: a number is
// itself, a text is trimmed and parsed (empty text is 0, letters give NaN),
// true/false are 1/0, null is 0, an absent value or anything else is NaN.
double readNumber(const Json& value);
double readNumber(const Json& record, std::string_view field);
// readNumber, with NaN counted as 0: the reading of every amount shown or summed.
double numberOrZero(const Json& record, std::string_view field);
// An integral value as a JSON integer, anything else as a JSON float.
Json numberJson(double value);

// Writers of the compact text that Json::dump gives, for records written
// without building a document: a text as a JSON string, and a number as the
// value numberJson makes of it.
void appendJsonText(std::string& out, const QString& text);
// The escape of a character below U+0020, a quote or a backslash.
void appendJsonEscape(std::string& out, unsigned char c);
void appendJsonNumber(std::string& out, double value);

// Field readers with the reader's default for an absent (or mistyped) field.
QString textField(const Json& record, std::string_view field, const QString& fallback = {});
bool boolField(const Json& record, std::string_view field, bool fallback = false);
double numberField(const Json& record, std::string_view field, double fallback = 0);

inline Json toJson(const QString& text) {
    return Json(text.toStdString());
}
inline QString toQString(const Json& text) {
    return QString::fromStdString(text.get<std::string>());
}

} // namespace korivano
