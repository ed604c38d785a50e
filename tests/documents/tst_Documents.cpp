/*
 * Exercises the document module end to end: Windows-1252 encoding, PdfWriter drawing, wrapping and
 * font metrics, TableLayout page breaks, ContentWidths column sharing, invoice building for the
 * A4, A5 and thermal-roll formats, and the save flow through a host and message dialogs. Most
 * tests build PDF bytes, read them back with PdfProbe and compare word boxes in millimetres from
 * the top-left corner against the layout's own formulas, within kTol. Data-driven tests pair each
 * slot with a `_data` slot whose rows QFETCH reads back by column name. initTestCase must run
 * first, because the logo and save tests delete the diagnostic log and then read what one build or
 * save wrote to it.
 */
#include "documents/Invoice.h"
#include "documents/PdfProbe.h"
#include "documents/PdfSave.h"
#include "documents/PdfWriter.h"
#include "documents/TableLayout.h"
#include "documents/Win1252.h"
#include "host/DiagnosticLog.h"
#include "support/FakeHost.h"
#include "support/FixedClock.h"
#include "support/ScriptedDialogs.h"
#include "support/TempStore.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <numeric>

using namespace korivano;
using namespace korivano::test;

namespace {

// Positions are compared within 0.35 mm, just under one point (25.4 / 72 ≈ 0.353 mm). That is
// enough to absorb rounded coordinates and the fixed descents ProbeWord::baseline subtracts, yet
// small enough to catch a one-point shift.
constexpr double kTol = 0.35; // mm
// 40 pt expressed in mm, about 14.11 mm. It serves as the top and bottom margin of the tables laid
// out here, and as the band in which continued invoice pages must start their table head.
constexpr double kMarginMm = 40 * 25.4 / 72;

// One fixed UTC instant feeds every invoice build, so the printed date and the header text stay
// the same from run to run; settingsAreReadForEveryInvoice shifts it by three days to see the date
// follow the clock.
const QDateTime kNow(QDate(2025, 12, 14), QTime(9, 5), Qt::UTC);

// Only the paper format is set. Every other setting keeps its default, which the invoice tests
// rely on: the default company name, and "-" in place of each missing identification number.
Settings settingsFor(const QString& format) {
    // Default-constructed, so the family, font size, rows and logo take the values Settings gives
    // them.
    Settings s;
    s.invoiceFormat = format;
    return s;
}

// Builds a request with a fixed invoice number, a named customer and `lines` articles named
// Article1…ArticleN, each of quantity 1 at unit price 100, so each amount and each row reads
// "ArticleK 1 100 100". With 0, the body is empty and callers push their own lines.
InvoiceRequest requestWith(int lines) {
    InvoiceRequest r;
    r.invoiceNumber = QStringLiteral("MS-20251214-090500");
    Customer c;
    c.name = QStringLiteral("Rabe");
    r.customer = c;
    // Each line is {label, quantity, unit price}, in that order.
    for (int i = 0; i < lines; ++i)
        r.lines.push_back({QStringLiteral("Article%1").arg(i + 1), 1, 100});
    return r;
}

// Gives an empty string when the log file does not exist. After a test removes the file, that is
// how it tells that a run logged nothing.
QString readLog() {
    QFile f(diagnosticLog::path());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Builds an 8×8 PNG of pure blue at alpha 128 and wraps it as a base64 data URL. The logo test
// expects it flattened onto white: red near 255 × 127/255 ≈ 0x7F, blue at 0xFF.
QString pngDataUrl() {
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(qRgba(0, 0, 255, 128));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // Encoded in memory, so no file is needed and the base64 text follows directly from these
    // pixels.
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(buffer.data().toBase64());
}

// Page sizes go through points with five decimals.
bool sameSize(std::pair<double, double> got, std::pair<double, double> expected) {
    // A tolerance of 0.01 mm covers the rounding of sizes written in points with five decimals.
    // For example, 210 mm is 595.27559 pt and reads back within a few hundred-thousandths of a
    // millimetre.
    return std::fabs(got.first - expected.first) < 0.01 && std::fabs(got.second - expected.second) < 0.01;
}

// The words on one baseline (within tolerance), left to right, as their extent.
std::pair<double, double> lineExtent(const std::vector<ProbeWord>& words, double baseline) {
    // Starts from an empty range. If no word lies on that baseline, left stays 1e9 and right -1e9,
    // so the extent is inverted and its middle is 0, which fails any centring check instead of
    // passing by accident.
    double left = 1e9, right = -1e9;
    for (const ProbeWord& w : words)
        if (std::fabs(w.baseline() - baseline) < kTol) {
            left = std::min(left, w.left);
            right = std::max(right, w.right);
        }
    return {left, right};
}

} // namespace

// The Qt Test object. Each private slot is one test, run in declaration order after initTestCase;
// a slot named X_data supplies the rows for X.
class TestDocuments : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object, so the log path set in initTestCase stays valid through
    // the last test and is deleted afterwards.
    QTemporaryDir m_dir;

private Q_SLOTS:
    // Sends the diagnostic log into the temporary directory before any test runs, so tests never
    // touch a real log and can remove and reread this one freely.
    void initTestCase() { diagnosticLog::setPath(m_dir.filePath(QStringLiteral("korivano.log"))); }

    // ---- Encoding -------------------------------------------------------------

    void win1252_data() {
        // Each row pairs a Unicode string with the exact bytes toWin1252 must produce for it.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << QStringLiteral("Abc 1-2") << QByteArray("Abc 1-2");
        // Accented Latin letters keep one byte each, so the byte count equals the character count.
        QTest::newRow("latin-1") << QStringLiteral("éÊà«»") << QByteArray("\xE9\xCA\xE0\xAB\xBB");
        // Typographic punctuation, ligatures, the euro sign and the other letters that the code
        // page places in its upper range also become one byte each.
        QTest::newRow("extras") << QStringLiteral("’—…œŒ€–‰™Ÿ")
                                << QByteArray("\x92\x97\x85\x9C\x8C\x80\x96\x89\x99\x9F");
        // U+202F, a narrow no-break space, is written as the code page's ordinary no-break space,
        // so a grouped number still reads as one word.
        QTest::newRow("narrow no-break space") << QStringLiteral("12\u202F000")
                                               << QByteArray("12\xA0"
                                                             "000");
        // Letters outside the code page drop their accent and keep their base letter instead of
        // becoming '?'.
        QTest::newRow("foreign accent keeps its letter") << QStringLiteral("ăș") << QByteArray("as");
        // A ligature with no byte of its own is split into its letters, so "ﬁn" becomes three
        // bytes.
        QTest::newRow("ligature splits") << QStringLiteral("\uFB01n") << QByteArray("fin");
        // Characters with no single-byte form, including ones beyond the BMP held as a surrogate
        // pair, give one '?' per character: two characters, two '?'.
        QTest::newRow("missing characters are visible") << QStringLiteral("a漢😀b") << QByteArray("a??b");
        // An unpaired high surrogate still yields a single '?', not nothing and not two bytes.
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QByteArray("?");
        // A tab and a NUL each become one blank, so "a\tb" + NUL + "c" gives "a b c".
        QTest::newRow("controls and NUL become blanks")
            << QStringLiteral("a\tb") + QChar(0) + QStringLiteral("c") << QByteArray("a b c");
    }
    void win1252() {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        // toWin1252 is compared byte for byte, so any extra or dropped byte fails the row.
        QCOMPARE(toWin1252(text), bytes);
    }

    void accentsAndPunctuationReadBack() {
        // Mixes code-page extras, a letter outside the code page and a CJK character. Read back,
        // 'ă' shows as 'a' and the CJK character as '?', the same mapping win1252 checks at the
        // byte level.
        const QString text = QStringLiteral("ARRÊTÉE «œuvre» l’été — coût… 5€ Ÿ ă 漢");
        PdfWriter pdf;
        pdf.addPage(210, 297);
        pdf.text(20, 50, text, {FontFamily::Helvetica, false}, 12);
        const PdfProbe probe(pdf.finish());
        QVERIFY(probe.valid());
        // poppler decodes the standard font's encoding back to Unicode, so each accented and
        // typographic character must read back as itself.
        QCOMPARE(probe.text(0), QStringLiteral("ARRÊTÉE «œuvre» l’été — coût… 5€ Ÿ a ?"));
    }

    void stringDelimitersReadBack() {
        // Unbalanced brackets and backslashes are escaped in the page's strings.
        const QString text = QStringLiteral("Prix (HT) ) ( \\ fin\\");
        PdfWriter pdf;
        pdf.addPage(210, 297);
        // Right-aligned at x = 150 mm, so the text ends there. Only its reading order is checked
        // below.
        pdf.text(150, 50, text, {FontFamily::Times, false}, 12, Align::Right);
        // Two already encoded lines drawn in Courier 10 pt from baseline 80 mm with a 5 mm step:
        // "(2)" falls at 85 mm, which the next check confirms.
        const std::vector<EncodedText> lines{toWin1252(text), toWin1252(QStringLiteral("(2)"))};
        pdf.lines(20, 80, lines, {FontFamily::Courier, false}, 10, 5);
        const PdfProbe probe(pdf.finish());
        QVERIFY(probe.valid());
        // probe.text orders lines from the top, so the right-aligned line at 50 mm reads first,
        // then the two Courier lines at 80 and 85 mm.
        QCOMPARE(probe.text(0), text + QLatin1Char(' ') + text + QStringLiteral(" (2)"));
        // Also proves that the line step of lines() is applied between baselines.
        QVERIFY(std::fabs(probe.find(0, QStringLiteral("(2)"))->baseline() - 85) < kTol);
    }

