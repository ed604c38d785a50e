/*
 * Turns imported bytes into text, as UTF-8 or otherwise Windows-1252, and splits that text into
 * rows of trimmed cells. parseDelimitedText drops a BOM and the surrounding blanks, and picks the
 * delimiter from the first line. It then splits each line with quote handling, throws once the
 * rows, the cells of one line or the cells in all pass their limits, and hands the rows to
 * rowsToRecords.
 */
#include "modules/media/logic/DelimitedText.h"

#include <QStringDecoder>

#include <string>

namespace korivano {

namespace {

// Windows-1252 where it differs from Latin-1; its five unassigned bytes keep
// their Latin-1 code points, as web browsers decode them.
constexpr char16_t kWindows1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                           0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Each byte becomes one UTF-16 unit, so the string is sized to the byte count. Bytes 0x80–0x9F go
// through the table and all others keep their value (0xE9 gives U+00E9).
QString fromWindows1252(const QByteArray& bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        *out++ = QChar(b >= 0x80 && b < 0xA0 ? kWindows1252High[b - 0x80] : char16_t(b));
    }
    return text;
}

} // namespace

// A single invalid UTF-8 sequence anywhere sends the whole input to Windows-1252.
QString decodeImportText(const QByteArray& bytes) {
    // ConvertInitialBom keeps a leading BOM as U+FEFF instead of dropping it; parseDelimitedText
    // strips it.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return fromWindows1252(bytes);
}

namespace {

// Splits one line and hands each trimmed cell to take. A field without any
// quote is cut straight out of the line; only a field that holds a quote is
// rebuilt character by character.
template <typename Take> void splitLine(QStringView line, QChar delimiter, Take&& take) {
    qsizetype start = 0; // where the current field begins
    QString buffer;      // the field so far, once it has met a quote
    bool rebuilt = false;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        // The first quote of a field switches it to rebuilding, starting from the text before the
        // quote. For example, a "b""c" d gives a b"c d.
        if (c == u'"') {
            if (!rebuilt) {
                buffer = line.sliced(start, i - start).toString();
                rebuilt = true;
            }
            // Inside quotes, a doubled quote stands for one literal quote.
            if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
                buffer += u'"';
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == delimiter && !quoted) {
            take(rebuilt ? buffer.trimmed() : line.sliced(start, i - start).trimmed().toString());
            rebuilt = false;
            start = i + 1;
        } else if (rebuilt) {
            buffer += c;
        }
    }
    // The last field is always taken, so an empty line gives one empty cell and a,b, gives three
    // cells.
    take(rebuilt ? buffer.trimmed() : line.sliced(start).trimmed().toString());
}

} // namespace

QStringList splitDelimitedLine(QStringView line, QChar delimiter) {
    QStringList cells;
    splitLine(line, delimiter, [&cells](QString&& cell) { cells << std::move(cell); });
    return cells;
}

// Counts include delimiters inside quotes. Only a strictly larger count wins, so ties go to the
// earlier candidate, and a line with none of them gives a tab. For example, a;b,c;d gives ';' (2
// against 1).
QChar chooseDelimiter(QStringView firstLine) {
    const QChar candidates[] = {u'\t', u';', u','};
    QChar best = candidates[0];
    qsizetype most = firstLine.count(best);
    for (const QChar c : {candidates[1], candidates[2]}) {
        const qsizetype n = firstLine.count(c);
        if (n > most) {
            most = n;
            best = c;
        }
    }
    return best;
}

std::vector<ImportRecord> parseDelimitedText(const QString& input) {
    QStringView text(input);
    if (text.startsWith(u'\uFEFF'))
        text = text.mid(1);
    // Trimming also drops blank lines at both ends, so the last segment never ends in a feed;
    // blank input gives no records.
    text = text.trimmed();
    if (text.isEmpty())
        return {};

    // A feed of -1 means the line runs to the end. A trailing CR is dropped so that CRLF files
    // split the same way.
    const auto lineAt = [&text](qsizetype from, qsizetype feed) {
        QStringView line = text.mid(from, (feed < 0 ? text.size() : feed) - from);
        if (line.endsWith(u'\r'))
            line.chop(1);
        return line;
    };
    const QChar delimiter = chooseDelimiter(lineAt(0, text.indexOf(u'\n')));

    std::vector<SheetRow> rows;
    // The reservation is capped, so a huge count of feeds does not allocate before the limit
    // throws.
    rows.reserve(static_cast<size_t>(std::min<qint64>(text.count(u'\n'), kMaxListRows)) + 1);
    size_t width = 1; // cells of the longest row so far: rows are mostly alike
    qint64 cells = 0;
    for (qsizetype from = 0; from <= text.size();) {
        const qsizetype feed = text.indexOf(u'\n', from);
        // Checked before adding a row, so the header plus kMaxListRows rows are allowed.
        if (static_cast<qint64>(rows.size()) > kMaxListRows) // the header and kMaxListRows rows
            throw ListTooLong("the list holds more than " + std::to_string(kMaxListRows) + " rows");
        SheetRow& row = rows.emplace_back();
        row.reserve(width);
        splitLine(lineAt(from, feed), delimiter, [&row](QString&& cell) {
            // Throws on the cell that would go beyond kMaxLineCells in one row.
            if (static_cast<qsizetype>(row.size()) == kMaxLineCells)
                throw ListBeyondBounds("a line holds more than " + std::to_string(kMaxLineCells) + " cells");
            row.emplace_back(std::move(cell));
        });
        cells += static_cast<qint64>(row.size());
        // The running total over all rows, checked after each line.
        if (cells > kMaxListCells)
            throw ListBeyondBounds("the list holds more than " + std::to_string(kMaxListCells) + " cells");
        width = std::max(width, row.size());
        if (feed < 0)
            break;
        from = feed + 1;
    }
    return rowsToRecords(rows);
}

} // namespace korivano
