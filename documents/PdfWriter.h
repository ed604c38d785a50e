#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

namespace korivano {

// A failure of the PDF writer. what() is technical, for the diagnostic log.
class PdfError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class FontFamily { Times, Helvetica, Courier };
// "helvetica" and "courier" name their family; anything else is Times.
FontFamily fontFamilyFromName(const QString& name);

struct PdfFont {
    FontFamily family = FontFamily::Times;
    bool bold = false;

    bool operator==(const PdfFont&) const = default;
};

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;

    bool operator==(const Rgb&) const = default;
};
inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kWhite{255, 255, 255};

enum class Align { Left, Center, Right };

enum class ImageKind { Png, Jpeg };

// Text is encoded once (toWin1252) and then measured, wrapped and drawn as bytes.
using EncodedText = QByteArray;

// Where the unbreakable run of encoded text that starts at p (not a blank)
// ends: at the next blank, except that an opening guillemet keeps the next word
// with it and a closing one stays with the word before, so "« premium »" never
// breaks inside. The wrapping and the content widths both break text by it.
const char* unbreakableEnd(const char* p, const char* end);

// "Page 2 / 5"
QString pageNumberText(int page, int pageCount);

inline constexpr double kMmPerPt = 25.4 / 72.0;
inline double ptToMm(double pt) {
    return pt * kMmPerPt;
}

// A document written with libharu in millimetres from the top-left corner of the
// page; text positions are baselines. Fonts are the PDF standard fonts (not
// embedded) in WinAnsiEncoding; widths come from their published metrics, and a
// font is added to the document when it is first drawn with. Content streams
// are compressed as each page is finished, so a long document keeps only
// compressed pages in memory.
//
// libharu reports errors through a C callback: the first one is recorded and
// finish() throws it as a PdfError, so no exception ever crosses the C code.
class PdfWriter {
public:
    PdfWriter();
    ~PdfWriter();
    PdfWriter(const PdfWriter&) = delete;
    PdfWriter& operator=(const PdfWriter&) = delete;

    // Pages taller or wider than this are refused by PDF readers.
    static constexpr double kMaxPageSideMm = 14400 * kMmPerPt;

    // A new portrait page; later drawing goes to it. Sides are capped at kMaxPageSideMm.
    void addPage(double widthMm, double heightMm);
    double pageWidth() const { return m_pageWidth; }
    double pageHeight() const { return m_pageHeight; }
    int pageCount() const { return m_pageCount; }

    // Width in mm of encoded text.
    double textWidth(const EncodedText& text, PdfFont font, double sizePt) const;
    double textWidth(const QString& text, PdfFont font, double sizePt) const;
    // Per-byte widths in thousandths of the font size.
    const std::array<std::uint16_t, 256>& widths(PdfFont font) const;
    // Ascent and descent of the font, in thousandths of the font size (descent negative).
    int ascent(PdfFont font) const;
    int descent(PdfFont font) const;

    // Splits text into lines no wider than widthMm: line breaks in the text are
    // kept, lines break at blanks, runs of blanks between words stay as given
    // (those at a break and at either end of a line are dropped), and a word wider
    // than the width is cut into pieces that fit (at least one character per line,
    // so nothing is lost).
    std::vector<EncodedText> wrap(const EncodedText& text, PdfFont font, double sizePt, double widthMm) const;
    std::vector<EncodedText> wrap(const QString& text, PdfFont font, double sizePt, double widthMm) const;

    void setTextColor(Rgb color) { m_textColor = color; }
    // One line with its baseline at y; x is its left end, middle or right end.
    void text(double x, double y, const EncodedText& text, PdfFont font, double sizePt,
              Align align = Align::Left);
    void text(double x, double y, const QString& text, PdfFont font, double sizePt,
              Align align = Align::Left);
    // Lines one under the other, the first baseline at y.
    void lines(double x, double y, std::span<const EncodedText> lines, PdfFont font, double sizePt,
               double pitchMm, Align align = Align::Left);

    // A rectangle given by its top-left corner; filled and/or outlined.
    void rect(double x, double y, double w, double h, std::optional<Rgb> fill, std::optional<Rgb> stroke,
              double strokeWidthMm);

    // The cells of one table row side by side, edges[0] to edges.back() across
    // and y to y + h down: one fill, then the outline and the inner edges as one
    // path and one stroke, so that no shared edge is drawn twice.
    void gridRow(const std::vector<double>& edges, double y, double h, std::optional<Rgb> fill,
                 std::optional<Rgb> stroke, double strokeWidthMm);

    // Draws on every page once the document is finished and the page count is
    // known (page numbers, a loose sheet's reference), over what the page holds:
    // nothing already placed moves. The stamp draws with this writer as on any
    // page (pageWidth and pageHeight are the stamped page's) and must not add one.
    using PageStamp = std::function<void(PdfWriter& pdf, int page, int pageCount)>;
    void stampPages(PageStamp stamp) { m_stamp = std::move(stamp); }

    // Draws an image stretched into the box. data is the file content. Returns
    // the error text when the image cannot be decoded or embedded; nothing is
    // drawn then and the document stays valid.
    std::optional<QString> image(double x, double y, double w, double h, const QByteArray& data,
                                 ImageKind kind);

    // The finished document. Throws PdfError when libharu reported an error.
    QByteArray finish();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    double m_pageWidth = 0;
    double m_pageHeight = 0;
    int m_pageCount = 0;
    Rgb m_textColor = kBlack;
    PageStamp m_stamp;

    void stampEveryPage();
};

} // namespace korivano
