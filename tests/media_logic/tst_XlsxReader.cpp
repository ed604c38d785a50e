/*
 * Exercises readXlsxFirstSheet on workbooks made three ways: written by writeXlsx, copied entry by
 * entry through rewriteZip with one XML part edited, or assembled from hand-written XML by
 * writeZip through the package helpers below. Each check turns the read rows into text with
 * describe and compares them with an expected list, or checks that a refusal leaves no rows and an
 * error naming its own cause. All files live in the test object's temporary directory, and
 * refusals_data builds its workbooks up front so each data row carries ready bytes. Limits come
 * from the reader's defaults unless an XlsxLimits is passed, as expansionLimit does.
 */
#include "media/XlsxFiles.h"
#include "modules/media/logic/XlsxReader.h"

#include <QHash>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace korivano;
using namespace korivano::test;

namespace {

// A grid as text: cells joined by "|", "~" for an absent cell, "#" before a number.
QStringList describe(const std::vector<SheetRow>& rows) {
    // An empty row gives an empty string, as joining no cells yields "".
    QStringList out;
    for (const SheetRow& row : rows) {
        QStringList cells;
        for (const SheetCell& c : row) {
            // Example: the row {"Titre", gap, 1500.0} reads back as "Titre|~|#1500", since
            // QString::number prints 1500.0 without a fraction.
            if (const QString* t = std::get_if<QString>(&c))
                cells << *t;
            else if (const double* n = std::get_if<double>(&c))
                cells << QStringLiteral("#") + QString::number(*n);
            else
                cells << QStringLiteral("~");
        }
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// A null QVariant, given to writeXlsx as a cell to leave empty; describe shows it as "~" when read
// back.
const QVariant gap;

const char* kRootRels =
    R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";
const char* kWorkbook =
    R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>)";
const char* kWorkbookRels =
    R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/worksheets/sheet1.xml"/></Relationships>)";

// The lambda keeps only the pointer, so text must outlive it; every caller passes one of the
// string literals defined in this file.
std::function<void(QIODevice&)> fixed(const char* text) {
    return [text](QIODevice& d) { d.write(text); };
}

// A hand-made package whose one sheet is written by sheet.
bool writeOneSheetPackage(const QString& path, const std::function<void(QIODevice&)>& sheet, int level = 6) {
    // Gives the sheet as an absolute target (/xl/worksheets/sheet1.xml) and no shared strings, so
    // these packages only carry inline, numeric or formula texts; level is the zip compression
    // level passed through.
    return writeZip(path,
                    {{"_rels/.rels", fixed(kRootRels)},
                     {"xl/workbook.xml", fixed(kWorkbook)},
                     {"xl/_rels/workbook.xml.rels", fixed(kWorkbookRels)},
                     {"xl/worksheets/sheet1.xml", sheet}},
                    level);
}

// Like kWorkbookRels, plus a second relation whose target sharedStrings.xml is relative, so the
// reader must resolve it against the xl folder.
const char* kWorkbookRelsWithStrings =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
    "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"/xl/worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
    "Target=\"sharedStrings.xml\"/></Relationships>";

// A hand-made package with a sheet and its shared strings.
bool writeSheetAndStrings(const QString& path, const QByteArray& sheet, const QByteArray& strings) {
    // The lambdas hold sheet and strings by reference, which holds only while writeZip runs them
    // during this call.
    return writeZip(path, {{"_rels/.rels", fixed(kRootRels)},
                           {"xl/workbook.xml", fixed(kWorkbook)},
                           {"xl/_rels/workbook.xml.rels", fixed(kWorkbookRelsWithStrings)},
                           {"xl/worksheets/sheet1.xml", [&](QIODevice& d) { d.write(sheet); }},
                           {"xl/sharedStrings.xml", [&](QIODevice& d) { d.write(strings); }}});
}

// Opens a worksheet down to sheetData; tests put their rows between this and kSheetTail.
const QByteArray kSheetHead =
    R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
const QByteArray kSheetTail = "</sheetData></worksheet>";

} // namespace

// The XLSX reader on workbooks written by libxlsxwriter, edited ones and broken ones.
class TestXlsxReader : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }

    // One sheet of five rows: a gap between two texts, a gap before a number, an empty row, a
    // leading gap before a text and a trailing number, and a text repeating the first cell.
    const QList<XlsxSheetRows> m_gridSheet{
        XlsxSheetRows{{QStringLiteral("Titre"), gap, QStringLiteral("Prix")},
                      {QStringLiteral("Dessin Animé"), gap, 1500.0},
                      {},
                      {gap, QStringLiteral("x"), gap, 12.5},
                      {QStringLiteral("Titre")}}};
    // The describe form of m_gridSheet; both the shared-string and inline-string tests compare
    // with it, so the two storage modes must read alike.
    const QStringList m_grid{"Titre|~|Prix", QString::fromUtf8("Dessin Animé|~|#1500"), "", "~|x|~|#12.5",
                             "Titre"};

