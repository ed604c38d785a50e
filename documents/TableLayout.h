#pragma once

#include "documents/PdfWriter.h"

#include <QString>

#include <optional>
#include <span>
#include <vector>

namespace korivano {

// How the cells of one section (head, body, total) look. Lengths in mm, size in pt.
struct CellStyle {
    PdfFont font;
    double fontSize = 10;
    Rgb textColor = kBlack;
    std::optional<Rgb> fill;   // white counts as none: the page is white already
    std::optional<Rgb> border; // none: no border lines
    double borderWidth = 0.2;
    double padding = 1.8;
    double minHeight = 0;
    Align align = Align::Left;
};

struct TableCell {
    TableCell() = default;
    TableCell(QString text, int span = 1, std::optional<Align> align = {}, std::optional<bool> bold = {})
        : text(std::move(text))
        , span(span)
        , align(align)
        , bold(bold) {}

    QString text;
    int span = 1; // columns covered
    std::optional<Align> align;
    std::optional<bool> bold;
};
using TableRow = std::vector<TableCell>;

struct TableOptions {
    double left = 0;                  // mm
    std::vector<double> columnWidths; // mm; they make the table's width
    double topMargin = 0;             // where a continuation page starts
    double bottomMargin = 0;          // distance from the page bottom that rows must not cross
    double lineFactor = 1.15;         // line pitch in font sizes
    TableRow head;
    CellStyle headStyle;
    CellStyle bodyStyle;
    // Per-column alignment of body cells; missing entries use the body style's.
    std::vector<Align> bodyAlign;
};

// A grid table drawn row by row, so that rows can be streamed from the database.
// A row that crosses the bottom margin moves to a new page of the same size,
// which starts at the top margin with the head row repeated. The head row is
// drawn together with the first row after it, so a head is never left alone at
// the foot of a page; a row taller than a whole page is split between pages.
// Text is top-aligned and wrapped inside its cell. A head cell whose word is
// wider than its column draws its text smaller until the word fits, rather
// than break the word.
class TableLayout {
public:
    TableLayout(PdfWriter& writer, TableOptions options);

    // Starts the table with its top edge at y on the current page.
    void begin(double y);
    void addRow(const TableRow& row);
    void addRow(const TableRow& row, const CellStyle& style);
    // A body row of plain cells, one per column, already encoded.
    void addRow(std::span<const EncodedText> row);
    // Draws a head still pending (a table without rows) and gives the y of the
    // table's bottom edge on the page where it ends.
    double end();

    double width() const;
    // Column widths from fractions of a total width.
    static std::vector<double> fractionWidths(const std::vector<double>& fractions, double totalWidth);

private:
    struct PreparedCell {
        double x = 0;
        double width = 0;
        Align align = Align::Left;
        PdfFont font;
        double size = 0; // pt
        std::vector<EncodedText> lines;
    };
    std::vector<PreparedCell> prepare(const TableRow& row, const CellStyle& style,
                                      const std::vector<Align>* columnAlign,
                                      bool shrinkToWords = false) const;
    void place(const std::vector<PreparedCell>& cells, const CellStyle& style);
    double rowHeight(const std::vector<PreparedCell>& cells, const CellStyle& style, size_t fromLine) const;
    void drawRow(const std::vector<PreparedCell>& cells, const CellStyle& style, size_t fromLine,
                 size_t lineCount, double height);
    void drawHead();
    void newPage();
    double limit() const;
    double lineHeight(const CellStyle& style) const { return ptToMm(style.fontSize) * m_options.lineFactor; }

    PdfWriter& m_writer;
    TableOptions m_options;
    std::vector<PreparedCell> m_head;
    double m_headHeight = 0;
    double m_y = 0;
    bool m_headPending = false;
    bool m_atPageTop = false;    // nothing of this table on the page yet but a pending head
    std::vector<double> m_edges; // the cell edges of the row being drawn, kept for its room
};

// Content-based column widths: wider content gets a wider column, and the
// columns always fill the given width. Feed it every row (head included) with
// the style it is drawn in, then ask for the widths.
class ContentWidths {
public:
    ContentWidths(const PdfWriter& writer, size_t columns);
    void add(const TableRow& row, const CellStyle& style);
    // Plain cells, one per column, already encoded.
    void add(std::span<const EncodedText> row, const CellStyle& style);
    // Each column wants its widest single-line text plus padding. When the wishes
    // fit, the spare width is shared in proportion to them. When they do not, every
    // column keeps at least its widest word plus padding, so that a word is cut
    // only when it alone is wider than its column, and what is missing is taken
    // from the widest columns first. When even the words do not fit, the widest
    // words give way first.
    std::vector<double> widths(double totalWidth) const;

private:
    void measure(size_t column, const EncodedText& text, PdfFont font, const CellStyle& style);

    const PdfWriter& m_writer;
    std::vector<double> m_natural; // widest line plus padding, per column
    std::vector<double> m_word;    // widest word plus padding, per column
};

} // namespace korivano
