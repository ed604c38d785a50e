/*
 * Checks and converts UTF-8. utf8SequenceLength applies the strict rules to one sequence, and
 * isUtf8 walks a whole text with it. appendValidUtf8 decodes bytes into UTF-16 inside a QString
 * and tests nothing, so its input must already pass such a check.
 */
#include "store/Utf8.h"

namespace korivano {

std::size_t utf8SequenceLength(std::string_view text, std::size_t at) {
    // Positions past the end read as 0, which no continuation range accepts, so a cut-off sequence
    // yields 0 instead of reading beyond text.
    auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    auto inRange = [&](std::size_t i, unsigned low, unsigned high) {
        return byte(i) >= low && byte(i) <= high;
    };
    const unsigned c = byte(at);
    if (c < 0x80)
        return at < text.size() ? 1 : 0;
    // 0xC0 and 0xC1 could only start overlong two-byte forms, so valid two-byte leads begin at
    // 0xC2.
    if (c >= 0xC2 && c <= 0xDF)
        return inRange(at + 1, 0x80, 0xBF) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        // No overlong forms below U+0800, no surrogates.
        const unsigned low = c == 0xE0 ? 0xA0 : 0x80;
        // For example ED A0 80 would encode U+D800; with ED the second byte must stay at or below
        // 0x9F, so it is refused.
        const unsigned high = c == 0xED ? 0x9F : 0xBF;
        return inRange(at + 1, low, high) && inRange(at + 2, 0x80, 0xBF) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        // No overlong forms below U+10000, nothing above U+10FFFF.
        const unsigned low = c == 0xF0 ? 0x90 : 0x80;
        const unsigned high = c == 0xF4 ? 0x8F : 0xBF;
        return inRange(at + 1, low, high) && inRange(at + 2, 0x80, 0xBF) && inRange(at + 3, 0x80, 0xBF) ? 4
                                                                                                        : 0;
    }
    return 0;
}

bool isUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = utf8SequenceLength(bytes, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

void appendValidUtf8(QString& out, std::string_view bytes) {
    const qsizetype at = out.size();
    out.resize(at + static_cast<qsizetype>(bytes.size())); // UTF-16 needs no more units than UTF-8 has bytes
    char16_t* o = reinterpret_cast<char16_t*>(out.data()) + at;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            *o++ = c;
            ++i;
            continue;
        }
        const std::size_t more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
        // The lead keeps 5, 4 or 3 bits: 0x3F >> 1 = 0x1F, >> 2 = 0x0F, >> 3 = 0x07.
        char32_t code = c & (0x3F >> more);
        for (std::size_t k = 1; k <= more; ++k)
            code = (code << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        i += more + 1;
        // For example U+1F600: 0xF600 >> 10 = 0x3D gives D83D, and 0xF600 & 0x3FF = 0x200 gives
        // DE00.
        if (code >= 0x10000) {
            *o++ = static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            *o++ = static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            *o++ = static_cast<char16_t>(code);
        }
    }
    // Trims the buffer to the units written, which is fewer than the bytes whenever multibyte
    // sequences occurred.
    out.truncate(o - reinterpret_cast<char16_t*>(out.data()));
}

} // namespace korivano
