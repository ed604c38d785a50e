/*
 * Checks that XmlScanner, read through buffers of several sizes, yields the same flat list of
 * elements, the r and t attributes and texts as QXmlStreamReader, or else reports Unsure. The
 * helper parsed turns the parser's events into that list and the helper scanned turns the
 * scanner's tokens into it, so the two can be compared as string lists. Each data row is run at
 * every chunk size in kChunks, which moves the seams between reads across every token. The other
 * tests cover attributes that need resolving, a document far longer than one read, and the token
 * length limit.
 */
#include "modules/media/logic/XmlScanner.h"

#include <QBuffer>
#include <QTest>
#include <QXmlStreamReader>

using namespace korivano;

namespace {

// The elements and texts of a document as one line each: "<name r=.. t=..",
// ">name" for an end, "'text" for the text between two tags; "!error" when
// QXmlStreamReader refuses the document, "?" when the scanner is unsure.
QStringList parsed(const QByteArray& xml) {
    // Text is gathered into one entry until the next tag, so the result does not depend on how the
    // parser splits characters around references or line ends.
    QStringList out;
    QXmlStreamReader reader(xml);
    QString text;
    // Called before each start tag, before each end tag and at the end, so an element with no text
    // adds no "'" entry.
    const auto flush = [&] {
        if (!text.isEmpty())
            out << QStringLiteral("'") + text;
        text.clear();
    };
    // Counts open elements so that white space before the first tag or after the last one is
    // ignored, as the scanner's list must also leave it out.
    int depth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        // Character events only add to the pending text; it is flushed when the next tag arrives.
        if (reader.isCharacters() && depth > 0) {
            text += reader.text();
        } else if (reader.isStartElement()) {
            flush();
            ++depth;
            QString line = QStringLiteral("<") + reader.name().toString();
            // Only r and t are recorded, always in that order, so other attributes can differ or
            // carry references without changing the comparison.
            for (const char* name : {"r", "t"})
                if (reader.attributes().hasAttribute(QLatin1String(name)))
                    line += QStringLiteral(" %1=%2").arg(QLatin1String(name),
                                                         reader.attributes().value(QLatin1String(name)));
            out << line;
        } else if (reader.isEndElement()) {
            flush();
            --depth;
            out << QStringLiteral(">") + reader.name().toString();
        }
    }
    // Any parser error replaces the whole list, even the entries read before the error, so a
    // refused document never matches a partial scan.
    if (reader.hasError())
        return {QStringLiteral("!error")};
    return out;
}

// The same flattening as parsed, driven by the scanner; chunk is the size of each read from the
// buffer and maxToken the longest token the scanner accepts.
QStringList scanned(const QByteArray& xml, std::size_t chunk, std::int64_t maxToken = 1 << 20) {
    QBuffer buffer;
    buffer.setData(xml);
    buffer.open(QIODevice::ReadOnly);
    // The QBuffer is given the whole document at once; only the scanner's chunk size decides where
    // its reads stop.
    XmlScanner scanner(buffer, maxToken, chunk);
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
            for (const char* name : {"r", "t"}) {
                // A value the scanner found but could not give as plain bytes is written as "…",
                // which never equals the parser's text, so such a value can only pass in a row
                // that expects Unsure.
                const XmlScanner::Attribute a = scanner.attribute(name);
                if (a.found)
                    line += QStringLiteral(" %1=%2").arg(
                        QLatin1String(name), a.plain ? QString::fromUtf8(a.value) : QStringLiteral("…"));
            }
            out << line;
            break;
        }
        case XmlScanner::Token::EndElement:
            flush();
            out << QStringLiteral(">") + QString::fromUtf8(scanner.name());
            break;
        case XmlScanner::Token::Characters:
            // Characters tokens may come in several pieces; appendText adds each one to the
            // pending text, which is flushed at the next tag or at the end.
            scanner.appendText(text);
            break;
        case XmlScanner::Token::EndDocument:
            flush();
            return out;
        // A single Unsure stops the scan and stands for the whole document, whatever came before
        // it.
        case XmlScanner::Token::Unsure:
            return {QStringLiteral("?")};
        }
    }
}

// Each seam between two reads, at every byte for the small chunks.
constexpr std::size_t kChunks[] = {1, 2, 7, 256 * 1024};

// Prepended to several documents so that the scanner also goes through a declaration it must
// accept.
const QByteArray kDeclaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

} // namespace

