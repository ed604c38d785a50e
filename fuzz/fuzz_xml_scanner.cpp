// The hand-written XML scanner against QXmlStreamReader: on every input the
// scanner gives the same elements, attributes and texts as the parser, or says
// it is unsure; it never reads a document that the parser refuses. The first
// byte chooses the size of the scanner's reads, so that tokens cut between two
// reads are tried too (below 0x80: 1 to 16 bytes at a time).

#include "FuzzCheck.h"

#include "modules/media/logic/XmlScanner.h"

#include <QBuffer>
#include <QStringList>
#include <QXmlStreamReader>

#include <cstddef>
#include <cstdint>

using namespace korivano;

namespace {

const char* const kAttributes[] = {"r", "t", "xml:space", "x:r"};

// One line per element and text: "<name a=.." for a start, ">name" for an end,
// "'text" for the text between two tags; "!error" when the parser refuses.
QStringList parsed(const QByteArray& xml) {
    QStringList out;
    QXmlStreamReader reader(xml);
    QString text;
    const auto flush = [&] {
        if (!text.isEmpty())
            out << QStringLiteral("'") + text;
        text.clear();
    };
    int depth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isCharacters() && depth > 0) {
            text += reader.text();
        } else if (reader.isStartElement()) {
            flush();
            ++depth;
            QString line = QStringLiteral("<") + reader.name().toString();
            for (const QXmlStreamAttribute& a : reader.attributes())
                for (const char* name : kAttributes)
                    if (a.qualifiedName() == QLatin1String(name))
                        line += QStringLiteral(" %1=%2").arg(QLatin1String(name), a.value());
            out << line;
        } else if (reader.isEndElement()) {
            flush();
            --depth;
            out << QStringLiteral(">") + reader.name().toString();
        }
    }
    if (reader.hasError())
        return {QStringLiteral("!error")};
    return out;
}

// The same through the scanner; "?" when it is unsure.
QStringList scanned(const QByteArray& xml, std::size_t chunk) {
    QBuffer buffer;
    buffer.setData(xml);
    buffer.open(QIODevice::ReadOnly);
    XmlScanner scanner(buffer, 1 << 16, chunk);
    QStringList out;
    QString text;
    const auto flush = [&] {
        if (!text.isEmpty())
            out << QStringLiteral("'") + text;
        text.clear();
    };
    for (;;) {
        switch (scanner.next()) {
        case XmlScanner::Token::StartElement: {
            flush();
            QString line = QStringLiteral("<") + QString::fromUtf8(scanner.name());
            for (const char* name : kAttributes) {
                const XmlScanner::Attribute a = scanner.attribute(name);
                if (!a.found)
                    continue;
                // A value with references is resolved by the callers that need it.
                if (!a.plain)
                    return {QStringLiteral("?")};
                line += QStringLiteral(" %1=%2").arg(QLatin1String(name), QString::fromUtf8(a.value));
            }
            out << line;
            break;
        }
        case XmlScanner::Token::EndElement:
            flush();
            out << QStringLiteral(">") + QString::fromUtf8(scanner.name());
            break;
        case XmlScanner::Token::Characters:
            scanner.appendText(text);
            break;
        case XmlScanner::Token::EndDocument:
            flush();
            return out;
        case XmlScanner::Token::Unsure:
            return {QStringLiteral("?")};
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::size_t chunk = data[0] < 0x80 ? 1 + data[0] % 16 : 256 * 1024;
    const QByteArray xml(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    const QStringList got = scanned(xml, chunk);
    if (got == QStringList{QStringLiteral("?")})
        return 0;
    const QStringList expected = parsed(xml);
    FUZZ_CHECK(expected != QStringList{QStringLiteral("!error")},
               "the scanner reads a document that the parser refuses");
    FUZZ_CHECK(got == expected, "the scanner reads the document otherwise than the parser");
    return 0;
}
