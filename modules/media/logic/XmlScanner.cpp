/*
 * Pulls XML tokens straight from the bytes of a QIODevice, for the caller to check against
 * QXmlStreamReader's view of the same markup. Each call to next() first runs the one-time start
 * (byte order mark and declaration). It then looks at the byte at m_pos and dispatches to
 * characters(), endTag() or startTag(); each of these returns EndDocument to mean "the token runs
 * past the bytes held", and next() then calls fill(), which moves the unfinished token to the
 * front of m_buffer and reads more before scanning it again from its start. Names, values and
 * texts handed out are views into m_buffer, so they hold only until the next call, which may move
 * those bytes. Open element names are copied into m_open and declared prefixes are stacked in
 * m_prefixes by depth. Any refusal goes through unsure(), after which every call answers Unsure.
 */
#include "modules/media/logic/XmlScanner.h"

#include "store/Utf8.h"

#include <QLatin1StringView>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

namespace korivano {

namespace {

// Bounds on nesting and on attributes per tag; startTag() refuses a tag beyond either, so work per
// tag stays bounded.
constexpr std::size_t kMaxDepth = 256;
constexpr std::size_t kMaxAttributes = 64;

// Sorts each byte for the text and value loops; one table lookup chooses the case instead of a
// chain of comparisons.
enum ByteClass : std::uint8_t {
    Plain,     // ASCII that stands for itself
    Amp,       // a reference starts
    Return,    // a carriage return: a line break to normalise
    Bracket,   // "]": "]]>" may not stand in a text
    Control,   // a character XML does not allow
    High,      // a UTF-8 sequence starts
    Less,      // "<": markup, never inside a value
    LineBreak, // tab or line feed: itself in a text, a space in an attribute
};

// Bytes from 0x20 to 0x7F not set here stay 0, that is Plain, including ">" and the quotes.
constexpr std::array<std::uint8_t, 256> kClasses = [] {
    std::array<std::uint8_t, 256> c{};
    for (int i = 0; i < 0x20; ++i)
        c[i] = Control;
    c['\t'] = LineBreak;
    c['\n'] = LineBreak;
    c['\r'] = Return;
    c['&'] = Amp;
    c[']'] = Bracket;
    c['<'] = Less;
    for (int i = 0x80; i < 0x100; ++i)
        c[i] = High;
    return c;
}();

// The four white space characters of XML; no other byte counts as space.
bool isSpace(char c) {
    return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}
// Names: ASCII letters and "_" to start, then digits, "-" and "." too.
constexpr std::uint8_t kStart = 1;
constexpr std::uint8_t kName = 2;
// A byte outside these ranges, including every byte of a UTF-8 sequence, is no name character, so
// a name with non-ASCII letters ends the name early and the tag is refused.
constexpr std::array<std::uint8_t, 256> kNameClasses = [] {
    std::array<std::uint8_t, 256> c{};
    for (int i = 'a'; i <= 'z'; ++i)
        c[i] = kStart | kName;
    for (int i = 'A'; i <= 'Z'; ++i)
        c[i] = kStart | kName;
    c['_'] = kStart | kName;
    for (int i = '0'; i <= '9'; ++i)
        c[i] = kName;
    c['-'] = kName;
    c['.'] = kName;
    return c;
}();
bool isNameStart(char c) {
    return kNameClasses[static_cast<unsigned char>(c)] & kStart;
}
bool isNameChar(char c) {
    return kNameClasses[static_cast<unsigned char>(c)] & kName;
}

// The Char production of XML 1.0: the surrogate range D800 to DFFF, FFFE, FFFF and most controls
// below 0x20 are excluded.
bool isXmlChar(std::uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// The length of the UTF-8 sequence at p that encodes an XML character, or 0.
std::size_t utf8Length(const unsigned char* p, const unsigned char* end, std::uint32_t* out = nullptr) {
    // Example: C3 A9 gives n = 2 and c = (0x03 << 6) | 0x29 = 0xE9.
    const unsigned char b = *p;
    std::size_t n = 0;
    std::uint32_t c = 0;
    std::uint32_t least = 0;
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2, c = b & 0x1F, least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3, c = b & 0x0F, least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4, c = b & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (static_cast<std::size_t>(end - p) < n)
        return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (p[i] & 0x3F);
    }
    // The least value refuses overlong encodings such as C0 80 style forms; isXmlChar refuses
    // surrogates and anything above 0x10FFFF that F4 could still encode.
    if (c < least || !isXmlChar(c))
        return 0;
    if (out)
        *out = c;
    return n;
}

// The length of the reference at p ("&amp;", "&#233;", "&#xE9;"), or 0 when it
// is not one of those or names no XML character.
std::size_t referenceLength(const char* p, const char* end, std::uint32_t* out = nullptr) {
    // The semicolon must lie within the first 16 bytes, so a longer reference is refused even if
    // well formed.
    const char* semicolon = static_cast<const char*>(std::memchr(p, ';', std::min<std::size_t>(end - p, 16)));
    if (!semicolon)
        return 0;
    const std::string_view name(p + 1, static_cast<std::size_t>(semicolon - p - 1));
    std::uint32_t c = 0;
    if (name == "amp")
        c = '&';
    else if (name == "lt")
        c = '<';
    else if (name == "gt")
        c = '>';
    else if (name == "quot")
        c = '"';
    else if (name == "apos")
        c = '\'';
    else if (name.size() >= 2 && name[0] == '#') {
        // Only a lowercase "x" marks hexadecimal: "&#XE9;" is refused because "X" is no digit.
        const bool hex = name[1] == 'x';
        const std::string_view digits = name.substr(hex ? 2 : 1);
        if (digits.empty())
            return 0;
        for (const char d : digits) {
            std::uint32_t v = 0;
            if (d >= '0' && d <= '9')
                v = static_cast<std::uint32_t>(d - '0');
            else if (hex && d >= 'a' && d <= 'f')
                v = static_cast<std::uint32_t>(d - 'a' + 10);
            else if (hex && d >= 'A' && d <= 'F')
                v = static_cast<std::uint32_t>(d - 'A' + 10);
            else
                return 0;
            // Checking after each digit keeps c from overflowing: it never exceeds 0x10FFFF * 16 +
            // 15 before the test. Example: "&#xE9;" gives 14 * 16 + 9 = 0xE9 and a length of 6.
            c = c * (hex ? 16 : 10) + v;
            if (c > 0x10FFFF)
                return 0;
        }
        if (!isXmlChar(c))
            return 0;
    } else {
        return 0;
    }
    if (out)
        *out = c;
    return static_cast<std::size_t>(semicolon - p + 1);
}

void appendCodePoint(QString& out, std::uint32_t c) {
    // Code points above the Basic Multilingual Plane become a surrogate pair. Example: 0x1F600
    // gives 0xF600, so D800 + 0x3D = D83D and DC00 + 0x200 = DE00.
    if (c >= 0x10000) {
        out += QChar(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
        out += QChar(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
        out += QChar(static_cast<char16_t>(c));
    }
}

// The end of the name at p (ASCII, one prefix at most), the end of the data if
// the name may go on, or nullptr when it is no name.
const char* scanName(const char* p, const char* end, const char** colon) {
    *colon = nullptr;
    // Empty input is "may go on": the caller then asks for more bytes.
    if (p == end)
        return end;
    if (!isNameStart(*p))
        return nullptr;
    for (++p; p != end; ++p) {
        if (isNameChar(*p))
            continue;
        if (*p == ':') {
            // A second colon ends in refusal; a colon as the last byte held means the name may
            // still go on.
            if (*colon || p + 1 == end)
                return *colon ? nullptr : end;
            if (!isNameStart(p[1]))
                return nullptr;
            *colon = p;
        } else {
            return p;
        }
    }
    return end;
}

} // namespace

// Both sizes are clamped to at least 1, so fill() always asks for some bytes and the token limit
// is never zero.
XmlScanner::XmlScanner(QIODevice& in, std::int64_t maxToken, std::size_t chunk)
    : m_in(in)
    , m_maxToken(std::max<std::int64_t>(maxToken, 1))
    , m_chunk(std::max<std::size_t>(chunk, 1)) {}

// Sticky: once set, m_failed makes next() answer Unsure on every later call without reading
// further.
XmlScanner::Token XmlScanner::unsure() {
    m_failed = true;
    return Token::Unsure;
}

// Moves the bytes from keepFrom to the front and reads more after them: at least
// as many as are kept, so that a long token is scanned again only a few times.
bool XmlScanner::fill(std::size_t keepFrom) {
    // False means no more bytes came: the part has ended or the token under way already exceeds
    // the token limit.
    if (m_atEnd)
        return false;
    const std::size_t held = m_end - keepFrom;
    const auto limit = static_cast<std::size_t>(m_maxToken) + 2;
    if (held > limit)
        return false;
    // Callers pass m_pos, so scanning resumes at the front; every view into the old positions is
    // stale from here on.
    if (keepFrom > 0 && held > 0)
        std::memmove(m_buffer.data(), m_buffer.data() + keepFrom, held);
    m_pos -= keepFrom;
    m_end = held;
    // Example with a 16 MiB limit and a 256 KiB chunk: 1 MiB held asks for 1 MiB more, so a
    // growing token roughly doubles the bytes held per read instead of rescanning after each
    // chunk.
    const std::size_t want = std::max(m_chunk, std::min(held, limit - held));
    if (m_buffer.size() < held + want)
        m_buffer.resize(held + want);
    std::size_t got = 0;
    while (got < want) {
        // A result of 0 (nothing available) or -1 (error) from QIODevice::read ends reading for
        // good through m_atEnd.
        const qint64 n = m_in.read(m_buffer.data() + m_end, static_cast<qint64>(want - got));
        if (n <= 0) {
            m_atEnd = true;
            break;
        }
        m_end += static_cast<std::size_t>(n);
        got += static_cast<std::size_t>(n);
    }
    return got > 0;
}

// Refuses references that do not resolve, "]]>", bytes XML does not allow and invalid UTF-8. plain
// stays true only when every byte is Plain, a tab, a line feed or "]", all of which stand for
// themselves.
bool XmlScanner::checkText(const char* begin, const char* end, bool& plain) const {
    plain = true;
    for (const char* p = begin; p != end;) {
        switch (kClasses[static_cast<unsigned char>(*p)]) {
        case Plain:
        case LineBreak:
            ++p;
            break;
        case Amp: {
            const std::size_t n = referenceLength(p, end);
            if (n == 0)
                return false;
            plain = false;
            p += n;
            break;
        }
        case Return:
            plain = false;
            ++p;
            break;
        case Bracket:
            if (end - p >= 3 && p[1] == ']' && p[2] == '>')
                return false;
            ++p;
            break;
        case High: {
            const std::size_t n = utf8Length(reinterpret_cast<const unsigned char*>(p),
                                             reinterpret_cast<const unsigned char*>(end));
            if (n == 0)
                return false;
            plain = false;
            p += n;
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

// A prefix counts as declared when any element still open declared it; m_prefixes holds only
// those.
bool XmlScanner::declared(std::string_view prefix) const {
    for (const Prefix& p : m_prefixes)
        if (p.name == prefix)
            return true;
    return false;
}

// Matches the qualified name exactly, prefix included; an attribute that is not there gives found
// = false and an empty value.
XmlScanner::Attribute XmlScanner::attribute(std::string_view qualifiedName) const {
    for (const RawAttribute& a : m_attributes)
        if (sameBytes(a.name, qualifiedName))
            return {a.value, a.plain, true};
    return {};
}

void XmlScanner::appendText(QString& out) const {
    const char* p = m_text.data();
    const char* const end = p + m_text.size();
    // Plain text is all ASCII, so reading it as Latin-1 gives the same characters as UTF-8 would.
    if (m_textPlain) {
        out.append(QLatin1StringView(p, static_cast<qsizetype>(m_text.size())));
        return;
    }
    // The bytes were checked as they were scanned: valid UTF-8 of XML characters.
    const char* run = p;
    const auto flush = [&](const char* to) {
        appendValidUtf8(out, std::string_view(run, static_cast<std::size_t>(to - run)));
    };
    while (p != end) {
        if (*p == '&') {
            flush(p);
            std::uint32_t c = 0;
            // This reference was accepted by checkText() as the text was scanned, so the length
            // here is never 0.
            p += referenceLength(p, end, &c);
            appendCodePoint(out, c);
            run = p;
        } else if (*p == '\r') {
            // A line ends in "\n" whatever the file wrote: "\r\n" and a lone "\r" alike.
            flush(p);
            ++p;
            // Example: "a\r\nb" flushes "a", skips the "\r" and lets the "\n" start the next run,
            // giving "a\nb"; a lone "\r" is replaced by "\n".
            if (p == end || *p != '\n')
                out += QLatin1Char('\n');
            run = p;
        } else {
            ++p;
        }
    }
    flush(p);
}

// The whole declaration must lie in the bytes held, which next() makes at least 256 when the part
// is that long; if it does not, it is refused.
bool XmlScanner::declaration() {
    // <?xml version="1.0" encoding="UTF-8" standalone="yes"?>, each part in its place.
    const char* p = m_buffer.data() + m_pos + 5;
    const char* const end = m_buffer.data() + m_end;
    int seen = 0;
    for (;;) {
        const char* q = p;
        while (q != end && isSpace(*q))
            ++q;
        if (end - q >= 2 && q[0] == '?' && q[1] == '>') {
            m_pos = static_cast<std::size_t>(q + 2 - m_buffer.data());
            // The version is required; a declaration without it is refused.
            return seen >= 1;
        }
        // The next pseudo-attribute must be separated from the previous one by white space.
        if (q == p)
            return false;
        const char* eq = std::find(q, end, '=');
        // Ten bytes is the length of the longest accepted name, "standalone".
        if (eq == end || eq - q > 10)
            return false;
        const std::string_view name(q, static_cast<std::size_t>(eq - q));
        if (end - eq < 2 || (eq[1] != '"' && eq[1] != '\''))
            return false;
        const char* close = std::find(eq + 2, end, eq[1]);
        if (close == end)
            return false;
        const std::string_view value(eq + 2, static_cast<std::size_t>(close - (eq + 2)));
        // Only the encoding's name is read without regard to case; the version
        // and "yes" or "no" are exact words, as the parser wants them.
        const auto isUtf8 = [](std::string_view v) {
            // Each byte of the value is lowercased before comparing, so "UTF-8" and "utf-8" both
            // pass.
            return v.size() == 5 && std::equal(v.begin(), v.end(), "utf-8", [](char a, char b) {
                       return std::tolower(static_cast<unsigned char>(a)) == b;
                   });
        };
        // seen enforces the order: version first, then an optional encoding, then an optional
        // standalone, each at most once.
        if (seen == 0 && name == "version" && value == "1.0")
            seen = 1;
        else if (seen == 1 && name == "encoding" && isUtf8(value))
            seen = 2;
        else if (seen >= 1 && seen <= 2 && name == "standalone" && (value == "yes" || value == "no"))
            seen = 3;
        else
            return false;
        p = close + 1;
    }
}

XmlScanner::Token XmlScanner::next() {
    if (m_failed)
        return Token::Unsure;
    if (m_pendingEnd) {
        m_pendingEnd = false;
        // The self-closing element's depth was counted when its start was given; closing it here
        // pops the prefixes it declared, as endTag() does.
        --m_depth;
        while (!m_prefixes.empty() && m_prefixes.back().depth >= m_depth)
            m_prefixes.pop_back();
        return Token::EndElement;
    }
    for (;;) {
        if (!m_started) {
            // The byte order mark and the declaration come first and whole.
            while (m_end - m_pos < 256 && fill(m_pos)) {
            }
            m_started = true;
            // Skips a UTF-8 byte order mark; any other encoding mark leaves bytes that no later
            // step accepts.
            if (m_end - m_pos >= 3 && std::memcmp(m_buffer.data() + m_pos, "\xEF\xBB\xBF", 3) == 0)
                m_pos += 3;
            // "<?xml" followed by a space is the declaration; any other "<?" or "<!" fails the
            // name scan in startTag() and is refused there.
            if (m_end - m_pos >= 6 && std::memcmp(m_buffer.data() + m_pos, "<?xml", 5) == 0 &&
                isSpace(m_buffer[m_pos + 5]) && !declaration())
                return unsure();
        }
        if (m_pos == m_end && !fill(m_pos)) {
            if (!m_rootSeen || m_depth != 0)
                return unsure();
            return Token::EndDocument;
        }
        Token token = Token::Unsure;
        bool more = false;
        // EndDocument from characters(), startTag() or endTag() means "read more first", which
        // sets more and goes to fill() below.
        if (m_buffer[m_pos] != '<') {
            token = characters();
            if (token == Token::Characters && m_depth == 0) {
                // Outside the root, only white space; no event for it.
                for (const char c : m_text)
                    if (!isSpace(c))
                        return unsure();
                continue;
            }
            if (token != Token::EndDocument)
                return token == Token::Unsure ? unsure() : token;
            more = true;
        } else if (m_end - m_pos < 2) {
            more = true;
        } else if (m_buffer[m_pos + 1] == '/') {
            token = endTag();
            more = token == Token::EndDocument;
        } else {
            token = startTag();
            more = token == Token::EndDocument;
        }
        if (!more)
            return token == Token::Unsure ? unsure() : token;
        // The token goes on beyond the bytes read.
        if (!fill(m_pos)) {
            // A text ended by the end of the part is accepted only as white space after a closed
            // root; otherwise a token cut short by the end of the part, or grown past the limit,
            // is refused.
            if (m_atEnd && m_buffer[m_pos] != '<' && m_pos != m_end) {
                // A text up to the end of the part: only white space after the root.
                if (m_depth != 0 || !m_rootSeen)
                    return unsure();
                for (std::size_t i = m_pos; i < m_end; ++i)
                    if (!isSpace(m_buffer[i]))
                        return unsure();
                m_pos = m_end;
                continue;
            }
            return unsure();
        }
    }
}

// A text up to the next "<"; EndDocument stands for "read more first".
XmlScanner::Token XmlScanner::characters() {
    const char* const begin = m_buffer.data() + m_pos;
    const char* const end = m_buffer.data() + m_end;
    const char* const less =
        static_cast<const char*>(std::memchr(begin, '<', static_cast<std::size_t>(end - begin)));
    if (!less)
        return static_cast<std::int64_t>(end - begin) > m_maxToken ? Token::Unsure : Token::EndDocument;
    if (static_cast<std::int64_t>(less - begin) > m_maxToken)
        return Token::Unsure;
    bool plain = true;
    if (!checkText(begin, less, plain))
        return Token::Unsure;
    m_text = std::string_view(begin, static_cast<std::size_t>(less - begin));
    m_textPlain = plain;
    m_pos = static_cast<std::size_t>(less - m_buffer.data());
    return Token::Characters;
}

XmlScanner::Token XmlScanner::startTag() {
    const char* const begin = m_buffer.data() + m_pos;
    const char* const end = m_buffer.data() + m_end;
    const char* colon = nullptr;
    // A "<" followed by "!" or "?" (comment, CDATA section, document type, processing instruction)
    // is no name start and is refused here.
    const char* p = scanName(begin + 1, end, &colon);
    if (!p)
        return Token::Unsure;
    if (p == end)
        return Token::EndDocument;
    const std::string_view qualified(begin + 1, static_cast<std::size_t>(p - begin - 1));
    const std::string_view prefix =
        colon ? std::string_view(begin + 1, static_cast<std::size_t>(colon - begin - 1)) : std::string_view();
    const std::string_view local =
        colon ? std::string_view(colon + 1, static_cast<std::size_t>(p - colon - 1)) : qualified;
    m_attributes.clear();
    bool selfClosing = false;
    bool prefixed = colon != nullptr; // any prefix at all, declarations included
    for (;;) {
        const char* q = p;
        while (q != end && isSpace(*q))
            ++q;
        if (q == end)
            return Token::EndDocument;
        if (*q == '>') {
            p = q;
            break;
        }
        if (*q == '/') {
            if (q + 1 == end)
                return Token::EndDocument;
            if (q[1] != '>')
                return Token::Unsure;
            selfClosing = true;
            p = q + 1;
            break;
        }
        // No white space since the previous attribute, as in a="1"b="2", is refused.
        if (q == p)
            return Token::Unsure; // attributes stand apart
        const char* attributeColon = nullptr;
        const char* nameEnd = scanName(q, end, &attributeColon);
        if (!nameEnd)
            return Token::Unsure;
        if (nameEnd == end)
            return Token::EndDocument;
        const std::string_view name(q, static_cast<std::size_t>(nameEnd - q));
        const char* eq = nameEnd;
        while (eq != end && isSpace(*eq))
            ++eq;
        if (eq == end)
            return Token::EndDocument;
        if (*eq != '=')
            return Token::Unsure;
        const char* quote = eq + 1;
        while (quote != end && isSpace(*quote))
            ++quote;
        if (quote == end)
            return Token::EndDocument;
        if (*quote != '"' && *quote != '\'')
            return Token::Unsure;
        const char* close = static_cast<const char*>(
            std::memchr(quote + 1, *quote, static_cast<std::size_t>(end - quote - 1)));
        if (!close)
            return static_cast<std::int64_t>(end - begin) > m_maxToken ? Token::Unsure : Token::EndDocument;
        bool plain = true;
        // In a value a tab, line feed or carriage return becomes a space, so they clear plain;
        // UTF-8 bytes leave plain set, since it marks only references and line breaks. A "<" or a
        // control byte is refused.
        for (const char* v = quote + 1; v != close;) {
            switch (kClasses[static_cast<unsigned char>(*v)]) {
            case Plain:
            case Bracket:
                ++v;
                break;
            case LineBreak:
            case Return:
                plain = false;
                ++v;
                break;
            case Amp: {
                const std::size_t n = referenceLength(v, close);
                if (n == 0)
                    return Token::Unsure;
                plain = false;
                v += n;
                break;
            }
            case High: {
                const std::size_t n = utf8Length(reinterpret_cast<const unsigned char*>(v),
                                                 reinterpret_cast<const unsigned char*>(close));
                if (n == 0)
                    return Token::Unsure;
                v += n;
                break;
            }
            default:
                return Token::Unsure;
            }
        }
        if (m_attributes.size() == kMaxAttributes)
            return Token::Unsure;
        // colon is stored as an offset within the name, 0 when the name has no prefix; a name
        // cannot start with ":", so 0 is never a real offset.
        m_attributes.push_back({name,
                                std::string_view(quote + 1, static_cast<std::size_t>(close - quote - 1)),
                                attributeColon ? static_cast<std::size_t>(attributeColon - q) : 0, plain});
        prefixed = prefixed || attributeColon;
        p = close + 1;
    }
    // Checked again once the whole tag is found, since a tag can outgrow the limit even when each
    // value fits.
    if (static_cast<std::int64_t>(p - begin) > m_maxToken)
        return Token::Unsure;
    // Spreadsheet parts nest a few levels and carry a few attributes; past these
    // bounds the scanner's work and memory would grow with the markup.
    if (m_depth >= kMaxDepth)
        return Token::Unsure;
    if (m_rootSeen && m_depth == 0)
        return Token::Unsure; // a second root

    // Attributes stand once; with prefixes, namespaces are declared before use.
    const std::size_t depth = m_depth;
    // At most 64 attributes, so comparing each pair stays cheap.
    for (std::size_t i = 1; i < m_attributes.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (sameBytes(m_attributes[i].name, m_attributes[j].name))
                return Token::Unsure;
    // The namespace check runs only when the tag or an attribute has a prefix; unprefixed markup
    // skips it.
    if (prefixed && !namespacesDeclared(prefix, depth))
        return Token::Unsure;

    if (m_open.size() <= depth)
        m_open.resize(depth + 1);
    // A copy rather than a view: fill() moves the buffer, while the name must outlive it until its
    // end tag.
    m_open[depth].assign(qualified);
    m_depth = depth + 1;
    m_rootSeen = true;
    m_localName = local;
    // A self-closing tag leaves its end for the next call to next(), with depth already counted.
    m_pendingEnd = selfClosing;
    m_pos = static_cast<std::size_t>(p + 1 - m_buffer.data());
    return Token::StartElement;
}

// The declarations of the current tag, then its prefixes, all declared; two
// prefixed names of one local name may name one attribute, so those are refused.
bool XmlScanner::namespacesDeclared(std::string_view prefix, std::size_t depth) {
    // On refusal the prefixes this tag pushed are dropped again, so m_prefixes keeps only those of
    // open elements.
    const std::size_t before = m_prefixes.size();
    const auto refuse = [&] {
        m_prefixes.resize(before);
        return false;
    };
    for (std::size_t i = 0; i < m_attributes.size(); ++i) {
        const RawAttribute& a = m_attributes[i];
        if (a.colon == 0)
            continue;
        for (std::size_t j = 0; j < i; ++j) {
            const RawAttribute& other = m_attributes[j];
            if (other.colon != 0 && a.name.substr(a.colon + 1) == other.name.substr(other.colon + 1))
                return refuse();
        }
        if (a.name.substr(0, a.colon) == "xmlns") {
            const std::string_view declaredPrefix = a.name.substr(a.colon + 1);
            // Redeclaring "xml" or "xmlns", undeclaring with an empty value, and values with
            // references or line breaks are all refused.
            if (declaredPrefix == "xml" || declaredPrefix == "xmlns" || a.value.empty() || !a.plain)
                return refuse();
            m_prefixes.push_back({std::string(declaredPrefix), depth});
        }
    }
    // The element's prefix is checked after this tag's own declarations were pushed, so a tag may
    // declare the prefix it uses.
    if (!prefix.empty() && !declared(prefix))
        return refuse();
    for (const RawAttribute& a : m_attributes) {
        const std::string_view attributePrefix = a.name.substr(0, a.colon);
        // Attributes with the "xml" prefix need no declaration; every other attribute prefix must
        // be in scope.
        if (a.colon != 0 && attributePrefix != "xmlns" && attributePrefix != "xml" &&
            !declared(attributePrefix))
            return refuse();
    }
    return true;
}

XmlScanner::Token XmlScanner::endTag() {
    const char* const begin = m_buffer.data() + m_pos;
    const char* const end = m_buffer.data() + m_end;
    const char* colon = nullptr;
    const char* p = scanName(begin + 2, end, &colon);
    if (!p)
        return Token::Unsure;
    if (p == end)
        return Token::EndDocument;
    const std::string_view qualified(begin + 2, static_cast<std::size_t>(p - begin - 2));
    while (p != end && isSpace(*p))
        ++p;
    if (p == end)
        return Token::EndDocument;
    // The end tag must match the innermost open element byte for byte; an end tag with nothing
    // open is refused.
    if (*p != '>' || m_depth == 0 || !sameBytes(m_open[m_depth - 1], qualified))
        return Token::Unsure;
    if (static_cast<std::int64_t>(p - begin) > m_maxToken)
        return Token::Unsure;
    --m_depth;
    while (!m_prefixes.empty() && m_prefixes.back().depth >= m_depth)
        m_prefixes.pop_back();
    // colon - begin - 1 is the offset of the local name within the qualified name, one past the
    // colon.
    m_localName = colon ? qualified.substr(static_cast<std::size_t>(colon - begin - 1)) : qualified;
    m_pos = static_cast<std::size_t>(p + 1 - m_buffer.data());
    return Token::EndElement;
}

} // namespace korivano
