#pragma once

#include "store/Json.h"

#include <string>
#include <string_view>

namespace korivano::jsonLayout {

// The layout of a backup file: two blanks of indent per level, one member or
// element per line, a blank after each colon, [] and {} when empty, non-ASCII
// characters written as they are, numbers in their shortest exact form (1, 0.5,
// 1e+21), as a JavaScript program would write them.

void appendNumber(std::string& out, double value);
// appendNumber for the text of a JSON number token, as stored.
void appendNumberToken(std::string& out, std::string_view token);
// A JSON string of valid UTF-8 text, escaped the way JSON writers do.
void appendString(std::string& out, std::string_view text);
// Writes value at the given depth (the caller has written the indent of its first line).
void appendValue(std::string& out, const Json& value, int depth);
// Rewrites a stored record (compact JSON text) at the given depth without
// building it in memory. False when the text is not a JSON object; out is then
// left as it was.
bool appendStoredRecord(std::string& out, std::string_view stored, int depth);

// The text a valid JSON number token is stored as: the token read, numbers
// normalised as below, then written as the store writes records.
void appendStoredNumber(std::string& out, std::string_view token);

// Integral numbers as integers, the others as doubles: 1.0 and 1e3 read from a
// file become the 1 and 1000 the application writes itself.
void normaliseNumbers(Json& value);

} // namespace korivano::jsonLayout
