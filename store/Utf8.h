#pragma once

#include <QString>

#include <cstddef>
#include <string_view>

namespace korivano {

// Whether text[at] starts a valid UTF-8 sequence, and how long it is (0 when
// not): no overlong forms, no surrogates, nothing above U+10FFFF.
std::size_t utf8SequenceLength(std::string_view text, std::size_t at);
// Whether the whole of bytes is valid UTF-8.
bool isUtf8(std::string_view bytes);
// Appends bytes, already known to be valid UTF-8, to out's own buffer: a
// buffer kept from one text to the next then needs no new allocation.
void appendValidUtf8(QString& out, std::string_view bytes);

} // namespace korivano
