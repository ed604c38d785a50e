#pragma once

#include <QIODevice>
#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korivano {

// A pull scanner for the plain XML that spreadsheet parts are made of, working
// on the bytes as they are read, without decoding what nobody asks for. It
// gives the same elements and texts QXmlStreamReader gives for the documents it
// accepts, and it accepts only what it fully understands: ASCII names,
// namespace prefixes that are declared, the five predefined entities and
// character references, UTF-8. On anything else (a comment, a CDATA section, a
// processing instruction or document type, other encodings, markup that is not
// well formed, a token longer than maxToken, nesting or attributes beyond what
// spreadsheet parts use) it answers Unsure and the caller reads the part with
// QXmlStreamReader instead, so that what is read and what is refused stay
// exactly what that parser decides.
//
// The bytes held are those of the token under way and of one chunk: a token
// longer than maxToken makes the scanner unsure rather than growing.
// Two short names or values compared in place, cheaper than a call to memcmp.
inline bool sameBytes(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

class XmlScanner {
public:
    enum class Token { StartElement, EndElement, Characters, EndDocument, Unsure };

    // chunk: bytes read at a time (small ones only to try the seams between reads).
    XmlScanner(QIODevice& in, std::int64_t maxToken, std::size_t chunk = 256 * 1024);

    Token next();

    // Of the current start or end element: the local name, without its prefix.
    std::string_view name() const { return m_localName; }
    bool named(std::string_view localName) const { return sameBytes(m_localName, localName); }

    struct Attribute {
        std::string_view value; // as written, between the quotes
        bool plain = true;      // no reference nor line break to resolve: value is the value
        bool found = false;
    };
    // Of the current start element, by qualified name.
    Attribute attribute(std::string_view qualifiedName) const;

    // Of the current characters: the bytes as written, and whether they are the
    // text itself (ASCII without references or carriage returns).
    std::string_view rawText() const { return m_text; }
    bool textIsPlain() const { return m_textPlain; }
    // Appends the text of the current characters, references resolved.
    void appendText(QString& out) const;

private:
    struct RawAttribute {
        std::string_view name;
        std::string_view value;
        std::size_t colon; // where the prefix ends, 0 for none
        bool plain;
    };

    bool fill(std::size_t keepFrom);
    Token unsure();
    Token startTag();
    Token endTag();
    Token characters();
    bool declaration();
    bool checkText(const char* begin, const char* end, bool& plain) const;
    bool declared(std::string_view prefix) const;
    bool namespacesDeclared(std::string_view prefix, std::size_t depth);

    QIODevice& m_in;
    std::int64_t m_maxToken;
    std::size_t m_chunk;
    std::vector<char> m_buffer;
    std::size_t m_pos = 0; // next byte to scan
    std::size_t m_end = 0; // end of the bytes read
    bool m_atEnd = false;  // nothing more to read
    bool m_started = false;
    bool m_rootSeen = false;
    bool m_pendingEnd = false; // a self-closing element still owes its end
    bool m_failed = false;

    std::vector<std::string> m_open; // qualified names of the open elements (m_depth of them)
    std::size_t m_depth = 0;
    struct Prefix {
        std::string name;
        std::size_t depth;
    };
    std::vector<Prefix> m_prefixes; // declared prefixes, with the depth they live at
    std::vector<RawAttribute> m_attributes;
    std::string_view m_localName;
    std::string_view m_text;
    bool m_textPlain = true;
};

} // namespace korivano
