/*
 * Lays out grid tables row by row on PdfWriter pages, and computes content-based column widths for
 * them. Each row is first prepared into cells that hold a position, width, font, size and wrapped
 * lines. place() then decides whether the row fits above limit(), and if so draws it together with
 * any pending head. Otherwise it moves the row to a new page, or splits a row taller than a page
 * into slices of lines. m_y, m_headPending and m_atPageTop carry this state between calls, so
 * begin must come first, then addRow calls, then end. ContentWidths collects per-column line and
 * word widths from every row before widths() shares out a total.
 */
#include "documents/TableLayout.h"

#include "documents/Win1252.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace korivano {

namespace {

// Sums the per-byte widths in thousandths of the font size. The mm value is units × sizePt / 1000,
// then ptToMm; for example, 500 units at 10 pt is 5 pt, about 1.76 mm.
std::uint64_t units(const PdfWriter& writer, PdfFont font, const char* begin, const char* end) {
    const auto& w = writer.widths(font);
    std::uint64_t u = 0;
    for (const char* p = begin; p != end; ++p)
        u += w[static_cast<unsigned char>(*p)];
    return u;
}

// The widest word of one line, in font units, as the wrapping finds words.
std::uint64_t widestWordUnits(const PdfWriter& writer, PdfFont font, const char* p, const char* end) {
    std::uint64_t widest = 0;
    while (p < end) {
        // Blanks and carriage returns only separate words. unbreakableEnd keeps a guillemet with
        // its word, so the widest word matches what wrap will refuse to break.
        if (*p == ' ' || *p == '\r') {
            ++p;
            continue;
        }
        const char* wordEnd = unbreakableEnd(p, end);
        widest = std::max(widest, units(writer, font, p, wordEnd));
        p = wordEnd;
    }
    return widest;
}

} // namespace

TableLayout::TableLayout(PdfWriter& writer, TableOptions options)
    : m_writer(writer)
    , m_options(std::move(options)) {
    // The head is prepared once, with shrinking on and without body alignment. Its height is
    // computed once as well, because every repetition on a later page is identical.
    m_head = prepare(m_options.head, m_options.headStyle, nullptr, true);
    m_headHeight = rowHeight(m_head, m_options.headStyle, 0);
}

double TableLayout::width() const {
    return std::accumulate(m_options.columnWidths.begin(), m_options.columnWidths.end(), 0.0);
}

// The fractions are not normalised: {0.25, 0.75} of 180 gives 45 and 135, but fractions summing
// past 1 give a table wider than totalWidth.
std::vector<double> TableLayout::fractionWidths(const std::vector<double>& fractions, double totalWidth) {
    std::vector<double> out;
    out.reserve(fractions.size());
    for (const double f : fractions)
        out.push_back(f * totalWidth);
    return out;
}

double TableLayout::limit() const {
    return m_writer.pageHeight() - m_options.bottomMargin;
}

std::vector<TableLayout::PreparedCell> TableLayout::prepare(const TableRow& row, const CellStyle& style,
                                                            const std::vector<Align>* columnAlign,
                                                            bool shrinkToWords) const {
    const auto& widths = m_options.columnWidths;
    std::vector<PreparedCell> cells;
    double x = m_options.left;
    size_t column = 0;
    size_t index = 0;
    // The loop walks columns rather than cells. Missing cells become empty ones, so every row
    // covers every column, and cells left over once the columns are used up are ignored.
    while (column < widths.size()) {
        const TableCell empty;
        const TableCell& cell = index < row.size() ? row[index] : empty;
        ++index;
        // Span is at least 1 and never runs past the last column. With 4 columns, a span of 5
        // starting at column 2 becomes 2.
        const size_t span =
            std::clamp<size_t>(static_cast<size_t>(std::max(cell.span, 1)), 1, widths.size() - column);
        PreparedCell p;
        p.x = x;
        for (size_t c = column; c < column + span; ++c)
            p.width += widths[c];
        p.font = style.font;
        if (cell.bold)
            p.font.bold = *cell.bold;
        // An alignment set on the cell wins, then the per-column alignment, then the style's.
        if (cell.align)
            p.align = *cell.align;
        else if (columnAlign && column < columnAlign->size())
            p.align = (*columnAlign)[column];
        else
            p.align = style.align;
        // room can be zero or negative when the padding is wider than the cell; shrinking is
        // skipped then and wrap gets that width as it is.
        const double room = p.width - 2 * style.padding;
        p.size = style.fontSize;
        if (shrinkToWords && room > 0) {
            // "NBR" over a narrow column reads whole in a smaller size, never as "NB" and "R".
            std::uint64_t widest = 0;
            for (const QString& paragraph : cell.text.split(QLatin1Char('\n'))) {
                const EncodedText encoded = toWin1252(paragraph);
                widest = std::max(widest, widestWordUnits(m_writer, p.font, encoded.constData(),
                                                          encoded.constData() + encoded.size()));
            }
            const double word = ptToMm(static_cast<double>(widest) * style.fontSize / 1000.0);
            if (word > room)
                p.size = std::max(1.0, style.fontSize * room / word * 0.999);
        }
        p.lines = m_writer.wrap(cell.text, p.font, p.size, room);
        x += p.width;
        column += span;
        cells.push_back(std::move(p));
    }
    return cells;
}