    void onlyTheFontsDrawnAreInTheDocument() {
        PdfWriter pdf;
        // Bold Courier is only measured below, never drawn, so it must not end up in the document.
        pdf.addPage(210, 297);
        // Measuring needs no font in the document.
        QVERIFY(pdf.textWidth(QStringLiteral("mesure"), {FontFamily::Courier, true}, 10) > 0);
        pdf.text(20, 50, QStringLiteral("texte"), {FontFamily::Helvetica, false}, 12);
        const PdfProbe probe(pdf.finish());
        // Exactly one font, Helvetica, because only one text call drew anything.
        QCOMPARE(probe.fonts().size(), size_t(1));
        QCOMPARE(probe.fonts().front().name, QStringLiteral("Helvetica"));
    }

    void everyPageIsCompressed() {
        PdfWriter pdf;
        // Three pages, each with a yellow rectangle and a line of text, so each has a content
        // stream.
        for (int page = 0; page < 3; ++page) {
            pdf.addPage(148, 210);
            pdf.rect(10, 10, 50, 20, Rgb{255, 235, 59}, kBlack, 0.2);
            pdf.text(20, 50, QStringLiteral("Page %1").arg(page + 1), {FontFamily::Times, false}, 12);
        }
        const QByteArray bytes = pdf.finish();
        // One /FlateDecode per page means every content stream is compressed. No " Tj" operator
        // appears in clear text, so no page was left uncompressed.
        QCOMPARE(bytes.count("/FlateDecode"), qsizetype(3));
        QVERIFY(!bytes.contains(" Tj"));
        const PdfProbe probe(bytes);
        QCOMPARE(probe.pageCount(), 3);
        // Page indices in PdfProbe start at 0, so 2 is the third page.
        QCOMPARE(probe.text(2), QStringLiteral("Page 3"));
        // The point lies inside the rectangle, whose fill {255, 235, 59} must read back as
        // 0xFFEB3B after rendering.
        QCOMPARE(probe.colourAt(2, 30, 20), 0xFFEB3Bu);
    }

    // ---- Wrapping ---------------------------------------------------------------

    void wrapping_data() {
        // Widths are in mm. With Courier 10 pt each letter or blank is 2.117 mm, so a width fits
        // floor(width / 2.117) characters.
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("width");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("fits") << QStringLiteral("un deux") << 50.0 << QStringList{QStringLiteral("un deux")};
        // At 12 mm, "aaaa" (8.47 mm) fits but "aaaa bbbb" (9 characters, 19.05 mm) does not, so
        // each word takes a line.
        QTest::newRow("breaks at blanks")
            << QStringLiteral("aaaa bbbb cccc") << 12.0
            << QStringList{QStringLiteral("aaaa"), QStringLiteral("bbbb"), QStringLiteral("cccc")};
        // Leading and trailing blanks vanish, while the run of three between the words stays as
        // typed.
        QTest::newRow("runs of blanks kept between words")
            << QStringLiteral("  aa   bb ") << 50.0 << QStringList{QStringLiteral("aa   bb")};
        // Courier 10 pt: "aa bb" is 10.6 mm, "aa  bb" 12.7 mm.
        QTest::newRow("a run counts for the width")
            << QStringLiteral("aa  bb") << 12.0 << QStringList{QStringLiteral("aa"), QStringLiteral("bb")};
        // "aaaa   bbbb" is 11 characters (23.3 mm), over 20 mm, so the break falls on that run and
        // the run is dropped. "bbbb  cc" is 8 characters (16.9 mm), fits, and keeps its two
        // blanks.
        QTest::newRow("run at a break dropped")
            << QStringLiteral("aaaa   bbbb  cc") << 20.0
            << QStringList{QStringLiteral("aaaa"), QStringLiteral("bbbb  cc")};
        // A lone carriage return is treated as a blank, not as a line break.
        QTest::newRow("carriage return alone is a blank")
            << QStringLiteral("aa\rbb") << 50.0 << QStringList{QStringLiteral("aa bb")};
        // Both "\n" and "\r\n" end a line, and "\r\n" counts once, so no empty line appears
        // between "bb" and "cc".
        QTest::newRow("line breaks kept")
            << QStringLiteral("aa\nbb\r\ncc") << 50.0
            << QStringList{QStringLiteral("aa"), QStringLiteral("bb"), QStringLiteral("cc")};
        // At 11 mm, five letters fit (10.58 mm) and six do not (12.7 mm), so a 30-letter word is
        // cut into six pieces of five.
        QTest::newRow("long word cut")
            << QStringLiteral("xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx") << 11.0
            << QStringList{QStringLiteral("xxxxx"), QStringLiteral("xxxxx"), QStringLiteral("xxxxx"),
                           QStringLiteral("xxxxx"), QStringLiteral("xxxxx"), QStringLiteral("xxxxx")};
        // Courier 10 pt: 11 letters in 25 mm, 8 in 19 mm. A guillemet and its word are one.
        QTest::newRow("opening guillemet keeps its word")
            << QStringLiteral("un « premium » mois") << 25.0
            << QStringList{QStringLiteral("un"), QStringLiteral("« premium »"), QStringLiteral("mois")};
        // "« bon »" is 7 characters (14.8 mm) and fits 19 mm, but "le « bon »" is 10 (21.2 mm), so
        // the quoted word moves down whole with both guillemets.
        QTest::newRow("closing guillemet stays with its word")
            << QStringLiteral("le « bon » choix") << 19.0
            << QStringList{QStringLiteral("le"), QStringLiteral("« bon »"), QStringLiteral("choix")};
        // Empty text still gives one empty line, never an empty list.
        QTest::newRow("empty") << QString() << 10.0 << QStringList{QString()};
        // A width narrower than one letter still places one letter per line, so wrapping always
        // moves forward and never loops or emits empty lines.
        QTest::newRow("narrower than a letter")
            << QStringLiteral("ab") << 0.1 << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    }
    void wrapping() {
        QFETCH(QString, text);
        QFETCH(double, width);
        QFETCH(QStringList, lines);
        PdfWriter pdf;
        // Courier is used because its single advance makes every row's width simple arithmetic.
        const PdfFont font{FontFamily::Courier, false}; // 0.6 em per letter: 10 pt → 2.117 mm
        const auto wrapped = pdf.wrap(text, font, 10, width);
        QStringList got;
        for (const EncodedText& line : wrapped) {
            got << QString::fromLatin1(line);
            // A single letter may be wider than the width (the 0.1 mm row), so only lines of two
            // or more characters must fit. The 1e-9 absorbs floating-point error at exact fits.
            if (line.size() > 1)
                QVERIFY(pdf.textWidth(line, font, 10) <= width + 1e-9);
        }
        QCOMPARE(got, lines);
    }

    void standardFontMetrics() {
        PdfWriter pdf;
        // Published AFM widths: Helvetica "W" 944, Times-Roman "i" 278, Courier anything 600.
        QCOMPARE(pdf.widths({FontFamily::Helvetica, false})['W'], 944);
        QCOMPARE(pdf.widths({FontFamily::Times, false})['i'], 278);
        QCOMPARE(pdf.widths({FontFamily::Courier, true})[0xE9], 600);
        // 944/1000 em at 10 pt is 9.44 pt per "W". Two of them are 18.88 pt, or 6.66 mm, so
        // textWidth must convert points to mm with 25.4/72.
        QVERIFY(std::fabs(pdf.textWidth(QStringLiteral("WW"), {FontFamily::Helvetica, false}, 10) -
                          2 * 9.44 * 25.4 / 72) < 1e-9);
    }

    // ---- Table layout -----------------------------------------------------------

    void tableBreaksPagesAndRepeatsItsHead() {
        // 60 rows of at least 7 mm, starting at 40 mm on a 148×210 page with 14.11 mm margins. The
        // first page holds about 21 rows under its head and a continued page about 24, so the
        // table needs a third page.
        PdfWriter pdf;
        pdf.addPage(148, 210);
        TableOptions o;
        o.left = 10;
        o.columnWidths = {64, 64};
        o.topMargin = kMarginMm;
        o.bottomMargin = kMarginMm;
        o.head = {{QStringLiteral("Entete")}, {QStringLiteral("Montant")}};
        o.headStyle.font.bold = true;
        o.bodyStyle.minHeight = 7;
        TableLayout table(pdf, o);
        // The table starts 40 mm from the top of the current page. Continued pages start at the
        // top margin instead.
        table.begin(40);
        for (int i = 1; i <= 60; ++i)
            table.addRow({{QStringLiteral("L%1").arg(i)}, {QStringLiteral("x")}});
        // end() gives the table's bottom on its last page, in mm from the top.
        const double bottom = table.end();

        const PdfProbe probe(pdf.finish());
        QVERIFY(probe.pageCount() >= 3);
        QStringList seen;
        for (int p = 0; p < probe.pageCount(); ++p) {
            // The head is drawn once on every page, never twice, and never left out of a continued
            // page.
            QCOMPARE(probe.count(p, QStringLiteral("Entete")), 1);
            const auto head = probe.find(p, QStringLiteral("Entete"));
            if (p > 0)
                QVERIFY(head->top > kMarginMm && head->top < kMarginMm + 3);
            for (const ProbeWord& w : probe.words(p)) {
                // No word may cross the bottom margin at 210 − 14.11 = 195.89 mm. The word's text
                // names the offender when this fails.
                QVERIFY2(w.bottom <= 210 - kMarginMm, qPrintable(w.text));
                if (w.text.startsWith(QLatin1Char('L')))
                    seen << w.text;
            }
        }
        // All 60 labels appear once, from L1 to L60, so no row is lost or repeated at a break.
        QCOMPARE(seen.size(), 60);
        QCOMPARE(seen.front(), QStringLiteral("L1"));
        QCOMPARE(seen.back(), QStringLiteral("L60"));
        QVERIFY(bottom <= 210 - kMarginMm);
    }