// The scanner gives what QXmlStreamReader gives, or says it is unsure; never
// another reading, and never a reading of what that parser refuses.
class TestXmlScanner : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Rows marked false cover both well-formed documents the scanner declines and malformed ones
    // the parser refuses; in both cases only "?" is accepted.
    void sameAsTheParserOrUnsure_data() {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<bool>("understood"); // false: the scanner must be unsure

        // Read by the scanner, as the parser reads them.
        QTest::newRow("worksheet")
            << kDeclaration +
                   R"(<worksheet xmlns="http://x/main" xmlns:r="http://x/r"><sheetData>)"
                   R"(<row r="1" spans="1:2"><c r="A1" t="s"><v>0</v></c><c r="B1"><v>1.5</v></c></row>)"
                   R"(<row r="2"/></sheetData></worksheet>)"
            << true;
        QTest::newRow("entity references")
            << QByteArray("<si><t>a &amp; b &lt;c&gt; &quot;d&quot; &apos;e&apos;</t></si>") << true;
        QTest::newRow("character references")
            << QByteArray("<t>&#233;&#xE9;&#xe9;&#x1F600;&#10;&#0065;|&#9;&#13;</t>") << true;
        QTest::newRow("UTF-8") << QByteArray("<t>Dessin Animé € 😀 ünï</t>") << true;
        QTest::newRow("line ends") << QByteArray("<t>a\r\nb\rc\n\rd\r</t>") << true;
        QTest::newRow("markup characters in texts")
            << QByteArray(R"(<t a="x > y">1 > 0 ]] ] >]</t>)") << true;
        QTest::newRow("self-closing and spacing")
            << QByteArray("<row\n r = 'A1'\tt=\"s\" ><c r=\"B1\"/><c/><v></v><v />\n</row >") << true;
        QTest::newRow("references and line breaks in other attributes")
            << QByteArray("<c r=\"A1\" x=\"&lt;&#10;&amp;\" y=\"a\nb\">1</c>") << true;
        QTest::newRow("prefixes")
            << QByteArray(
                   R"(<x:worksheet xmlns:x="http://x/main"><x:sheetData><x:row r="1">)"
                   R"(<x:c r="A1" t="inlineStr"><x:is><x:t xml:space="preserve"> a </x:t></x:is></x:c>)"
                   R"(</x:row></x:sheetData></x:worksheet>)")
            << true;
        QTest::newRow("declarations on the way")
            << QByteArray(
                   R"(<w xmlns="m" xmlns:mc="c" mc:Ignorable="x14ac"><row xmlns:x14ac="a" x14ac:dy="1"/>)"
                   R"(<ext xmlns:x14="u"><x14:id>1</x14:id></ext></w>)")
            << true;
        QTest::newRow("byte order mark and white space around the root")
            << QByteArray("\xEF\xBB\xBF") + kDeclaration + "\n  <a> <b/> </a>\n\t\r\n"
            << true;
        QTest::newRow("no declaration") << QByteArray("<a>x</a>") << true;
        QTest::newRow("encoding named in lower case")
            << QByteArray(R"(<?xml version="1.0" encoding="utf-8" standalone="no"?><a/>)") << true;

        // Well formed, but left to the parser.
        QTest::newRow("comment") << QByteArray("<a><!-- note --><b>x</b></a>") << false;
        QTest::newRow("CDATA") << QByteArray("<a><t><![CDATA[<b>]]></t></a>") << false;
        QTest::newRow("processing instruction") << QByteArray("<a><?mso x?><b/></a>") << false;
        QTest::newRow("other encoding")
            << QByteArray(R"(<?xml version="1.0" encoding="ISO-8859-1"?><a/>)") << false;
        QTest::newRow("non-ASCII name") << QByteArray("<a><é>x</é></a>") << false;
        // Three hundred nested elements, opened and then all closed.
        QTest::newRow("deep nesting")
            << QByteArray("<a>").repeated(300) + QByteArray("</a>").repeated(300) << false;
        QTest::newRow("many attributes") << [] {
            QByteArray tag = "<a";
            for (int i = 0; i < 100; ++i)
                tag += " b" + QByteArray::number(i) + "='1'";
            return tag + "/>";
        }() << false;
        QTest::newRow("two prefixes for one attribute")
            << QByteArray(R"(<a xmlns:p="u" xmlns:q="v" p:x="1" q:x="2"/>)") << false;

        // Malformed: the parser refuses them, the scanner must not read them.
        QTest::newRow("mismatched end") << QByteArray("<row><c/></rov>") << false;
        QTest::newRow("undeclared prefix") << QByteArray("<a><x:b/></a>") << false;
        QTest::newRow("prefix out of scope") << QByteArray(R"(<a><b xmlns:x="u"/><x:c/></a>)") << false;
        QTest::newRow("unknown entity") << QByteArray("<a>&nbsp;</a>") << false;
        QTest::newRow("reference without end") << QByteArray("<a>&amp</a>") << false;
        QTest::newRow("null character reference") << QByteArray("<a>&#0;</a>") << false;
        QTest::newRow("surrogate reference") << QByteArray("<a>&#xD800;</a>") << false;
        QTest::newRow("upper-case X reference") << QByteArray("<a>&#X41;</a>") << false;
        QTest::newRow("duplicate attribute") << QByteArray(R"(<a b="1" b="2"/>)") << false;
        QTest::newRow("less-than in attribute") << QByteArray(R"(<a b="<"/>)") << false;
        QTest::newRow("unquoted attribute") << QByteArray("<a b=1/>") << false;
        QTest::newRow("attributes run together") << QByteArray(R"(<a b="1"c="2"/>)") << false;
        QTest::newRow("CDATA end in text") << QByteArray("<a>x]]>y</a>") << false;
        QTest::newRow("control character") << QByteArray("<a>x\x01y</a>") << false;
        QTest::newRow("invalid UTF-8") << QByteArray("<a>\xC3\x28</a>") << false;
        QTest::newRow("overlong UTF-8") << QByteArray("<a>\xC0\xAF</a>") << false;
        QTest::newRow("unclosed root") << QByteArray("<a><b>x</b>") << false;
        QTest::newRow("two roots") << QByteArray("<a/><b/>") << false;
        QTest::newRow("text outside the root") << QByteArray("<a/>x") << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("standalone in capitals")
            << QByteArray(R"(<?xml version="1.0" standalone="YES"?><a/>)") << false;
        QTest::newRow("version in another spelling") << QByteArray(R"(<?xml version="1.00"?><a/>)") << false;
        QTest::newRow("declaration not first") << QByteArray(" <?xml version=\"1.0\"?><a/>") << false;
        QTest::newRow("document type") << QByteArray(R"(<!DOCTYPE a [<!ENTITY e "x">]><a>&e;</a>)") << false;
        QTest::newRow("tag cut short") << QByteArray(R"(<a><b c="1")") << false;
    }
    // The parser's reading is taken as the expected result for every chunk size in turn.
    void sameAsTheParserOrUnsure() {
        QFETCH(QByteArray, xml);
        QFETCH(bool, understood);
        const QStringList expected = parsed(xml);
        // Stops a row meant to be read from passing just because both sides agree on an error.
        if (understood)
            QVERIFY2(expected.value(0) != "!error", "the parser refuses a case meant to be read");
        // The same document is scanned afresh for each chunk size; a row passes only if it passes
        // at all of them.
        for (const std::size_t chunk : kChunks) {
            const QStringList got = scanned(xml, chunk);
            if (understood)
                QCOMPARE(got, expected);
            else
                QCOMPARE(got, QStringList{"?"});
        }
    }

    // Checks found and plain one attribute at a time on a single start tag, outside the list
    // comparison.
    void attributesToResolve() {
        // The reader leaves a cell whose reference or type needs resolving to the parser.
        QBuffer buffer;
        // r holds an entity reference and t holds a tab; s is plain and x is not present.
        buffer.setData(QByteArray("<c r='A&amp;1' t='s\tx' s='1'/>"));
        buffer.open(QIODevice::ReadOnly);
        // The second argument is the token limit of 1024; the chunk size is left at the scanner's
        // default.
        XmlScanner scanner(buffer, 1024);
        QCOMPARE(scanner.next(), XmlScanner::Token::StartElement);
        QVERIFY(scanner.attribute("r").found && !scanner.attribute("r").plain);
        QVERIFY(scanner.attribute("t").found && !scanner.attribute("t").plain);
        QVERIFY(scanner.attribute("s").plain && scanner.attribute("s").value == "1");
        QVERIFY(!scanner.attribute("x").found);
    }

    // Builds a shared-string table whose entries grow and shrink in length, so tags and texts of
    // many lengths fall across a read boundary.
    void longDocumentAcrossReads() {
        // Texts and tags of all lengths, so that every kind of token meets the end of a read.
        QByteArray xml = kDeclaration + R"(<sst xmlns="http://x/main">)";
        // The i % 37 letters and the i % 11 digits change each entry's length, shifting where the
        // next boundary falls.
        for (int i = 0; i < 20000; ++i) {
            xml += "<si><t>" + QByteArray(i % 37, 'a') + "&amp;é" + QByteArray::number(i) + "</t>";
            xml += "<rPh sb='0' eb='" + QByteArray(i % 11, '1') + "'><t>r</t></rPh></si>";
        }
        xml += "</sst>";
        // More than three reads of 2^18 bytes are needed, so the scanner must refill its buffer
        // several times.
        QVERIFY(xml.size() > 3 * (1 << 18));
        const QStringList expected = parsed(xml);
        // Each entry gives ten lines, about 200000 in all; the bound catches an "!error" list of
        // one line.
        QVERIFY(expected.size() > 100000);
        // Scanned with the large chunk and again with a chunk of 1000 bytes, which puts many more
        // boundaries inside tokens.
        QCOMPARE(scanned(xml, 1 << 18), expected);
        QCOMPARE(scanned(xml, 1000), expected);
    }

    void tokenLimit() {
        // A token longer than the limit is left to the parser and its own watch.
        const QByteArray text = "<a><t>" + QByteArray(100, 'x') + "</t></a>";
        // A 100-byte text passes at a limit of 100 and gives five lines: <a, <t, the text, >t and
        // >a.
        QCOMPARE(scanned(text, 16, 100).size(), 5);
        // The same text with a limit one lower makes the scanner unsure instead of reading it.
        QCOMPARE(scanned(text, 16, 99), QStringList{"?"});
        const QByteArray tag = "<a><t b=\"" + QByteArray(100, 'x') + "\"/></a>";
        // A tag whose attribute value alone is 100 bytes is also over the limit, so the limit
        // applies to tags as well as to texts.
        QCOMPARE(scanned(tag, 16, 99), QStringList{"?"});
    }
};

QTEST_GUILESS_MAIN(TestXmlScanner)
#include "tst_XmlScanner.moc"