// Counts only the lines from fromLine onwards of the tallest cell. Example: 3 lines with a 4.06 mm
// pitch and 1.8 mm padding give 12.18 + 3.6 = 15.78 mm, or minHeight if that is larger.
double TableLayout::rowHeight(const std::vector<PreparedCell>& cells, const CellStyle& style,
                              size_t fromLine) const {
    size_t lines = 0;
    for (const PreparedCell& c : cells)
        lines = std::max(lines, c.lines.size() > fromLine ? c.lines.size() - fromLine : 0);
    return std::max(style.minHeight, static_cast<double>(lines) * lineHeight(style) + 2 * style.padding);
}

void TableLayout::drawRow(const std::vector<PreparedCell>& cells, const CellStyle& style, size_t fromLine,
                          size_t lineCount, double height) {
    // White counts as no fill, so nothing is painted over the white page.
    const std::optional<Rgb> fill = style.fill == kWhite ? std::nullopt : style.fill;
    if (!cells.empty()) {
        // The edges are the left of the first cell, then each cell's right edge. This works
        // because prepare places the cells side by side without gaps.
        m_edges.clear();
        m_edges.push_back(cells.front().x);
        for (const PreparedCell& c : cells)
            m_edges.push_back(c.x + c.width);
        // The grid is drawn before the text, so the text lands on top of the fill.
        m_writer.gridRow(m_edges, m_y, height, fill, style.border, style.borderWidth);
    }

    const double lh = lineHeight(style);
    m_writer.setTextColor(style.textColor);
    for (const PreparedCell& c : cells) {
        // A cell with fewer lines than this slice starts at draws nothing, but its grid cell is
        // still drawn.
        if (fromLine >= c.lines.size())
            continue;
        const std::span<const EncodedText> slice(c.lines.data() + fromLine,
                                                 std::min(lineCount, c.lines.size() - fromLine));
        // The glyphs sit in the middle of their line box.
        const double size = ptToMm(c.size);
        const double ascent = m_writer.ascent(c.font) / 1000.0 * size;
        const double glyphs = (m_writer.ascent(c.font) - m_writer.descent(c.font)) / 1000.0 * size;
        // The glyph box, ascent minus descent, is centred in the line box, and the baseline is
        // then ascent below its top. With lh 4.06 mm and glyphs 3.5 mm, the baseline sits 0.28 mm
        // plus ascent below the padding.
        const double baseline = m_y + style.padding + (lh - glyphs) / 2 + ascent;
        double x = c.x + style.padding;
        // lines() takes x as the left end, middle or right end, so the anchor follows the
        // alignment; centred text ignores the padding.
        if (c.align == Align::Center)
            x = c.x + c.width / 2;
        else if (c.align == Align::Right)
            x = c.x + c.width - style.padding;
        m_writer.lines(x, baseline, slice, c.font, c.size, lh, c.align);
    }
}

void TableLayout::drawHead() {
    // SIZE_MAX draws every head line, since the head is never split.
    drawRow(m_head, m_options.headStyle, 0, SIZE_MAX, m_headHeight);
    m_y += m_headHeight;
    m_headPending = false;
}

void TableLayout::newPage() {
    // A continuation page takes the current page's size.
    m_writer.addPage(m_writer.pageWidth(), m_writer.pageHeight());
    m_y = m_options.topMargin;
    m_headPending = true;
    // m_atPageTop makes place split a row instead of opening yet another page when it still does
    // not fit here, which stops an endless loop.
    m_atPageTop = true;
}

void TableLayout::begin(double y) {
    m_y = y;
    m_headPending = true;
    m_atPageTop = false;
    // m_atPageTop stays false after begin. A first row that does not fit below a head that does
    // therefore moves with the head to a new page instead of being split.
    if (m_y + m_headHeight > limit())
        newPage();
}

void TableLayout::addRow(const TableRow& row) {
    addRow(row, m_options.bodyStyle);
}