    void tableHeadNeverLeftAloneAtThePageFoot() {
        PdfWriter pdf;
        pdf.addPage(210, 297);
        TableOptions o;
        o.columnWidths = {100};
        o.left = 10;
        o.topMargin = kMarginMm;
        o.bottomMargin = kMarginMm;
        o.head = {{QStringLiteral("Entete")}};
        o.bodyStyle.minHeight = 20;
        TableLayout table(pdf, o);
        // Starts the table at 297 − 14.11 − 15 = 267.89 mm, leaving 15 mm above the bottom margin.
        // That fits the head but not the head plus a 20 mm row, so the head must move with the
        // row.
        table.begin(297 - kMarginMm - 15); // room for the head, not for head and row
        table.addRow({{QStringLiteral("ligne")}});
        table.end();
        const PdfProbe probe(pdf.finish());
        QCOMPARE(probe.pageCount(), 2);
        // No orphan head on the first page: it appears only on the second, together with its row.
        QCOMPARE(probe.count(0, QStringLiteral("Entete")), 0);
        QCOMPARE(probe.count(1, QStringLiteral("Entete")), 1);
        QCOMPARE(probe.count(1, QStringLiteral("ligne")), 1);
    }

    // One cell of 900 words in a 40 mm column is far taller than a page, so it must be split
    // across pages line by line.
    void rowTallerThanAPageIsSplitWithoutLoss() {
        QStringList words;
        for (int i = 0; i < 900; ++i)
            words << QStringLiteral("w%1").arg(i);
        PdfWriter pdf;
        pdf.addPage(210, 297);
        TableOptions o;
        o.columnWidths = {40, 40};
        o.left = 10;
        o.topMargin = kMarginMm;
        o.bottomMargin = kMarginMm;
        o.head = {{QStringLiteral("A")}, {QStringLiteral("B")}};
        TableLayout table(pdf, o);
        table.begin(50);
        table.addRow({{words.join(QLatin1Char(' '))}, {QStringLiteral("court")}});
        // A row after the split one must still follow, with an empty second cell.
        table.addRow({{QStringLiteral("suivante")}, {}});
        table.end();

        const PdfProbe probe(pdf.finish());
        QVERIFY(probe.pageCount() >= 3);
        QStringList seen;
        for (int p = 0; p < probe.pageCount(); ++p)
            for (const ProbeWord& w : probe.words(p)) {
                // Even inside the split row, no line crosses the bottom margin at 297 − 14.11 =
                // 282.89 mm.
                QVERIFY(w.bottom <= 297 - kMarginMm);
                if (w.text.startsWith(QLatin1Char('w')))
                    seen << w.text;
            }
        // The words read in their original order across all pages, so the split neither drops nor
        // repeats a line.
        QCOMPARE(seen, words);
        // The next row lands on the last page, after the split row's end.
        QCOMPARE(probe.count(probe.pageCount() - 1, QStringLiteral("suivante")), 1);
    }

    void contentWidthsFillTheTable() {
        PdfWriter pdf;
        CellStyle style;
        style.padding = 1;
        // Measures three columns of one row and shares a total width among them.
        ContentWidths fits(pdf, 3);
        fits.add({{QStringLiteral("a")}, {QStringLiteral("bbbb")}, {QStringLiteral("cc")}}, style);
        // The shares must add up to exactly 180 mm and follow content length: "bbbb" widest, then
        // "cc", then "a".
        const auto small = fits.widths(180);
        QCOMPARE(small.size(), size_t(3));
        QVERIFY(std::fabs(small[0] + small[1] + small[2] - 180) < 1e-9);
        QVERIFY(small[1] > small[2] && small[2] > small[0]);

        ContentWidths crowded(pdf, 3);
        crowded.add(
            {{QStringLiteral("01/01/2024")}, {QString(400, QLatin1Char('x'))}, {QStringLiteral("1.500 Ar")}},
            style);
        const auto big = crowded.widths(180);
        QVERIFY(std::fabs(big[0] + big[1] + big[2] - 180) < 1e-9);
        // Narrow columns keep their whole text on one line; the wide one takes the rest.
        QVERIFY(big[0] >= pdf.textWidth(QStringLiteral("01/01/2024"), style.font, style.fontSize) + 2);
        // The + 2 is the 1 mm padding on each side.
        QVERIFY(big[2] >= pdf.textWidth(QStringLiteral("1.500 Ar"), style.font, style.fontSize) + 2);
        // The long column keeps well over half the table, more than 120 of the 180 mm.
        QVERIFY(big[1] > 120);
    }

