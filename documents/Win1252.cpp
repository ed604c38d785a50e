#include "documents/Win1252.h"

#include <QList>
#include <QString>

namespace korivano {

namespace {

// The byte for a code point, or 0 when the encoding lacks it.
unsigned char directByte(char32_t c) {
    if (c >= 0x20 && c < 0x7F)
        return static_cast<unsigned char>(c);
    if (c >= 0xA0 && c <= 0xFF)
        return static_cast<unsigned char>(c);
    switch (c) {
    case 0x20AC:
        return 0x80; // €
    case 0x201A:
        return 0x82; // ‚
    case 0x0192:
        return 0x83; // ƒ
    case 0x201E:
        return 0x84; // „
    case 0x2026:
        return 0x85; // …
    case 0x2020:
        return 0x86; // †
    case 0x2021:
        return 0x87; // ‡
    case 0x02C6:
        return 0x88; // ˆ
    case 0x2030:
        return 0x89; // ‰
    case 0x0160:
        return 0x8A; // Š
    case 0x2039:
        return 0x8B; // ‹
    case 0x0152:
        return 0x8C; // Œ
    case 0x017D:
        return 0x8E; // Ž
    case 0x2018:
        return 0x91; // ‘
    case 0x2019:
        return 0x92; // ’
    case 0x201C:
        return 0x93; // “
    case 0x201D:
        return 0x94; // ”
    case 0x2022:
        return 0x95; // •
    case 0x2013:
        return 0x96; // –
    case 0x2014:
        return 0x97; // —
    case 0x02DC:
        return 0x98; // ˜
    case 0x2122:
        return 0x99; // ™
    case 0x0161:
        return 0x9A; // š
    case 0x203A:
        return 0x9B; // ›
    case 0x0153:
        return 0x9C; // œ
    case 0x017E:
        return 0x9E; // ž
    case 0x0178:
        return 0x9F; // Ÿ
    // French typography puts narrow and thin no-break spaces before ":;!?»".
    case 0x202F:
    case 0x2007:
        return 0xA0;
    case 0x2002:
    case 0x2003:
    case 0x2009:
    case 0x200A:
        return ' ';
    case 0x2010:
    case 0x2011:
    case 0x2012:
    case 0x2212:
        return '-';
    case 0x2032:
        return '\'';
    case 0x2033:
        return '"';
    default:
        return 0;
    }
}

void appendSubstitute(QByteArray& out, char32_t c) {
    // Control characters would either vanish or end the string early in the
    // writer (NUL): print a blank in their place.
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
        out.append(' ');
        return;
    }
    // A compatibility decomposition keeps the reading close: accented letters of
    // other languages lose their accent, ligatures split into letters.
    const QString decomposed = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KD);
    QByteArray candidate;
    for (const char32_t d : decomposed.toUcs4()) {
        if (d >= 0x0300 && d <= 0x036F)
            continue; // combining accents
        const unsigned char b = directByte(d);
        if (b == 0 || d == c) {
            candidate.clear();
            break;
        }
        candidate.append(static_cast<char>(b));
    }
    if (!candidate.isEmpty())
        out.append(candidate);
    else
        out.append(kWin1252Substitute);
}

} // namespace

QByteArray toWin1252(QStringView text) {
    QByteArray out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        char32_t c = u;
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            c = QChar::surrogateToUcs4(u, text[i + 1].unicode());
            ++i;
        }
        const unsigned char b = directByte(c);
        if (b != 0)
            out.append(static_cast<char>(b));
        else
            appendSubstitute(out, c);
    }
    return out;
}

} // namespace korivano