void TableLayout::addRow(const TableRow& row, const CellStyle& style) {
    place(prepare(row, style, &m_options.bodyAlign), style);
}

// Encoded rows have no spans, bold or shrinking: one text per column, wrapped in the body style,
// with missing columns left empty.
void TableLayout::addRow(std::span<const EncodedText> row) {
    const CellStyle& style = m_options.bodyStyle;
    const auto& widths = m_options.columnWidths;
    std::vector<PreparedCell> cells(widths.size());
    double x = m_options.left;
    for (size_t column = 0; column < widths.size(); ++column) {
        PreparedCell& p = cells[column];
        p.x = x;
        p.width = widths[column];
        p.font = style.font;
        p.size = style.fontSize;
        p.align = column < m_options.bodyAlign.size() ? m_options.bodyAlign[column] : style.align;
        p.lines = m_writer.wrap(column < row.size() ? row[column] : EncodedText(), p.font, style.fontSize,
                                p.width - 2 * style.padding);
        x += p.width;
    }
    place(cells, style);
}

void TableLayout::place(const std::vector<PreparedCell>& cells, const CellStyle& style) {
    size_t maxLines = 0;
    for (const PreparedCell& c : cells)
        maxLines = std::max(maxLines, c.lines.size());

    size_t from = 0;
    while (true) {
        // The head counts only while pending, so it needs room together with the row and is never
        // left alone at a page foot.
        const double head = m_headPending ? m_headHeight : 0;
        const double height = rowHeight(cells, style, from);
        // The 1e-9 tolerance lets a row that ends exactly at the limit, up to rounding, stay on
        // the page.
        if (m_y + head + height <= limit() + 1e-9) {
            if (m_headPending) {
                drawHead();
            }
            drawRow(cells, style, from, maxLines, height);
            m_y += height;
            m_atPageTop = false;
            return;
        }
        // The whole row moves to a new page and is tried again. newPage sets m_atPageTop, so a
        // second miss goes on to the split below.
        if (!m_atPageTop) {
            newPage();
            continue;
        }
        // Taller than a whole page: as many lines as fit here, the rest further on.
        const double lh = lineHeight(style);
        const double room = limit() - m_y - head - 2 * style.padding;
        // At least one line is placed even when none fits, so every pass makes progress. Example:
        // a room of 20 mm with a 4.06 mm pitch fits 4 lines.
        const size_t fit = std::max<size_t>(1, static_cast<size_t>(std::floor(room / lh + 1e-9)));
        // This is reached when the remaining lines fit but the row height still fails, which
        // happens when minHeight is taller than the room.
        if (from + fit >= maxLines) {
            // The rest fits in line count; only a minimum height kept it out. Draw it.
            if (m_headPending)
                drawHead();
            drawRow(cells, style, from, maxLines, height);
            m_y += height;
            m_atPageTop = false;
            return;
        }
        if (m_headPending)
            drawHead();
        // A slice keeps the style's minimum height, just as a whole row does.
        const double sliceHeight =
            std::max(style.minHeight, static_cast<double>(fit) * lh + 2 * style.padding);
        drawRow(cells, style, from, fit, sliceHeight);
        from += fit;
        // newPage makes the head pending again, so the next slice is drawn under a repeated head
        // starting from line from.
        newPage();
    }
}

double TableLayout::end() {
    if (m_headPending) {
        // A head pending for a table without rows gets a new page only if it does not fit and the
        // page already holds something.
        if (!m_atPageTop && m_y + m_headHeight > limit())
            newPage();
        drawHead();
    }
    return m_y;
}

// Both per-column maxima start at zero and only grow as rows are added.
ContentWidths::ContentWidths(const PdfWriter& writer, size_t columns)
    : m_writer(writer)
    , m_natural(columns, 0.0)
    , m_word(columns, 0.0) {}

void ContentWidths::add(const TableRow& row, const CellStyle& style) {
    size_t column = 0;
    for (const TableCell& cell : row) {
        if (column >= m_natural.size())
            break;
        // A cell spanning columns is not measured into any single column, but it still advances
        // column by its span.
        if (cell.span <= 1) {
            PdfFont font = style.font;
            if (cell.bold)
                font.bold = *cell.bold;
            measure(column, toWin1252(cell.text), font, style);
        }
        column += static_cast<size_t>(std::max(cell.span, 1));
    }
}

void ContentWidths::add(std::span<const EncodedText> row, const CellStyle& style) {
    // Encoded cells beyond the column count are ignored.
    for (size_t column = 0; column < row.size() && column < m_natural.size(); ++column)
        measure(column, row[column], style.font, style);
}