    // Too much for one line each: every column keeps its widest word, and its whole
    // line when the page allows; what is missing comes from the widest column; a
    // word is cut only when it alone is wider than the table allows.
    void contentWidthsKeepWholeWords_data() {
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<double>("total");
        QTest::addColumn<QList<bool>>("wholeLine"); // columns that must keep their whole line
        const QString longText = QStringLiteral("Services Multiservice : 2x Photocopie A4, 1x Reliure "
                                                "spirale, 3x Impression couleur A4 recto verso");
        // The report's transactions: a name just over an even share no longer shares
        // its width with the description.
        QTest::newRow("report row") << QStringList{QStringLiteral("16/12/2026 09:05"),
                                                   QStringLiteral("VIDEOCLUB"),
                                                   QStringLiteral("Client comptoir"), longText,
                                                   QStringLiteral("1.234.567 Ar")}
                                    << 181.7 << QList<bool>{true, true, true, false, true};
        // At 120 mm only the date fits whole; the two long columns both wrap.
        QTest::newRow("two long columns") << QStringList{QStringLiteral("16/12/2026 09:05"),
                                                         QStringLiteral("Boulangerie d’Antsirabe - Hélène "
                                                                        "Rasoanaivo Andrianarivelo"),
                                                         longText}
                                          << 120.0 << QList<bool>{true, false, false};
        // At 100 mm the short name fits whole while two long names must wrap at blanks.
        QTest::newRow("narrow page") << QStringList{QStringLiteral("Raharimanana"),
                                                    QStringLiteral("Andrianampoinimerina Ratsimandrava"),
                                                    QStringLiteral("Fanomezantsoa Rakotondrazaka")}
                                     << 100.0 << QList<bool>{true, false, false};
    }
    void contentWidthsKeepWholeWords() {
        QFETCH(QStringList, cells);
        QFETCH(double, total);
        QFETCH(QList<bool>, wholeLine);
        PdfWriter pdf;
        CellStyle style;
        // 5 pt of padding, about 1.76 mm per side.
        style.padding = 5 * 25.4 / 72;
        const auto width = [&](const QString& text) {
            return pdf.textWidth(text, style.font, style.fontSize);
        };
        ContentWidths content(pdf, static_cast<size_t>(cells.size()));
        TableRow row;
        for (const QString& text : cells)
            row.emplace_back(text);
        content.add(row, style);
        // Adds a second row of single letters beside the real one, so the shares must come from
        // the wider content.
        content.add(TableRow(cells.size(), TableCell(QStringLiteral("x"))), style);
        const std::vector<double> out = content.widths(total);
        QCOMPARE(out.size(), size_t(cells.size()));
        // The shares fill the table exactly, within 1e-6 mm.
        QVERIFY(std::fabs(std::accumulate(out.begin(), out.end(), 0.0) - total) < 1e-6);
        double widestNatural = 0;
        qsizetype widest = 0;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            // A column's natural width is its text on one line plus padding on both sides. The
            // widest natural column is the one expected to give up width.
            const double natural = width(cells[i]) + 2 * style.padding;
            if (natural > widestNatural)
                widestNatural = natural, widest = i;
            // Columns marked whole get at least their natural width. The others get strictly less,
            // so they do wrap.
            if (wholeLine[i])
                QVERIFY2(out[size_t(i)] >= natural - 1e-6, qPrintable(cells[i]));
            else
                QVERIFY2(out[size_t(i)] < natural, qPrintable(cells[i]));
            // Even a wrapping column is never narrower than its widest word, so no word needs
            // cutting.
            for (const QString& word : cells[i].split(QLatin1Char(' ')))
                QVERIFY2(out[size_t(i)] >= width(word) + 2 * style.padding - 1e-6, qPrintable(word));
            // Laid out in its column, no line starts or ends inside a word.
            const auto lines =
                pdf.wrap(cells[i], style.font, style.fontSize, out[size_t(i)] - 2 * style.padding);
            // Rejoins the wrapped lines with blanks to count the words again.
            QStringList joined;
            for (const EncodedText& line : lines)
                joined << QString::fromLatin1(line);
            // Wrapping drops blanks only at breaks, so rejoining and splitting gives the same word
            // count. A word cut across two lines would add one.
            QCOMPARE(joined.join(QLatin1Char(' ')).split(QLatin1Char(' ')).size(),
                     cells[i].split(' ').size());
        }
        // The widest column gave what was missing: it is never narrower than another shortened one.
        for (qsizetype i = 0; i < cells.size(); ++i)
            if (!wholeLine[i])
                QVERIFY(out[size_t(widest)] >= out[size_t(i)] - 1e-6);
    }

    // Three words of 20, 40 and 80 letters, none of which can be broken at a blank.
    void contentWidthsCutTheWidestWordsFirst() {
        PdfWriter pdf;
        CellStyle style;
        style.padding = 1;
        const QString a(20, QLatin1Char('a')), b(40, QLatin1Char('b')), c(80, QLatin1Char('c'));
        ContentWidths content(pdf, 3);
        content.add({{a}, {b}, {c}}, style);
        // Each width includes 1 mm of padding on both sides.
        const double wa = pdf.textWidth(a, style.font, style.fontSize) + 2;
        const double wb = pdf.textWidth(b, style.font, style.fontSize) + 2;
        const double total = wa + 2 * wb; // room for a and b whole, c cut to b's width
        const auto out = content.widths(total);
        // a and b keep their natural widths exactly, and only c, the widest word, is cut down to
        // b's width.
        QVERIFY(std::fabs(out[0] - wa) < 1e-6);
        QVERIFY(std::fabs(out[1] - wb) < 1e-6);
        QVERIFY(std::fabs(out[2] - wb) < 1e-6);
    }

    // ---- Invoice ------------------------------------------------------------------

    void invoicePage_data() {
        // Per format: page size in mm, margin M in mm, and base font size B in points.
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("margin");
        QTest::addColumn<double>("base");
        // A4: 12 mm margins and a 10 pt body.
        QTest::newRow("A4") << "A4" << 210.0 << 297.0 << 12.0 << 10.0;
        QTest::newRow("A5") << "A5" << 148.0 << 210.0 << 8.0 << 8.0;
        // Thermal page heights depend on rows and text. These values hold for this test's two
        // lines.
        QTest::newRow("80 mm") << "THERMAL_80" << 80.0 << 182.0 << 3.0 << 6.5;
        // "trois mille cinq cents ariary" has 29 characters: two lines of 25 on the 58 mm roll.
        QTest::newRow("58 mm") << "THERMAL_58" << 58.0 << 186.0 << 3.0 << 5.5;
        // An unknown format name falls back to A4 in every respect.
        QTest::newRow("unknown format is A4") << "LETTER" << 210.0 << 297.0 << 12.0 << 10.0;
    }
    void invoicePage() {
        QFETCH(QString, format);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(double, margin);
        QFETCH(double, base);
        // Rolls and sheets lay out their headers differently, so several checks branch on this.
        const bool thermal = format.startsWith(QLatin1String("THERMAL"));
        InvoiceRequest request = requestWith(0);
        // Two lines: 3 × 1000 = 3000 and 2.5 × 200 = 500, for a total of 3500 written in words in
        // the closing sentence.
        request.lines = {{QStringLiteral("Reliure"), 3, 1000}, {QStringLiteral("Photocopie"), 2.5, 200}};
        const PdfProbe probe(buildInvoicePdf(settingsFor(format), request, kNow));
        QVERIFY(probe.valid());
        QCOMPARE(probe.pageCount(), 1);
        // The page size must match the format within 0.01 mm.
        QVERIFY(sameSize(probe.pageSize(0), {width, height}));

        // Every font drawn is a standard Type 1 Times face, not embedded, so the file stays small
        // and needs no font data.
        for (const ProbeFont& f : probe.fonts()) {
            QVERIFY(!f.embedded);
            QCOMPARE(f.type, poppler::font_info::type1);
            QVERIFY2(f.name == QLatin1String("Times-Roman") || f.name == QLatin1String("Times-Bold"),
                     qPrintable(f.name));
        }

        const auto words = probe.words(0);
        const QString text = probe.text(0);
        // probe.text joins words with single blanks, so grouped numbers such as "1 000" and the
        // sentence read as plain space-separated text.
        for (const char* expected :
             {"Multiservice", "FACTURE", "Reliure 3 1 000 3 000", "Photocopie 2.5 200 500", "TOTAL 3 500",
              "ARRÊTÉE LA PRÉSENTE FACTURE À LA SOMME DE TROIS MILLE CINQ CENTS ARIARY", "Le Client",
              "Le Responsable", "MS-20251214-090500", "14/12/2025", "Rabe"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(text));
        // The rolls put NIF and STAT on one line; the sheets give each label its own "NIF : -"
        // line.
        QVERIFY(text.contains(thermal ? QStringLiteral("NIF: - STAT: -") : QStringLiteral("NIF : -")));

        // Every head word is whole; the narrow NBR column of the 58 mm roll draws its head smaller.
        for (const char* word : {"DESIGNATION", "NBR", "P.U", "MONTANT", "(Ar)"}) {
            // Each head word is found whole and in bold, so none was cut by a narrow column.
            const auto found = probe.find(0, QString::fromUtf8(word));
            QVERIFY2(found, word);
            QCOMPARE(found->font, QStringLiteral("Times-Bold"));
        }
        const auto nbr = probe.find(0, QStringLiteral("NBR"));
        // NBR fits the 10 % quantity column; on A4, c = 186 mm, so at most 18.6 mm.
        QVERIFY(nbr->right - nbr->left <= 0.10 * (width - 2 * margin));
        // Only the 58 mm roll shrinks the NBR head below the base size to fit its narrow column.
        if (format == QLatin1String("THERMAL_58"))
            QVERIFY(nbr->size < base);
        else
            QCOMPARE(nbr->size, base);
        const auto facture = probe.find(0, QStringLiteral("FACTURE"));
        const auto head = probe.find(0, QStringLiteral("DESIGNATION"));
        // C, the content width; A4: 210 − 2 × 12 = 186 mm.
        const double c = width - 2 * margin;
        // DESIGNATION is centred in the first column (42 % of C), so its middle sits at M + 0.21
        // C; A4: 12 + 39.06 = 51.06 mm.
        QVERIFY(std::fabs(head->middle() - (margin + 0.21 * c)) < kTol);
        // Cell padding is 1 mm on the rolls and 1.8 mm on sheets.
        const double padding = thermal ? 1 : 1.8;
        const auto amount = probe.find(0, QStringLiteral("500"), head->bottom);
        // Amounts are right-aligned one padding inside W − M; A4: 210 − 12 − 1.8 = 196.2 mm.
        QVERIFY(std::fabs(amount->right - (width - margin - padding)) < kTol);
        // J, the table's bottom, from the TOTAL row: its glyphs sit in the middle of
        // a 1.15 × B line box under the padding.
        const double b = base * 25.4 / 72;
        // A row is at least 7, 6 or 5 mm by page width, or 1.15 B plus two paddings if taller. A4:
        // B = 3.528 mm, 4.057 + 3.6 = 7.657 mm. 80 mm: 2.637 + 2 = 4.637, so 5 mm.
        const double rowHeight = std::max(width > 200   ? 7.0
                                          : width > 100 ? 6.0
                                                        : 5.0,
                                          1.15 * b + 2 * padding);
        // The TOTAL baseline sits padding + 0.808 B below its row's top, so subtracting that gives
        // the row top, and adding one row height gives J.
        const double j =
            probe.find(0, QStringLiteral("TOTAL"))->baseline() - (padding + 0.808 * b) + rowHeight;
        const auto client = probe.find(0, QStringLiteral("Client"));
        const auto arretee = probe.find(0, QStringLiteral("ARRÊTÉE"));
        // The closing sentence may span several words on one baseline. Its extent is measured as a
        // whole, then checked to be centred on the page.
        const auto [sentenceLeft, sentenceRight] = lineExtent(words, arretee->baseline());
        QVERIFY(std::fabs((sentenceLeft + sentenceRight) / 2 - width / 2) < kTol);
        // "Le Responsable" ends 5 mm inside the right margin on sheets, 1 mm on rolls.
        QVERIFY(std::fabs(probe.find(0, QStringLiteral("Responsable"))->right -
                          (width - margin - (thermal ? 1 : 5))) < kTol);
        // Searching from 1 mm above "Client" picks the "Le" on the signature line; it starts 5 mm
        // (1 mm on rolls) inside the left margin.
        QVERIFY(std::fabs(probe.find(0, QStringLiteral("Le"), client->top - 1)->left -
                          (margin + (thermal ? 1 : 5))) < kTol);
        // Columns of 42, 10, 20 and 28 % of C: quantities centred, prices right-aligned.
        const double quantityMiddle = margin + 0.47 * c;
        QVERIFY(std::fabs(probe.find(0, QStringLiteral("2.5"), head->bottom)->middle() - quantityMiddle) <
                kTol);
        // Unit prices are right-aligned one padding inside the third column's right edge, at M +
        // 0.72 C.
        QVERIFY(std::fabs(probe.find(0, QStringLiteral("200"), head->bottom)->right -
                          (margin + 0.72 * c - padding)) < kTol);
        // The yellow head spans the table from M to W - M, and no further.
        const double headY = head->top + 0.3;
        // 0.8 mm inside each table edge is yellow and 0.8 mm outside is white, so the band spans
        // exactly M to W − M.
        QCOMPARE(probe.colourAt(0, margin + 0.8, headY), 0xFFEB3Bu);
        QCOMPARE(probe.colourAt(0, width - margin - 0.8, headY), 0xFFEB3Bu);
        QCOMPARE(probe.colourAt(0, width - margin + 0.8, headY), 0xFFFFFFu);
        QCOMPARE(probe.colourAt(0, margin - 0.8, headY), 0xFFFFFFu);

        if (thermal) {
            // On the rolls, FACTURE is centred and the header stacks down from a 5 mm baseline.
            QVERIFY(std::fabs(facture->middle() - width / 2) < kTol);
            const auto name = probe.find(0, QStringLiteral("Multiservice"));
            QVERIFY(std::fabs(name->baseline() - 5) < kTol);
            // S = 11 × 0.55 = 6.05, the value whose 0.45 share sets the first step under the name.
            const double s = 11 * 0.55;
            // 80 mm: 5 + 2.7225 + 2 + 5.2 = 14.92 mm for the NIF line; RCS follows 0.55 B lower,
            // at 18.50 mm.
            const double nif = 5 + 0.45 * s + 2 + 0.8 * base;
            QVERIFY(std::fabs(probe.find(0, QStringLiteral("NIF:"))->baseline() - nif) < kTol);
            QVERIFY(std::fabs(probe.find(0, QStringLiteral("RCS:"))->baseline() - (nif + 0.55 * base)) <
                    kTol);
            // 80 mm: 14.92 + 3.575 + 5.2 = 23.70 mm. The number comes 0.8 B under it, and "Doit"
            // 1.1 B further down.
            const double factureY = 5 + 0.45 * s + 2 + 0.8 * base + 0.55 * base + 0.8 * base;
            QVERIFY(std::fabs(facture->baseline() - factureY) < kTol);
            const auto number = probe.find(0, QStringLiteral("N°"));
            QVERIFY(std::fabs(number->left - margin) < kTol);
            QVERIFY(std::fabs(number->baseline() - (factureY + 0.8 * base)) < kTol);
            const auto doit = probe.find(0, QStringLiteral("Doit"));
            QVERIFY(std::fabs(doit->baseline() - (factureY + 0.8 * base + 1.1 * base)) < kTol);
            // The table head starts more than 0.9 B under the customer line, so the two never
            // touch.
            QVERIFY(head->top > doit->baseline() + 0.9 * base);
            QVERIFY(std::fabs(arretee->baseline() - (j + 5)) < kTol);
            // Signature: 3 mm plus 2.7 mm per sentence line under the sentence.
            const double n4 = std::round((client->baseline() - arretee->baseline() - 3) / 2.7);
            QVERIFY(n4 >= 1);
            QVERIFY(std::fabs(client->baseline() - arretee->baseline() - (3 + 2.7 * n4)) < kTol);
        } else {
            // Sheets right-align FACTURE to W − M on a fixed 18 mm baseline, at 24 pt on A4 and 18
            // pt on A5.
            QVERIFY(std::fabs(facture->right - (width - margin)) < kTol);
            QVERIFY(std::fabs(facture->baseline() - 18) < kTol);
            QCOMPARE(facture->size, width > 200 ? 24.0 : 18.0);
            const auto name = probe.find(0, QStringLiteral("Multiservice"));
            QVERIFY(std::fabs(name->left - margin) < kTol && std::fabs(name->baseline() - 15) < kTol);
            // The company name is 11 pt on A4 and 8.8 pt on A5.
            QCOMPARE(name->size, width > 200 ? 11.0 : 8.8);
            const auto number = probe.find(0, QStringLiteral("N°"));
            // The number label starts at 0.6 W and its value at 0.72 W, both on the 30 mm
            // baseline; A4: 126 and 151.2 mm.
            QVERIFY(std::fabs(number->left - 0.6 * width) < kTol &&
                    std::fabs(number->baseline() - 30) < kTol);
            const auto value = probe.find(0, QStringLiteral("MS-20251214-090500"));
            QVERIFY(std::fabs(value->left - 0.72 * width) < kTol && std::fabs(value->baseline() - 30) < kTol);
            const auto date = probe.find(0, QStringLiteral("14/12/2025"));
            // Date and customer follow 0.58 B apart; A4: 35.8 and 41.6 mm.
            QVERIFY(std::fabs(date->baseline() - (30 + 0.58 * base)) < kTol);
            QVERIFY(std::fabs(probe.find(0, QStringLiteral("Rabe"))->baseline() - (30 + 1.16 * base)) < kTol);
            // The table starts at T = 57 with this short header.
            QVERIFY(head->top > 57 && head->top < 57 + 3);
            // The head's band already covers 57.5 mm, just under T.
            QCOMPARE(probe.colourAt(0, margin + 1, 57.5), 0xFFEB3Bu);
            QVERIFY(std::fabs(arretee->baseline() - (j + 9)) < kTol);
            // Sheets step 4.2 mm per line on A4 and 3.5 mm on A5; the signature sits 5 mm plus one
            // step under the sentence (A4: 9.2 mm).
            const double step = width > 200 ? 4.2 : 3.5;
            QVERIFY(std::fabs(client->baseline() - arretee->baseline() - (5 + step)) < kTol);
        }
    }

    // "NIF: {nif}  STAT: {stat}" and "RCS: {rcs}  Tél: {phone}" keep their two
    // blanks on the rolls, so a number never runs into the next label.
    void thermalIdentificationKeepsTwoBlanks_data() {
        // Rows cover both rolls in Times, and the 58 mm roll in Courier, whose blanks are wider.
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("base");
        QTest::addColumn<QString>("family");
        QTest::newRow("80 mm") << "THERMAL_80" << 6.5 << "times";
        QTest::newRow("58 mm") << "THERMAL_58" << 5.5 << "times";
        QTest::newRow("58 mm Courier") << "THERMAL_58" << 5.5 << "courier";
    }
    void thermalIdentificationKeepsTwoBlanks() {
        QFETCH(QString, format);
        QFETCH(double, base);
        QFETCH(QString, family);
        Settings s = settingsFor(format);
        s.invoiceFontFamily = family;
        s.nif = QStringLiteral("4001234567");
        s.stat = QStringLiteral("98765");
        s.rcs = QStringLiteral("RCS2024");
        // Every identification value is set, so each line holds a value followed by the next
        // label.
        s.phone = QStringLiteral("0341234567");
        const PdfProbe probe(buildInvoicePdf(s, requestWith(1), kNow));
        QVERIFY(probe.valid());
        PdfWriter pdf;
        const PdfFont font{family == QLatin1String("courier") ? FontFamily::Courier : FontFamily::Times,
                           false};
        // Two blanks at the base size; in Courier, 2 × 0.6 × 5.5 pt = 6.6 pt, about 2.33 mm.
        const double twoBlanks = pdf.textWidth(QStringLiteral("  "), font, base);
        for (const auto& [before, after] : {std::pair{"4001234567", "STAT:"}, std::pair{"RCS2024", "Tél:"}}) {
            const auto left = probe.find(0, QString::fromUtf8(before));
            const auto right = probe.find(0, QString::fromUtf8(after));
            QVERIFY(left && right);
            // The value and the next label share one baseline, so the pair was not wrapped apart.
            QVERIFY(std::fabs(left->baseline() - right->baseline()) < kTol); // one line
            // The gap between the value's right edge and the label's left edge matches two blanks
            // within 0.1 mm.
            QVERIFY2(std::fabs((right->left - left->right) - twoBlanks) < 0.1,
                     qPrintable(QStringLiteral("%1 → %2: %3 mm, two blanks %4 mm")
                                    .arg(before, after)
                                    .arg(right->left - left->right)
                                    .arg(twoBlanks)));
        }
    }

    // On the 80 mm roll the height is 108 + 7 × rows + 4 mm for short texts: 10 default rows give
    // 182 mm.
    void thermalHeight_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QVariant>("rowsSetting");
        QTest::addColumn<int>("lines");
        QTest::addColumn<double>("unitPrice");
        QTest::addColumn<double>("height");
        // "mille cinq cents ariary": 23 characters; "un million cinq cent mille deux cent cinquante
        // ariary": 53.
        QTest::newRow("defaults") << "THERMAL_80" << QVariant() << 1 << 1500.0 << 182.0;
        // Amount words too long for one line add height: 4 mm on the 80 mm roll and 8 mm on the 58
        // mm one.
        QTest::newRow("long words 80") << "THERMAL_80" << QVariant(10) << 1 << 1500250.0 << 186.0;
        QTest::newRow("long words 58") << "THERMAL_58" << QVariant(10) << 1 << 1500250.0 << 190.0;
        // 25 lines exceed the 10 rows, so the lines decide: 108 + 25 × 7 + 4 = 287 mm.
        QTest::newRow("more lines than rows")
            << "THERMAL_80" << QVariant(10) << 25 << 60.0 << 108.0 + 175 + 4;
        // Three rows give 108 + 21 + 4 = 133 mm, under the 150 mm floor, so the page stays 150 mm.
        QTest::newRow("few rows keep 150") << "THERMAL_58" << QVariant(3) << 0 << 0.0 << 150.0;
        // Zero rows and a non-numeric text both fall back to 10 rows; 31 clamps to 30, giving 108
        // + 210 + 4 = 322 mm.
        QTest::newRow("rows 0 means 10") << "THERMAL_80" << QVariant(0) << 0 << 0.0 << 182.0;
        QTest::newRow("rows text means 10")
            << "THERMAL_80" << QVariant(QStringLiteral("abc")) << 0 << 0.0 << 182.0;
        QTest::newRow("rows 31 clamps to 30") << "THERMAL_80" << QVariant(31) << 0 << 0.0 << 108.0 + 210 + 4;
        // Any other THERMAL name is laid out as the 80 mm roll.
        QTest::newRow("any other THERMAL is 80") << "THERMAL_XL" << QVariant() << 1 << 1500.0 << 182.0;
    }
    void thermalHeight() {
        QFETCH(QString, format);
        QFETCH(QVariant, rowsSetting);
        QFETCH(int, lines);
        QFETCH(double, unitPrice);
        QFETCH(double, height);
        // Built as a raw settings record so Settings::fromJson sees each value exactly as stored.
        // A missing key leaves the default.
        Json record{{"id", 1}, {"invoiceFormat", format.toStdString()}};
        // A text value is kept as a JSON string rather than a number, so the parser has to reject
        // it.
        if (rowsSetting.isValid())
            record["invoiceTableRows"] = rowsSetting.typeId() == QMetaType::QString
                                             ? Json(rowsSetting.toString().toStdString())
                                             : Json(rowsSetting.toInt());
        InvoiceRequest request = requestWith(lines);
        for (LineItem& l : request.lines)
            l.unitPrice = unitPrice;
        const PdfProbe probe(buildInvoicePdf(Settings::fromJson(record), request, kNow));
        QCOMPARE(probe.pageCount(), 1);
        // Only the 58 mm format is narrow; every other thermal name gives an 80 mm width.
        QVERIFY(sameSize(probe.pageSize(0), {format == QLatin1String("THERMAL_58") ? 58.0 : 80.0, height}));
    }

    // The A4 table's fixed shares hold what the modules write: no word of a label is
    // cut, and a quantity, a unit price and an amount each stay on one line.
    void a4InvoiceKeepsWordsAndAmountsWhole() {
        InvoiceRequest r = requestWith(0);
        // Long labels of the kinds the modules write, each with quantity 1250 at 1 250 000, for an
        // amount of 1 562 500 000.
        const QStringList labels = {
            QStringLiteral("Ramette papier A4 80 g Double A extra-blanc (Carton de 5 ramettes)"),
            QStringLiteral("Le Seigneur des Anneaux : La Communauté de l’Anneau — Location 3 jours"),
            QStringLiteral("FOURNITURES DE BUREAU - Classeur à levier Eurofile dos 80 mm (Pièce)"),
            QStringLiteral("LOCATION / VENTE FILMS & MÉDIAS - Pack Dessins animés Disney Pixar 12 films"),
            QStringLiteral("Multiservice - Impression couleur A3 recto verso haute définition")};
        for (const QString& label : labels)
            r.lines.push_back({label, 1250, 1250000});
        const PdfProbe probe(buildInvoicePdf(settingsFor(QStringLiteral("A4")), r, kNow));
        QCOMPARE(probe.pageCount(), 1);
        QMap<QString, int> expected;
        // Counts each word's occurrences across all labels, so repeated words must be printed at
        // least as often.
        for (const QString& label : labels)
            for (const QString& word : label.split(QLatin1Char(' ')))
                ++expected[word];
        QMap<QString, int> printed;
        for (const ProbeWord& w : probe.words(0))
            if (expected.contains(w.text))
                ++printed[w.text];
        // At least, not exactly, since a word can also appear elsewhere on the page.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QVERIFY2(printed.value(it.key()) >= it.value(), qPrintable(it.key()));
        // Quantity, unit price and amount read on one line, in this order.
        QCOMPARE(probe.text(0).count(QStringLiteral("1250 1 250 000 1 562 500 000")), labels.size());
    }

    void thermalRollLongerThanAPdfPageContinues() {
        // 1200 rows ask for 8512 mm; a PDF page stops at 14400 pt (5080 mm).
        const PdfProbe probe(
            buildInvoicePdf(settingsFor(QStringLiteral("THERMAL_80")), requestWith(1200), kNow));
        // The roll asks for 108 + 1200 × 7 + 4 = 8512 mm, more than a PDF page can be.
        QVERIFY(probe.valid());
        QCOMPARE(probe.pageCount(), 2);
        // The second page is exactly 14400 pt high, the largest PDF page.
        QVERIFY(std::fabs(probe.pageSize(1).second - 14400 * 25.4 / 72) < 0.01);
        int articles = 0;
        for (int p = 0; p < 2; ++p)
            for (const ProbeWord& w : probe.words(p))
                articles += w.text.startsWith(QLatin1String("Article"));
        QCOMPARE(articles, 1200);
        // The continued page repeats the table head once.
        QCOMPARE(probe.count(1, QStringLiteral("DESIGNATION")), 1);
    }

    void rowsAndFontSizeSettings_data() {
        // Each row gives the stored rows and font settings, then the body rows and name size they
        // must produce.
        QTest::addColumn<int>("rowsSetting");
        QTest::addColumn<int>("bodyRows");
        QTest::addColumn<double>("fontSetting");
        QTest::addColumn<double>("nameSize");
        QTest::newRow("defaults") << 10 << 10 << 11.0 << 11.0;
        // 2 rows are raised to 3, and a 40 pt font is capped at 28.
        QTest::newRow("2 gives 3, 40 gives 28") << 2 << 3 << 40.0 << 28.0;
        QTest::newRow("0 gives 10 and 11") << 0 << 10 << 0.0 << 11.0;
        // A 3 pt font is raised to 8, while 12 rows are kept as given.
        QTest::newRow("small font clamps to 8") << 12 << 12 << 3.0 << 8.0;
    }
    void rowsAndFontSizeSettings() {
        QFETCH(int, rowsSetting);
        QFETCH(int, bodyRows);
        QFETCH(double, fontSetting);
        QFETCH(double, nameSize);
        Json record{{"id", 1}, {"invoiceTableRows", rowsSetting}, {"invoiceFontSize", fontSetting}};
        const PdfProbe probe(buildInvoicePdf(Settings::fromJson(record), requestWith(1), kNow));
        QCOMPARE(probe.find(0, QStringLiteral("Multiservice"))->size, nameSize);
        // Every body row of A4 is 1.15 × 10 pt + 2 × 1.8 mm high; TOTAL follows the last one.
        const double row = std::max(7.0, 1.15 * 10 * 25.4 / 72 + 3.6);
        const auto first = probe.find(0, QStringLiteral("Article1"));
        const auto total = probe.find(0, QStringLiteral("TOTAL"));
        // The body always shows bodyRows rows, filled with empty ones, even with only one article.
        QVERIFY(std::fabs(total->top - first->top - bodyRows * row) < kTol);
    }

    void companyBlockUsesTheChosenFamilyAndDefaults() {
        Settings s;
        // The chosen family applies only to the company block. Title and table stay in Times.
        s.invoiceFontFamily = QStringLiteral("courier");
        s.address = QStringLiteral("Rue 1\nRue 2");
        const PdfProbe probe(buildInvoicePdf(s, requestWith(1), kNow));
        // The name is drawn in the family's bold face; the identification lines use its regular
        // face.
        QCOMPARE(probe.find(0, QStringLiteral("Multiservice"))->font, QStringLiteral("Courier-Bold"));
        QCOMPARE(probe.find(0, QStringLiteral("NIF"))->font, QStringLiteral("Courier"));
        QCOMPARE(probe.find(0, QStringLiteral("FACTURE"))->font, QStringLiteral("Times-Bold"));
        QCOMPARE(probe.find(0, QStringLiteral("Article1"))->font, QStringLiteral("Times-Roman"));
        const QString text = probe.text(0);
        // Missing identification values show as "-" on their own sheet lines.
        for (const char* line : {"NIF : -", "STAT : -", "RCS : -", "Tél : -"})
            QVERIFY2(text.contains(QString::fromUtf8(line)), line);
        // The second address line pushes the identification lines down.
        QVERIFY(probe.find(0, QStringLiteral("Rue"), 20)->baseline() <
                probe.find(0, QStringLiteral("NIF"))->top);
    }

    void edgeAmountsAndCustomers_data() {
        // Each row gives an optional line as {label, quantity, unit price}, whether the request
        // has a customer, and text that must appear.
        QTest::addColumn<QVariantList>("line");
        QTest::addColumn<bool>("withCustomer");
        QTest::addColumn<QString>("expected");
        // With no lines, TOTAL is 0 and the sentence spells ZÉRO.
        QTest::newRow("no lines") << QVariantList{} << true
                                  << "TOTAL 0 ARRÊTÉE LA PRÉSENTE FACTURE À LA SOMME DE ZÉRO ARIARY";
        QTest::newRow("1500")
            << QVariantList{QStringLiteral("Reliure"), 1, 1500} << true
            << "TOTAL 1 500 ARRÊTÉE LA PRÉSENTE FACTURE À LA SOMME DE MILLE CINQ CENTS ARIARY";
        QTest::newRow("counter customer") << QVariantList{} << false << "Doit à Client comptoir";
        // The company name, trimmed of its blanks, is joined to the customer's name with " - ".
        QTest::newRow("company label") << QVariantList{} << true << "SARL Vony - Rabe";
    }
    void edgeAmountsAndCustomers() {
        QFETCH(QVariantList, line);
        QFETCH(bool, withCustomer);
        QFETCH(QString, expected);
        InvoiceRequest r = requestWith(0);
        // The surrounding blanks must not reach the page.
        r.customer->companyName = QStringLiteral("  SARL Vony ");
        // Without a customer, the counter-customer label is printed.
        if (!withCustomer)
            r.customer.reset();
        if (!line.isEmpty())
            r.lines.push_back({line[0].toString(), line[1].toDouble(), line[2].toDouble()});
        const PdfProbe probe(buildInvoicePdf(settingsFor(QStringLiteral("A4")), r, kNow));
        QVERIFY2(probe.text(0).contains(expected), qPrintable(probe.text(0)));
    }

    void badInputNeverBreaksTheDocument() {
        Settings s = settingsFor(QStringLiteral("THERMAL_58"));
        // 3000 CJK characters become '?' each, and the tab and control character become blanks.
        s.companyName = QString(3000, QChar(0x6F22)) + QStringLiteral("\t\x01");
        // A 20000-letter address cannot fit any line and must be cut rather than stop the build.
        s.address = QString(20000, QLatin1Char('W'));
        InvoiceRequest r = requestWith(0);
        // A NaN quantity, a huge price, brackets and a backslash that need escaping.
        r.lines.push_back({QStringLiteral("😀 (x) \\ ) "), std::nan(""), 1e300});
        r.lines.push_back({QString(), 1e18, 1e18});
        // −2 × 1500 = −3000, printed as "-3" and "000" once grouped.
        r.lines.push_back({QStringLiteral("négatif"), -2, 1500});
        const PdfProbe probe(buildInvoicePdf(s, r, kNow));
        QVERIFY(probe.valid());
        // The header piles up (its advances are fixed) but every value is there.
        QStringList words;
        // Words are gathered from every page, since such input may overflow onto more than one.
        for (int p = 0; p < probe.pageCount(); ++p)
            for (const ProbeWord& w : probe.words(p))
                words << w.text;
        // Presence is enough: the escaped bracket and backslash and the grouped numbers each read
        // back as words.
        for (const char* expected : {"(x)", "\\", "-3", "1", "000", "000", "000", "000", "000", "000"})
            QVERIFY2(words.contains(QString::fromUtf8(expected)), expected);
    }

    void longInvoiceContinuesWithItsHead_data() {
        QTest::addColumn<QString>("format");
        // Only the sheet formats: 45 lines overflow both.
        QTest::newRow("A4") << "A4";
        QTest::newRow("A5") << "A5";
    }
    void longInvoiceContinuesWithItsHead() {
        QFETCH(QString, format);
        const PdfProbe probe(buildInvoicePdf(settingsFor(format), requestWith(45), kNow));
        QVERIFY(probe.pageCount() >= 2);
        const int last = probe.pageCount() - 1;
        const auto head = probe.find(last, QStringLiteral("DESIGNATION"));
        // The last page's head starts just under the top margin.
        QVERIFY(head && head->top > kMarginMm && head->top < kMarginMm + 3);
        QCOMPARE(probe.count(last, QStringLiteral("TOTAL")), 1);
        QCOMPARE(probe.count(last, QStringLiteral("ARRÊTÉE")), 1);
        // TOTAL appears only once, on the last page. The title FACTURE is on the first page only;
        // on the last, the word comes from the closing sentence.
        QCOMPARE(probe.count(0, QStringLiteral("TOTAL")), 0);
        QCOMPARE(probe.count(0, QStringLiteral("FACTURE")), 1);
        QCOMPARE(probe.count(last, QStringLiteral("FACTURE")), 1); // only in the closing sentence
        int articles = 0;
        for (int p = 0; p <= last; ++p)
            for (const ProbeWord& w : probe.words(p)) {
                articles += w.text.startsWith(QLatin1String("Article")) ? 1 : 0;
                // The first page's number sits under its table, in the margin.
                if (p == 0 && w.top > probe.pageSize(p).second - kMarginMm)
                    continue;
                // The sentence and signature may cross the margin, as may anything on the last
                // page. Every other word stays above the bottom margin.
                QVERIFY(w.text == QLatin1String("Le") || w.text == QLatin1String("Client") ||
                        w.text == QLatin1String("Responsable") || w.text == QLatin1String("ARRÊTÉE") ||
                        w.bottom <= probe.pageSize(p).second - kMarginMm || p == last);
            }
        // All 45 articles appear across the pages.
        QCOMPARE(articles, 45);
    }

    // A sheet of a long invoice found alone says which invoice it belongs to and
    // where: "Page n / N" under the first page's table, the invoice number and
    // the page over the continued ones, in the margins; the tables stay where they were.
    void looseSheetsNameTheirInvoice_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("lines");
        // Line counts chosen to need at least two sheets in each format; the rolls need 1200 to
        // exceed a PDF page.
        QTest::newRow("A4") << "A4" << 80;
        QTest::newRow("A5") << "A5" << 45;
        QTest::newRow("80 mm") << "THERMAL_80" << 1200;
        QTest::newRow("58 mm") << "THERMAL_58" << 1200;
    }
    void looseSheetsNameTheirInvoice() {
        QFETCH(QString, format);
        QFETCH(int, lines);
        const PdfProbe probe(buildInvoicePdf(settingsFor(format), requestWith(lines), kNow));
        const int count = probe.pageCount();
        QVERIFY(count >= 2);
        // Words of one margin, left to right.
        const auto margin = [&](int page, bool top) {
            // The page's own height, since roll pages differ.
            const double h = probe.pageSize(page).second;
            // Keyed by left edge, so values() gives the margin's words from left to right.
            QMap<double, QString> in;
            for (const ProbeWord& w : probe.words(page))
                if (top ? w.bottom < kMarginMm : w.top > h - kMarginMm)
                    in.insert(w.left, w.text);
            // Joined with single blanks, matching the expected strings.
            return in.values().join(u' ');
        };
        // Only the first page's bottom margin carries "Page 1 / N".
        QCOMPARE(margin(0, false), QStringLiteral("Page 1 / %1").arg(count));
        for (int p = 1; p < count; ++p) {
            // Each continued page's top margin names the invoice number and the page.
            QCOMPARE(margin(p, true),
                     QStringLiteral("Facture N° MS-20251214-090500 Page %1 / %2").arg(p + 1).arg(count));
            const auto head = probe.find(p, QStringLiteral("DESIGNATION"));
            // The continued table still starts right under the top margin, so the label does not
            // push it down.
            QVERIFY(head && head->top > kMarginMm && head->top < kMarginMm + 3);
        }
        // One sheet needs no number.
        const PdfProbe single(buildInvoicePdf(settingsFor(format), requestWith(2), kNow));
        // Two lines fit one sheet, and a single sheet carries no "Page".
        QCOMPARE(single.pageCount(), 1);
        QCOMPARE(single.count(0, QStringLiteral("Page")), 0);
    }

    // On the 58 mm roll a quoted word keeps its guillemets on its line.
    void guillemetsStayWithTheirWord() {
        InvoiceRequest r = requestWith(0);
        // On the 58 mm roll the label wraps, but the guillemets must stay beside their word.
        r.lines.push_back({QStringLiteral("Abonnement « premium » du mois"), 1, 5000});
        const PdfProbe probe(buildInvoicePdf(settingsFor(QStringLiteral("THERMAL_58")), r, kNow));
        const auto opening = probe.find(0, QStringLiteral("«"));
        const auto word = probe.find(0, QStringLiteral("premium"));
        const auto closing = probe.find(0, QStringLiteral("»"));
        QVERIFY(opening && word && closing);
        // Guillemets and word share a baseline, so no line starts or ends between them.
        QVERIFY(std::fabs(opening->baseline() - word->baseline()) < kTol);
        QVERIFY(std::fabs(closing->baseline() - word->baseline()) < kTol);
    }

    void logo_data() {
        // Rows give the format, the logo text, and whether an image must be drawn.
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("logo");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("PNG A4") << "A4" << pngDataUrl() << true;
        QTest::newRow("PNG 80") << "THERMAL_80" << pngDataUrl() << true;
        // Invalid base64 yields no image.
        QTest::newRow("not base64 58")
            << "THERMAL_58" << QStringLiteral("data:image/png;base64,@@@") << false;
        // Relabels the data URL as JPEG while its bytes stay PNG, which must be refused.
        QTest::newRow("PNG text said JPEG")
            << "THERMAL_80" << QString(pngDataUrl()).replace("png", "jpeg") << false;
        // 60 characters keep the prefix but only part of the base64, so the image is truncated.
        QTest::newRow("truncated PNG A5") << "A5" << pngDataUrl().left(60) << false;
    }
    void logo() {
        QFETCH(QString, format);
        QFETCH(QString, logo);
        QFETCH(bool, drawn);
        // Clears the log so only this build's lines are read.
        QFile::remove(diagnosticLog::path());
        Settings s = settingsFor(format);
        s.logoBase64 = logo;
        const QByteArray bytes = buildInvoicePdf(s, requestWith(1), kNow);
        const PdfProbe probe(bytes);
        QVERIFY(probe.valid());
        // An image is drawn exactly when the logo is accepted; otherwise a log line explains why
        // it was left out.
        QCOMPARE(bytes.contains("/Subtype /Image"), drawn);
        QCOMPARE(readLog().contains(QStringLiteral("Logo de facture ignoré : ")), !drawn);
        const bool thermal = format.startsWith(QLatin1String("THERMAL"));
        const double width = probe.pageSize(0).first;
        if (thermal) {
            // With a logo text, the name starts under it even when the logo was left out.
            const double side = width < 70 ? 11 : 14;
            QVERIFY(std::fabs(probe.find(0, QStringLiteral("Multiservice"))->baseline() - (side + 6)) < kTol);
        }
        if (drawn) {
            // The logo square is 14 mm on rolls and 25 mm on sheets, starting 3 or 9 mm down. Its
            // centre is sampled, e.g. A4 (105, 21.5).
            const double side = thermal ? 14 : 25;
            const double top = thermal ? 3 : 9;
            // Half-transparent blue flattened onto white.
            const unsigned c = probe.colourAt(0, width / 2, top + side / 2);
            // Red between 0x70 and 0x90 and full blue is the 50 % blue over white.
            QVERIFY2((c >> 16) > 0x70 && (c >> 16) < 0x90 && (c & 0xFF) == 0xFF,
                     qPrintable(QString::number(c, 16)));
        }
    }

    void settingsAreReadForEveryInvoice() {
        TempStore store;
        // The store holds an A5 settings record with its own company name.
        store->put("settings", Json{{"id", 1}, {"invoiceFormat", "A5"}, {"companyName", "Papeterie Soa"}});
        FixedClock clock(kNow);
        // The build reads the settings from the store and the date from the clock at call time.
        const PdfProbe a5(buildInvoicePdf(*store, requestWith(1), clock));
        QVERIFY(sameSize(a5.pageSize(0), {148, 210}));
        QVERIFY(a5.text(0).contains(QStringLiteral("Papeterie Soa")));
        // Only the format changes between builds; the next build must see it.
        store->update("settings", 1, Json{{"invoiceFormat", "THERMAL_58"}});
        // Three days later, the roll's date must follow the clock.
        clock.set(kNow.addDays(3));
        const PdfProbe roll(buildInvoicePdf(*store, requestWith(1), clock));
        QCOMPARE(qRound(roll.pageSize(0).first), 58);
        QVERIFY(roll.text(0).contains(QStringLiteral("17/12/2025")));
        // With the record gone, the defaults apply: A4 and the default company name.
        store->remove("settings", 1);
        const PdfProbe defaults(buildInvoicePdf(*store, requestWith(1), clock));
        QVERIFY(sameSize(defaults.pageSize(0), {210, 297}));
        QVERIFY(defaults.text(0).contains(QStringLiteral("Multiservice")));
    }

    // ---- Saving ---------------------------------------------------------------------

    void saveFlow_data() {
        // Each row scripts the host and lists, in order, every message the dialogs must show.
        QTest::addColumn<bool>("available");
        QTest::addColumn<QString>("dialog"); // "path", "cancel", "error"
        QTest::addColumn<bool>("commandFails");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("result"); // "path", "name" or empty
        // {path} is replaced with the chosen path before comparison.
        const QString location =
            QStringLiteral("Le fichier PDF sera généré à cet emplacement exact :\n{path}");
        const QString fallback = QStringLiteral("La boîte de dialogue d’enregistrement de l’application n’a "
                                                "pas pu enregistrer la facture. Le PDF sera "
                                                "généré avec la méthode navigateur.");
        const QString browser =
            QStringLiteral("Mode navigateur : le fichier sera enregistré avec le nom suivant "
                           ":\nFG-20251214-090500.pdf\n\nL’emplacement "
                           "exact dépend du dossier de téléchargement configuré dans le navigateur.");
        // Saved at the chosen path: the location message, then success.
        QTest::newRow("saved") << true << "path" << false
                               << QStringList{location,
                                              QStringLiteral("Facture PDF générée avec succès :\n{path}")}
                               << "path";
        // Cancelling shows one message and writes nothing.
        QTest::newRow("cancelled")
            << true << "cancel" << false
            << QStringList{QStringLiteral(
                   "Génération de la facture annulée : aucun emplacement n’a été choisi.")}
            << "";
        // A failed dialog falls back to the browser method, which saves by name into downloads.
        QTest::newRow("dialog fails") << true << "error" << false << QStringList{fallback, browser} << "name";
        // A failed write after a chosen path also falls back, after the location message.
        QTest::newRow("command fails")
            << true << "path" << true << QStringList{location, fallback, browser} << "name";
        // Without a host, no dialog is shown; the browser method is used directly.
        QTest::newRow("no host") << false << "" << false << QStringList{browser} << "name";
    }
    void saveFlow() {
        QFETCH(bool, available);
        QFETCH(QString, dialog);
        QFETCH(bool, commandFails);
        QFETCH(QStringList, messages);
        QFETCH(QString, result);
        QFile::remove(diagnosticLog::path());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("choisi.pdf"));
        // A downloads folder with a non-ASCII name, created so FakeHost can write into it.
        const QString downloads = dir.filePath(QStringLiteral("Téléchargements"));
        QDir().mkpath(downloads);
        FakeHost host(downloads);
        host.available = available;
        if (dialog == QLatin1String("path"))
            host.chooseSavePath(path);
        else if (dialog == QLatin1String("cancel"))
            host.cancelSave();
        else if (dialog == QLatin1String("error"))
            host.failSaveDialog(QStringLiteral("no portal"));
        if (commandFails)
            host.failNextCommand(QStringLiteral("Permission denied (os error 13)"));
        ScriptedDialogs dialogs;
        // Holds a NUL and high bytes; sizeof − 1 drops only the final terminator, so the file must
        // match byte for byte.
        static const char raw[] = "%PDF-1.3\n\x00\xFF\x80 bytes";
        const QByteArray pdf(raw, sizeof raw - 1);

        const std::optional<QString> saved =
            saveInvoicePdf(host, dialogs, pdf, QStringLiteral("FG-20251214-090500"));

        // Puts the temporary path into the expected messages.
        for (QString& m : messages)
            m.replace(QLatin1String("{path}"), path);
        QCOMPARE(dialogs.texts(), messages);
        // Every message box carries the same title.
        for (const auto& r : dialogs.requests())
            QCOMPARE(r.title, QStringLiteral("MESSAGE IMPORTANT"));
        // The save dialog offers the invoice name as its default and a single PDF filter.
        if (!host.saveDialogs.isEmpty()) {
            QCOMPARE(host.saveDialogs[0].title, QStringLiteral("Choisir l’emplacement de la facture PDF"));
            QCOMPARE(host.saveDialogs[0].defaultPath, QStringLiteral("FG-20251214-090500.pdf"));
            QCOMPARE(host.saveDialogs[0].filters.size(), size_t(1));
            QCOMPARE(host.saveDialogs[0].filters[0].name, QStringLiteral("Fichier PDF"));
            QCOMPARE(host.saveDialogs[0].filters[0].extensions, QStringList{QStringLiteral("pdf")});
        }
        // A save dialog is shown exactly when the host is available.
        QCOMPARE(host.saveDialogs.isEmpty(), !available);
        // With no result, nothing is returned, run or downloaded, and no file exists.
        if (result.isEmpty()) {
            QVERIFY(!saved);
            QVERIFY(host.commands.isEmpty() && host.downloads.isEmpty());
            QVERIFY(!QFile::exists(path));
            return;
        }
        // value(0) gives an empty path when nothing was downloaded, so the open below fails.
        const QString written = result == QLatin1String("path") ? path : host.downloads.value(0);
        QCOMPARE(*saved, result == QLatin1String("path") ? path : QStringLiteral("FG-20251214-090500.pdf"));
        QFile file(written);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), pdf);
        // The chosen path exists only when the file was saved there.
        QCOMPARE(QFile::exists(path), result == QLatin1String("path"));
        // The dialog's and the command's error texts reach the log exactly when each failed.
        QCOMPARE(readLog().contains(QStringLiteral("no portal")), dialog == QLatin1String("error"));
        QCOMPARE(readLog().contains(QStringLiteral("os error 13")), commandFails);
    }

    void downloadFailureIsNotReportedAsSuccess() {
        QTemporaryDir dir;
        // The downloads folder "absent" is never created, so the browser method cannot write.
        FakeHost host(dir.filePath(QStringLiteral("absent")));
        host.available = false;
        ScriptedDialogs dialogs;
        // No path is returned, and the last message says the file was not saved.
        QVERIFY(!saveInvoicePdf(host, dialogs, QByteArray("%PDF"), QStringLiteral("MS-1")));
        QCOMPARE(
            dialogs.lastText(),
            QStringLiteral("Le fichier PDF n’a pas pu être enregistré dans le dossier de téléchargement."));
    }

    void generateInvoicePdfSavesTheBuiltDocument() {
        TempStore store;
        QTemporaryDir dir;
        FakeHost host;
        host.chooseSavePath(dir.filePath(QStringLiteral("f.pdf")));
        ScriptedDialogs dialogs;
        const FixedClock clock(kNow);
        // Builds from the store's defaults and saves through the host in one call.
        const auto path = generateInvoicePdf(*store, host, dialogs, clock, requestWith(2));
        QCOMPARE(*path, dir.filePath(QStringLiteral("f.pdf")));
        QFile file(*path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const PdfProbe probe(file.readAll());
        // The saved file holds the built invoice, including its second article line.
        QVERIFY(probe.text(0).contains(QStringLiteral("Article2 1 100 100")));
    }
};

// No GUI application is needed: QImage and rendering work without a display.
QTEST_GUILESS_MAIN(TestDocuments)
#include "tst_Documents.moc"