private Q_SLOTS:
    void sharedStringsGapsAndNumbers() {
        QVERIFY(writeXlsx(path("grid.xlsx"), m_gridSheet));
        const XlsxSheet sheet = readXlsxFirstSheet(readBytes(path("grid.xlsx")));
        QVERIFY2(sheet.ok(), qPrintable(sheet.error.value_or(QString())));
        QCOMPARE(describe(sheet.rows), m_grid);
    }

    void inlineStrings() {
        // The third argument asks for inline strings, the mode this test is named for.
        QVERIFY(writeXlsx(path("inline.xlsx"), m_gridSheet, true));
        QVERIFY(readBytes(path("inline.xlsx")).size() > 0);
        const XlsxSheet sheet = readXlsxFirstSheet(readBytes(path("inline.xlsx")));
        QVERIFY(sheet.ok());
        QCOMPARE(describe(sheet.rows), m_grid);
    }

    // "Le Roi " and "Lion" are two runs of one shared string, with formatting on the first; the
    // reader must join them into "Le Roi Lion" and drop the formatting.
    void richTextRunsWithoutPhoneticHints() {
        using nlohmann::json;
        const json runs = json::array(
            {json::object({{"text", "Le Roi "}, {"bold", true}}), json::object({{"text", "Lion"}})});
        const json rich = json::array({json::object({{"sheet", 0}, {"row", 0}, {"col", 0}, {"runs", runs}})});
        QVERIFY(writeXlsx(path("rich.xlsx"), {XlsxSheetRows{{gap, QStringLiteral("Film")}}}, false, rich));
        // A phonetic hint, as Japanese Excel writes them, is not part of the text.
        QVERIFY(rewriteZip(path("rich.xlsx"), path("rich-ph.xlsx"), [](const QString& name, QByteArray& xml) {
            // QByteArray::replace changes every match, so each shared string item, "Film"
            // included, ends with a hint that must not show up in its text.
            if (name == "xl/sharedStrings.xml")
                xml.replace("</si>", R"(<rPh sb="0" eb="1"><t>ruby</t></rPh></si>)");
        }));
        const XlsxSheet sheet = readXlsxFirstSheet(readBytes(path("rich-ph.xlsx")));
        QVERIFY2(sheet.ok(), qPrintable(sheet.error.value_or(QString())));
        QCOMPARE(describe(sheet.rows), QStringList{"Le Roi Lion|Film"});
    }

    void firstSheetThroughTheWorkbook() {
        QVERIFY(writeXlsx(path("two.xlsx"),
                          {XlsxSheetRows{{QStringLiteral("un")}}, XlsxSheetRows{{QStringLiteral("deux")}}}));
        QCOMPARE(describe(readXlsxFirstSheet(readBytes(path("two.xlsx"))).rows), QStringList{"un"});
        // The workbook's first sheet now points at the second relation (sheet2.xml).
        QVERIFY(rewriteZip(path("two.xlsx"), path("swapped.xlsx"), [](const QString& name, QByteArray& xml) {
            if (name == "xl/workbook.xml")
                xml.replace(R"(r:id="rId1")", R"(r:id="X")")
                    .replace(R"(r:id="rId2")", R"(r:id="rId1")")
                    .replace(R"(r:id="X")", R"(r:id="rId2")");
        }));
        const XlsxSheet sheet = readXlsxFirstSheet(readBytes(path("swapped.xlsx")));
        QVERIFY2(sheet.ok(), qPrintable(sheet.error.value_or(QString())));
        QCOMPARE(describe(sheet.rows), QStringList{"deux"});
    }

    // The empty leading row must keep its place as "" so later rows keep their index.
    void firstRowLeftEmpty() {
        QVERIFY(writeXlsx(path("empty-first.xlsx"), {XlsxSheetRows{{}, {QStringLiteral("Titre"), 3.0}}}));
        QCOMPARE(describe(readXlsxFirstSheet(readBytes(path("empty-first.xlsx"))).rows),
                 (QStringList{"", "Titre|#3"}));
    }

    void handWrittenCells() {
        // No references: cells follow one another; booleans, formula texts, errors and
        // styled empty cells; a row given out of order lands at its own place.
        const QByteArray xml =
            kSheetHead +
            R"(<row><c t="b"><v>1</v></c><c t="str"><f>A1</f><v>calc</v></c><c t="e"><v>#N/A</v></c><c s="3"/></row>)"
            R"(<row r="4"><c r="B4" t="inlineStr"><is><r><t>a</t></r><r><t xml:space="preserve"> b</t></r></is></c></row>)"
            R"(<row r="3"><c r="C3"><v>1.5E3</v></c><c r="D3" s="1"/></row>)" +
            kSheetTail;
        QVERIFY(writeOneSheetPackage(path("hand.xlsx"), [&](QIODevice& d) { d.write(xml); }));
        const XlsxSheet sheet = readXlsxFirstSheet(readBytes(path("hand.xlsx")));
        QVERIFY2(sheet.ok(), qPrintable(sheet.error.value_or(QString())));
        // Row 1 reads the boolean as TRUE, the formula's cached value and the error as texts, and
        // drops the trailing styled empty cell. Rows 3 and 4 land by their r numbers though
        // written in reverse, row 2 stays empty, and the inline runs join into "a b".
        QCOMPARE(describe(sheet.rows), (QStringList{"TRUE|calc|#N/A", "", "~|~|#1500", "~|a b"}));
    }

    void numericCellTexts() {
        // A numeric cell reads as toDouble reads its text; what it cannot read stays a text.
        const QStringList texts{"1500",
                                "-0.25",
                                "1.5E3",
                                ".5",
                                "5.",
                                "-0",
                                " 7 ",
                                "+2",
                                "1e400",
                                "1-2",
                                "0x10",
                                "-",
                                "12345678901234567890123456789012345"};
        QByteArray xml = kSheetHead + "<row>";
        for (const QString& t : texts)
            xml += "<c><v>" + t.toUtf8() + "</v></c>";
        xml += "</row>" + kSheetTail;
        QVERIFY(writeOneSheetPackage(path("numbers.xlsx"), [&](QIODevice& d) { d.write(xml); }));
        const XlsxSheet sheet = readXlsxFirstSheet(readBytes(path("numbers.xlsx")));
        QVERIFY2(sheet.ok(), qPrintable(sheet.error.value_or(QString())));
        QCOMPARE(sheet.rows.size(), size_t(1));
        QCOMPARE(sheet.rows[0].size(), size_t(texts.size()));
        for (qsizetype i = 0; i < texts.size(); ++i) {
            bool ok = false;
            const double expected = QStringView(texts[i]).trimmed().toDouble(&ok);
            const SheetCell& cell = sheet.rows[0][static_cast<size_t>(i)];
            if (ok) {
                QVERIFY2(std::holds_alternative<double>(cell), qPrintable(texts[i]));
                QCOMPARE(std::get<double>(cell), expected);
                // QCOMPARE on doubles does not tell -0 from 0, so the sign bit is compared on its
                // own to keep "-0" a negative zero.
                QCOMPARE(std::signbit(std::get<double>(cell)), std::signbit(expected));
            } else {
                QCOMPARE(std::get<QString>(cell), texts[i]);
            }
        }
    }

    void farCorner() {
        // One cell at the format's last row and column reads as a sheet that big, without fuss.
        const QByteArray xml =
            kSheetHead + R"(<row r="1048576"><c r="XFD1048576"><v>7</v></c></row>)" + kSheetTail;
        QVERIFY(writeOneSheetPackage(path("corner.xlsx"), [&](QIODevice& d) { d.write(xml); }));
        const XlsxSheet sheet = readXlsxFirstSheet(readBytes(path("corner.xlsx")));
        QVERIFY(sheet.ok());
        // Every row up to the cell's row is present, 1048576 in all, and the last holds 16384
        // cells, the last being the 7; earlier rows stay empty.
        QCOMPARE(sheet.rows.size(), size_t(1048576));
        QCOMPARE(sheet.rows.back().size(), size_t(16384));
        QVERIFY(sheet.rows.front().empty());
    }

    void refusals_data() {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray valid;
        {
            QVERIFY(writeXlsx(path("valid.xlsx"), m_gridSheet));
            valid = readBytes(path("valid.xlsx"));
        }
        // Only the worksheet part changes, so the rest of the package stays valid and the refusal
        // must come from the edit.
        const auto edited = [&](const char* out, const std::function<void(QByteArray&)>& edit) {
            rewriteZip(path("valid.xlsx"), path(out), [&](const QString& name, QByteArray& xml) {
                if (name == "xl/worksheets/sheet1.xml")
                    edit(xml);
            });
            return readBytes(path(out));
        };
        const auto handMade = [&](const char* out, const QByteArray& cells) {
            writeOneSheetPackage(path(out), [&](QIODevice& d) { d.write(kSheetHead + cells + kSheetTail); });
            return readBytes(path(out));
        };
        // 600 rows that each reach the last column would need 600 × 16384 = 9,830,400 cells, which
        // the reader must refuse, though a single such row is accepted in farCorner.
        QByteArray farCells;
        for (int r = 1; r <= 600; ++r)
            farCells += QStringLiteral(R"(<row r="%1"><c r="XFD%1"><v>1</v></c></row>)").arg(r).toUtf8();

        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not a workbook") << QByteArray("Titre;Prix\nA;1\n");
        // Half of a valid package, so its end, where a zip keeps its central directory, is gone.
        QTest::newRow("truncated zip") << valid.left(valid.size() / 2);
        QTest::newRow("binary noise") << QByteArray(4096, '\x9c');
        QTest::newRow("malformed XML")
            << edited("bad-xml.xlsx", [](QByteArray& x) { x.replace("</row>", "</rov>"); });
        QTest::newRow("shared string out of range")
            << edited("bad-sst.xlsx", [](QByteArray& x) { x.replace("<v>0</v>", "<v>99</v>"); });
        QTest::newRow("negative shared string")
            << edited("neg-sst.xlsx", [](QByteArray& x) { x.replace("<v>0</v>", "<v>-1</v>"); });
        QTest::newRow("cell beyond the last column")
            << handMade("xfe.xlsx", R"(<row><c r="XFE1"><v>1</v></c></row>)");
        QTest::newRow("row beyond the last row")
            << handMade("row.xlsx", R"(<row r="1048577"><c><v>1</v></c></row>)");
        QTest::newRow("garbled reference") << handMade("ref.xlsx", R"(<row><c r="1A"><v>1</v></c></row>)");
        QTest::newRow("cells spread over the far corner") << handMade("far.xlsx", farCells);
        QTest::newRow("no worksheet") << [&] {
            writeZip(path("nosheet.xlsx"),
                     {{"_rels/.rels", fixed(kRootRels)}, {"xl/workbook.xml", fixed(kWorkbook)}});
            return readBytes(path("nosheet.xlsx"));
        }();
        QTest::newRow("document type declaration") << [&] {
            writeOneSheetPackage(path("dtd.xlsx"), [](QIODevice& d) {
                d.write(
                    R"(<?xml version="1.0"?><!DOCTYPE worksheet [<!ENTITY a "b">]>)"
                    R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
                    R"(<sheetData><row><c t="inlineStr"><is><t>&a;</t></is></c></row></sheetData></worksheet>)");
            });
            return readBytes(path("dtd.xlsx"));
        }();
        // Zip bombs: a few kilobytes that inflate to one endless text or comment.
        const auto bomb = [&](const char* out, const QByteArray& open, char fill, const QByteArray& close) {
            writeOneSheetPackage(
                path(out),
                [&](QIODevice& d) {
                    d.write(kSheetHead + open);
                    const QByteArray piece(1 << 20, fill);
                    for (int i = 0; i < 64; ++i)
                        d.write(piece);
                    d.write(close + kSheetTail);
                },
                9);
            return readBytes(path(out));
        };
        QTest::newRow("endless text")
            << bomb("bomb-text.xlsx", R"(<row><c t="inlineStr"><is><t>)", 'a', "</t></is></c></row>");
        QTest::newRow("endless comment") << bomb("bomb-comment.xlsx", "<!--", '<', "-->");
        QTest::newRow("endless attribute") << bomb("bomb-attr.xlsx", R"(<row x=")", '>', R"("></row>)");
    }
    // Every row must fail, leave no rows and carry an error naming the expected cause.
    void refusals() {
        QFETCH(QByteArray, bytes);
        // Each is refused for its own fault, not by chance on the way.
        static const QHash<QString, QString> reasons{
            {"empty", "not a zip"},
            {"not a workbook", "not a zip"},
            {"truncated zip", "not a zip"},
            {"binary noise", "not a zip"},
            {"malformed XML", "malformed XML"},
            {"shared string out of range", "shared string 99 out of range"},
            {"negative shared string", "shared string -1 out of range"},
            {"cell beyond the last column", "invalid cell reference XFE1"},
            {"row beyond the last row", "invalid row number"},
            {"garbled reference", "invalid cell reference 1A"},
            {"cells spread over the far corner", "spreads over more than"},
            {"no worksheet", "no worksheet"},
            {"document type declaration", "document type"},
            {"endless text", "endless XML token"},
            {"endless comment", "endless XML token"},
            {"endless attribute", "endless XML token"}};
        const XlsxSheet sheet = readXlsxFirstSheet(bytes);
        QVERIFY(!sheet.ok());
        // Tags missing from reasons look up "?" rather than an empty string, which any error would
        // contain and so would pass silently.
        QVERIFY2(sheet.error->contains(reasons.value(QTest::currentDataTag(), "?")),
                 qPrintable(*sheet.error));
        QVERIFY(sheet.rows.empty());
    }

    // Constructs the fast scanner reads itself, and those it leaves to the XML
    // parser (a comment, CDATA, a reference to resolve in an attribute, malformed
    // markup): the grid, or the refusal, is the same either way.
    void constructs_data() {
        // An empty error column means the read must succeed with grid; otherwise the read must
        // fail with that text in its error.
        QTest::addColumn<QByteArray>("sheet");
        QTest::addColumn<QByteArray>("strings");
        QTest::addColumn<QStringList>("grid");
        QTest::addColumn<QString>("error");
        // Only the opening of a shared strings part; each row appends its own items and the
        // closing tag.
        const QByteArray sst = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst "
                               "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
        // Two shared string cells; the second index is written " 1 " with spaces, so the reader
        // must trim an index before using it.
        const QByteArray sharedPair =
            kSheetHead + "<row><c t=\"s\"><v>0</v></c><c t=\"s\"><v> 1 </v></c></row>" + kSheetTail;
        const auto row = [](const QByteArray& cells) {
            return kSheetHead + "<row>" + cells + "</row>" + kSheetTail;
        };

        QTest::newRow("references in an inline string")
            << row("<c t=\"inlineStr\"><is><t>Tom &amp; Jerry &#233;&#xE9; &lt;3&gt; "
                   "&quot;&apos;</t></is></c>")
            << QByteArray() << QStringList{QString::fromUtf8("Tom & Jerry éé <3> \"'")} << QString();
        QTest::newRow("rich runs with phonetic hints")
            << sharedPair
            << sst + "<si><r><rPr><b/><sz val=\"11\"/></rPr><t>Le Roi </t></r><r><t>Lion</t></r>"
                     "<rPh sb=\"0\" eb=\"1\"><t>ruby</t></rPh><phoneticPr fontId=\"1\"/></si>"
                     "<si><t xml:space=\"preserve\"> x &amp; y </t></si></sst>"
            << QStringList{"Le Roi Lion| x & y "} << QString();
        // Literal CR LF and lone CR become LF as XML requires, while the character reference &#13;
        // keeps its carriage return.
        QTest::newRow("line breaks in a text")
            << row("<c t=\"inlineStr\"><is><t>a\r\nb\rc</t></is></c><c t=\"str\"><v>&#13;</v></c>")
            << QByteArray() << QStringList{"a\nb\nc|\r"} << QString();
        // Row 1 closes itself and stays empty; in row 2 the styled A2 and absent B2 read as gaps,
        // and D2, shared but without a value, adds no trailing cell.
        QTest::newRow("self-closing rows and cells")
            << kSheetHead +
                   "<row r=\"1\"/><row r=\"2\" spans=\"1:4\"><c r=\"A2\" s=\"1\"/><c r=\"C2\"><v>3</v></c><c "
                   "r=\"D2\" t=\"s\"/></row>" +
                   kSheetTail
            << QByteArray() << QStringList{"", "~|~|#3"} << QString();
        QTest::newRow("prefixed elements")
            << QByteArray(
                   "<?xml version=\"1.0\"?><x:worksheet "
                   "xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                   "<x:sheetData><x:row r=\"1\"><x:c r=\"B1\" "
                   "t=\"inlineStr\"><x:is><x:t>a</x:t></x:is></x:c></x:row></x:sheetData></x:worksheet>")
            << QByteArray() << QStringList{"~|a"} << QString();
        // The parts this reader skips: the CR LF before the root, the ignorable x14ac attribute
        // and the extLst block after sheetData; only the 42 remains.
        QTest::newRow("Excel's markup compatibility")
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                          "\r\n"
                          "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                          "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
                          "mc:Ignorable=\"x14ac\" "
                          "xmlns:x14ac=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac\">"
                          "<sheetData><row r=\"1\" spans=\"1:1\" x14ac:dyDescent=\"0.25\"><c "
                          "r=\"A1\"><v>42</v></c></row></sheetData>"
                          "<extLst><ext uri=\"{1}\" "
                          "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/"
                          "main\"><x14:id>1</x14:id></ext></extLst></worksheet>")
            << QByteArray() << QStringList{"#42"} << QString();
        QTest::newRow("comment in the sheet data")
            << row("<!-- total --><c><v>1</v></c>") << QByteArray() << QStringList{"#1"} << QString();
        QTest::newRow("CDATA in an inline string")
            << row("<c t=\"inlineStr\"><is><t><![CDATA[<b>&]]></t></is></c>") << QByteArray()
            << QStringList{"<b>&"} << QString();
        // The attribute's reference resolves to B1, so the value goes to the second column.
        QTest::newRow("reference to resolve in a cell reference")
            << row("<c r=\"B&#x31;\"><v>2</v></c>") << QByteArray() << QStringList{"~|#2"} << QString();
        QTest::newRow("comment in the shared strings")
            << sharedPair << sst + "<si><t>a</t></si><!-- x --><si><t>b</t></si></sst>" << QStringList{"a|b"}
            << QString();
        // The prefix x is declared nowhere in this sheet, unlike the row above that declares it.
        QTest::newRow("undeclared prefix")
            << row("<x:c><v>1</v></x:c>") << QByteArray() << QStringList{} << "malformed XML";
        // &nbsp; is not one of XML's predefined entities and the sheet declares none.
        QTest::newRow("unknown entity") << row("<c t=\"inlineStr\"><is><t>&nbsp;</t></is></c>")
                                        << QByteArray() << QStringList{} << "malformed XML";
        QTest::newRow("malformed shared strings")
            << sharedPair << sst + "<si><t>a</t></si><si><t>b</x></si></sst>" << QStringList{}
            << "malformed XML";
        // sheetData and worksheet are never closed, so the document ends inside open elements.
        QTest::newRow("cut short") << kSheetHead + "<row><c><v>1</v></c></row>" << QByteArray()
                                   << QStringList{} << "malformed XML";
    }
    void constructs() {
        QFETCH(QByteArray, sheet);
        QFETCH(QByteArray, strings);
        QFETCH(QStringList, grid);
        QFETCH(QString, error);
        const QString file = path("construct.xlsx");
        // Every row writes to the same file name, so the previous row's file is removed before
        // writing.
        QFile::remove(file);
        // Rows with shared strings need the package whose workbook relations name a sharedStrings
        // part.
        QVERIFY(strings.isEmpty() ? writeOneSheetPackage(file, [&](QIODevice& d) { d.write(sheet); })
                                  : writeSheetAndStrings(file, sheet, strings));
        const XlsxSheet read = readXlsxFirstSheet(readBytes(file));
        if (error.isEmpty()) {
            QVERIFY2(read.ok(), qPrintable(read.error.value_or(QString())));
            QCOMPARE(describe(read.rows), grid);
        } else {
            QVERIFY(!read.ok() && read.rows.empty());
            QVERIFY2(read.error->contains(error), qPrintable(*read.error));
        }
    }

    void markupBeyondBounds_data() {
        QTest::addColumn<QByteArray>("cells");
        QTest::addColumn<bool>("refused");
        // Nesting: each open element costs the parser a few hundred bytes, so a few
        // kilobytes inflating to millions of them would take gigabytes.
        const auto nested = [](int depth) {
            // Wraps the text in depth <x> elements inside the inline string; 4000 must pass and
            // 100000 must fail.
            return "<row><c t=\"inlineStr\"><is>" + QByteArray("<x>").repeated(depth) + "<t>a</t>" +
                   QByteArray("</x>").repeated(depth) + "</is></c></row>";
        };
        // Attributes: the parser compares each with all the others of its tag.
        const auto attributes = [](int count) {
            // Puts count attributes a0, a1, … on one row element, each with an empty value.
            QByteArray row = "<row";
            for (int i = 0; i < count; ++i)
                row += " a" + QByteArray::number(i) + "=\"\"";
            return row + "><c><v>1</v></c></row>";
        };
        QTest::newRow("nested deep, as far as allowed") << nested(4000) << false;
        QTest::newRow("nested beyond bounds") << nested(100000) << true;
        QTest::newRow("many attributes, as many as allowed") << attributes(4000) << false;
        QTest::newRow("attributes beyond bounds") << attributes(100000) << true;
    }
    void markupBeyondBounds() {
        QFETCH(QByteArray, cells);
        QFETCH(bool, refused);
        const QString file = path("bounds.xlsx");
        QFile::remove(file);
        // The same file name serves every row, so it is removed first.
        QVERIFY(writeOneSheetPackage(file, [&](QIODevice& d) { d.write(kSheetHead + cells + kSheetTail); }));
        const XlsxSheet sheet = readXlsxFirstSheet(readBytes(file));
        if (refused) {
            QVERIFY(!sheet.ok() && sheet.rows.empty());
            QVERIFY2(sheet.error->contains("beyond bounds"), qPrintable(*sheet.error));
        } else {
            QVERIFY2(sheet.ok(), qPrintable(sheet.error.value_or(QString())));
            // Allowed markup still yields its single row.
            QCOMPARE(sheet.rows.size(), size_t(1));
        }
    }

    void expansionLimit() {
        // Many small rows: nothing endless, but more bytes than the workbook may expand to.
        QVERIFY(writeOneSheetPackage(path("rows.xlsx"), [](QIODevice& d) {
            d.write(kSheetHead);
            QByteArray rows;
            for (int i = 0; i < 1000; ++i)
                rows += R"(<row><c t="inlineStr"><is><t>x</t></is></c></row>)";
            // Each row is 49 bytes, so 1000 rows × 160 writes give 160000 rows of 7,840,000 bytes,
            // between the 4 MiB and 16 MiB limits set below.
            for (int i = 0; i < 160; ++i) // about 8 MB
                d.write(rows);
            d.write(kSheetTail);
        }));
        const QByteArray bytes = readBytes(path("rows.xlsx"));
        // The package stays under 1 MiB, so the refusal can come only from the expanded size and
        // not from the file size.
        QVERIFY(bytes.size() < 1024 * 1024);
        XlsxLimits limits;
        limits.maxExpandedBytes = 4 * 1024 * 1024;
        const XlsxSheet refused = readXlsxFirstSheet(bytes, limits);
        QVERIFY(!refused.ok() && refused.rows.empty());
        QVERIFY(refused.error->contains("limit"));
        // The same bytes pass once the limit is above their 7,840,000 expanded bytes, so the
        // earlier refusal came from the limit alone.
        limits.maxExpandedBytes = 16 * 1024 * 1024;
        const XlsxSheet read = readXlsxFirstSheet(bytes, limits);
        QVERIFY(read.ok());
        QCOMPARE(read.rows.size(), size_t(160000));
    }
};

QTEST_GUILESS_MAIN(TestXlsxReader)
#include "tst_XlsxReader.moc"