void ContentWidths::measure(size_t column, const EncodedText& text, PdfFont font, const CellStyle& style) {
    // Font units are summed per line and per word, and converted once.
    std::uint64_t widest = 0;
    std::uint64_t widestWord = 0;
    const char* const end = text.constData() + text.size();
    // The loop runs at least once, so empty text still records 0 plus padding for its column.
    for (const char* line = text.constData();;) {
        const char* lineEnd = std::find(line, end, '\n');
        widest = std::max(widest, units(m_writer, font, line, lineEnd));
        widestWord = std::max(widestWord, widestWordUnits(m_writer, font, line, lineEnd));
        if (lineEnd == end)
            break;
        line = lineEnd + 1;
    }
    const auto mm = [&](std::uint64_t units) {
        return ptToMm(static_cast<double>(units) * style.fontSize / 1000.0);
    };
    m_natural[column] = std::max(m_natural[column], mm(widest) + 2 * style.padding);
    m_word[column] = std::max(m_word[column], mm(widestWord) + 2 * style.padding);
}

namespace {

// Clamps level into [floor, wish]. floor wins even over a smaller wish, but widths() caps each
// floor at its wish first.
double levelledWidth(double wish, double floor, double level) {
    return std::max(floor, std::min(wish, level));
}

// The level at which the widths max(floor, min(wish, level)) add up to total:
// what is missing is taken from the widest columns first, each down to its
// floor. Needs sum(floor) <= total <= sum(wish).
double levelFor(const std::vector<double>& wish, const std::vector<double>& floor, double total) {
    auto sumAt = [&](double level) {
        double sum = 0;
        for (size_t i = 0; i < wish.size(); ++i)
            sum += levelledWidth(wish[i], floor[i], level);
        return sum;
    };
    // Bisects on the level; the sum grows with the level. Example: wish {60, 40, 20}, floor {10,
    // 10, 10} and a total of 100 settle at level 40, giving 40 + 40 + 20.
    double low = 0;
    double high = *std::max_element(wish.begin(), wish.end());
    for (int step = 0; step < 100 && high - low > 1e-9; ++step) {
        const double mid = (low + high) / 2;
        (sumAt(mid) > total ? high : low) = mid;
    }
    // Returning low keeps the sum at or just under total.
    return low;
}

std::vector<double> levelled(const std::vector<double>& wish, const std::vector<double>& floor,
                             double total) {
    const double level = levelFor(wish, floor, total);
    std::vector<double> out(wish.size());
    for (size_t i = 0; i < wish.size(); ++i)
        out[i] = levelledWidth(wish[i], floor[i], level);
    // The level is found to a nanometre; the widest column takes the remainder so
    // that the columns fill the width exactly.
    const double sum = std::accumulate(out.begin(), out.end(), 0.0);
    *std::max_element(out.begin(), out.end()) += total - sum;
    return out;
}

} // namespace

std::vector<double> ContentWidths::widths(double totalWidth) const {
    const size_t n = m_natural.size();
    if (n == 0)
        return {};
    std::vector<double> wish(n);
    std::vector<double> floor(n);
    for (size_t i = 0; i < n; ++i) {
        // Each wish is at least 1 mm, so no column is empty and the division below never divides
        // by zero.
        wish[i] = std::max(m_natural[i], 1.0);
        // The floor is capped at the wish, so floor never exceeds wish in the levelling.
        floor[i] = std::min(std::max(m_word[i], 1.0), wish[i]);
    }
    const double wishes = std::accumulate(wish.begin(), wish.end(), 0.0);
    // The wishes fit, so they are scaled up in proportion: {30, 20} over 100 mm give 60 and 40.
    if (wishes <= totalWidth) {
        std::vector<double> out(n);
        for (size_t i = 0; i < n; ++i)
            out[i] = wish[i] * totalWidth / wishes;
        return out;
    }
    // Every column keeps at least its widest word, so that no word is cut, and as
    // much of its single-line width as the page allows.
    if (std::accumulate(floor.begin(), floor.end(), 0.0) > totalWidth) {
        // Even the words do not fit side by side. A column whose widest word is
        // wider than its share at the level where they would has a word cut
        // whatever its width: it keeps no floor and gives way first, so that the
        // other columns keep their words whole.
        const double cut = levelFor(floor, std::vector<double>(n, 0.0), totalWidth);
        for (double& f : floor)
            if (f > cut + 1e-6)
                f = 0;
    }
    // Each column's wish is lowered to a common level, but never below its floor.
    return levelled(wish, floor, totalWidth);
}

} // namespace korivano
