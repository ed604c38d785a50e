#include "documents/PdfWriter.h"

#include "documents/Win1252.h"

#include <hpdf.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace korivano {

namespace {

constexpr int kFontCount = 6;

int fontIndex(PdfFont font) {
    return static_cast<int>(font.family) * 2 + (font.bold ? 1 : 0);
}

const char* fontName(int index) {
    static const char* const names[kFontCount] = {"Times-Roman",    "Times-Bold", "Helvetica",
                                                  "Helvetica-Bold", "Courier",    "Courier-Bold"};
    return names[index];
}

double mmToPt(double mm) {
    return mm / kMmPerPt;
}

// No visible line is longer than this; the rest of a longer one lies past the page edge.
constexpr qsizetype kMaxDrawnBytes = 4096;

// Pages per node of the page tree, so documents of thousands of pages stay within
// libharu's array limits.
constexpr unsigned kPagesPerNode = 256;

// Logos are printed a few centimetres wide; more pixels only make the file heavier.
constexpr int kMaxImageSide = 1024;

} // namespace

FontFamily fontFamilyFromName(const QString& name) {
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("helvetica"))
        return FontFamily::Helvetica;
    if (n == QLatin1String("courier"))
        return FontFamily::Courier;
    return FontFamily::Times;
}

struct PdfWriter::Impl {
    HPDF_Doc doc = nullptr;
    HPDF_Page page = nullptr;
    double pageHeightPt = 0;
    std::optional<QString> error;
    std::array<HPDF_Font, kFontCount> fonts{};
    std::array<std::array<std::uint16_t, 256>, kFontCount> widths{};
    std::array<int, kFontCount> ascents{};
    std::array<int, kFontCount> descents{};
    // The state of the current page, to skip repeating operators.
    int currentFont = -1;
    double currentSize = -1;
    std::optional<Rgb> currentFill;
    std::optional<Rgb> currentStroke;
    double currentLineWidth = -1;

    static void HPDF_STDCALL onError(HPDF_STATUS errorNo, HPDF_STATUS detailNo, void* userData) {
        auto* self = static_cast<Impl*>(userData);
        if (!self->error) {
            char buffer[96];
            std::snprintf(buffer, sizeof buffer, "libharu error 0x%04X (detail %u)",
                          static_cast<unsigned>(errorNo), static_cast<unsigned>(detailNo));
            self->error = QString::fromLatin1(buffer);
        }
    }

    HPDF_Font font(int index) {
        if (!fonts[index]) {
            fonts[index] = HPDF_GetFont(doc, fontName(index), "WinAnsiEncoding");
            if (!fonts[index])
                return nullptr;
            for (int b = 0; b < 256; ++b) {
                const HPDF_BYTE byte = static_cast<HPDF_BYTE>(b);
                widths[index][b] =
                    static_cast<std::uint16_t>(HPDF_Font_TextWidth(fonts[index], &byte, 1).width);
            }
            ascents[index] = HPDF_Font_GetAscent(fonts[index]);
            descents[index] = HPDF_Font_GetDescent(fonts[index]);
        }
        return fonts[index];
    }

    void setFill(Rgb c) {
        if (currentFill == c)
            return;
        HPDF_Page_SetRGBFill(page, c.r / 255.f, c.g / 255.f, c.b / 255.f);
        currentFill = c;
    }
    void setStroke(Rgb c, double widthMm) {
        if (currentStroke != c) {
            HPDF_Page_SetRGBStroke(page, c.r / 255.f, c.g / 255.f, c.b / 255.f);
            currentStroke = c;
        }
        if (currentLineWidth != widthMm) {
            HPDF_Page_SetLineWidth(page, static_cast<HPDF_REAL>(mmToPt(widthMm)));
            currentLineWidth = widthMm;
        }
    }
    void setFont(int index, double sizePt) {
        if (currentFont == index && currentSize == sizePt)
            return;
        HPDF_Page_SetFontAndSize(page, font(index), static_cast<HPDF_REAL>(sizePt));
        currentFont = index;
        currentSize = sizePt;
    }
};

PdfWriter::PdfWriter()
    : d(std::make_unique<Impl>()) {
    d->doc = HPDF_New(&Impl::onError, d.get());
    if (!d->doc)
        throw PdfError("libharu could not create a document");
    HPDF_SetCompressionMode(d->doc, HPDF_COMP_ALL);
    HPDF_SetPagesConfiguration(d->doc, kPagesPerNode);
    for (int i = 0; i < kFontCount; ++i)
        d->font(i);
}

PdfWriter::~PdfWriter() {
    if (d->doc)
        HPDF_Free(d->doc);
}

void PdfWriter::addPage(double widthMm, double heightMm) {
    m_pageWidth = std::clamp(widthMm, 10.0, kMaxPageSideMm);
    m_pageHeight = std::clamp(heightMm, 10.0, kMaxPageSideMm);
    d->page = HPDF_AddPage(d->doc);
    if (!d->page)
        throw PdfError(d->error.value_or(QStringLiteral("libharu could not add a page")).toStdString());
    // Sides are limited in points; the conversion must not overshoot by a rounding.
    HPDF_Page_SetWidth(d->page, static_cast<HPDF_REAL>(std::min(mmToPt(m_pageWidth), 14400.0)));
    HPDF_Page_SetHeight(d->page, static_cast<HPDF_REAL>(std::min(mmToPt(m_pageHeight), 14400.0)));
    d->pageHeightPt = HPDF_Page_GetHeight(d->page);
    d->currentFont = -1;
    d->currentSize = -1;
    d->currentFill.reset();
    d->currentStroke.reset();
    d->currentLineWidth = -1;
    ++m_pageCount;
}

const std::array<std::uint16_t, 256>& PdfWriter::widths(PdfFont font) const {
    return d->widths[fontIndex(font)];
}
int PdfWriter::ascent(PdfFont font) const {
    return d->ascents[fontIndex(font)];
}
int PdfWriter::descent(PdfFont font) const {
    return d->descents[fontIndex(font)];
}

double PdfWriter::textWidth(const EncodedText& text, PdfFont font, double sizePt) const {
    const auto& w = widths(font);
    std::uint64_t units = 0;
    for (const char c : text)
        units += w[static_cast<unsigned char>(c)];
    return ptToMm(static_cast<double>(units) * sizePt / 1000.0);
}

double PdfWriter::textWidth(const QString& text, PdfFont font, double sizePt) const {
    return textWidth(toWin1252(text), font, sizePt);
}

std::vector<EncodedText> PdfWriter::wrap(const EncodedText& text, PdfFont font, double sizePt,
                                         double widthMm) const {
    const auto& w = widths(font);
    // Compare in font units to avoid rounding per character.
    const double limit = std::max(0.0, widthMm) / kMmPerPt * 1000.0 / sizePt + 1e-6;
    const std::uint32_t space = w[static_cast<unsigned char>(' ')];
    std::vector<EncodedText> out;

    auto units = [&](const char* begin, const char* end) {
        std::uint64_t u = 0;
        for (const char* p = begin; p != end; ++p)
            u += w[static_cast<unsigned char>(*p)];
        return static_cast<double>(u);
    };

    const char* const end = text.constData() + text.size();
    const char* paragraph = text.constData();
    while (true) {
        const char* paragraphEnd = std::find(paragraph, end, '\n');
        EncodedText line;
        double lineUnits = 0;
        const char* p = paragraph;
        while (p < paragraphEnd) {
            const char* gap = p;
            while (p < paragraphEnd && (*p == ' ' || *p == '\r'))
                ++p;
            if (p == paragraphEnd)
                break;
            const char* wordEnd = p;
            while (wordEnd < paragraphEnd && *wordEnd != ' ' && *wordEnd != '\r')
                ++wordEnd;
            const double wordUnits = units(p, wordEnd);
            // The blanks between two words stay as many as given ("NIF: 1  STAT: 2"
            // is laid out with two); only those where the line breaks are dropped.
            const auto blanks = static_cast<qsizetype>(p - gap);
            const double gapUnits = static_cast<double>(space) * static_cast<double>(blanks);
            if (!line.isEmpty() && lineUnits + gapUnits + wordUnits <= limit) {
                line.append(blanks, ' ');
                line.append(p, wordEnd - p);
                lineUnits += gapUnits + wordUnits;
            } else {
                if (!line.isEmpty())
                    out.push_back(line);
                line.clear();
                lineUnits = 0;
                // A word wider than the width is cut into pieces that fit.
                const char* q = p;
                while (q < wordEnd) {
                    const char* pieceEnd = q;
                    double pieceUnits = 0;
                    while (pieceEnd < wordEnd) {
                        const double u = w[static_cast<unsigned char>(*pieceEnd)];
                        if (pieceEnd != q && pieceUnits + u > limit)
                            break;
                        pieceUnits += u;
                        ++pieceEnd;
                    }
                    if (pieceEnd < wordEnd) {
                        out.emplace_back(q, pieceEnd - q);
                    } else {
                        line = EncodedText(q, pieceEnd - q);
                        lineUnits = pieceUnits;
                    }
                    q = pieceEnd;
                }
            }
            p = wordEnd;
        }
        out.push_back(line);
        if (paragraphEnd == end)
            break;
        paragraph = paragraphEnd + 1;
    }
    // An empty text is one empty line; trailing empty lines add nothing visible.
    while (out.size() > 1 && out.back().isEmpty())
        out.pop_back();
    return out;
}

std::vector<EncodedText> PdfWriter::wrap(const QString& text, PdfFont font, double sizePt,
                                         double widthMm) const {
    // Line breaks survive the encoding as blanks would not: split first.
    QString normalized = text;
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    std::vector<EncodedText> out;
    const QStringList paragraphs = normalized.split(QLatin1Char('\n'));
    for (const QString& paragraph : paragraphs) {
        auto lines = wrap(toWin1252(paragraph), font, sizePt, widthMm);
        out.insert(out.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
    }
    while (out.size() > 1 && out.back().isEmpty())
        out.pop_back();
    return out;
}

void PdfWriter::text(double x, double y, const EncodedText& text, PdfFont font, double sizePt, Align align) {
    lines(x, y, {text}, font, sizePt, 0, align);
}

void PdfWriter::text(double x, double y, const QString& text, PdfFont font, double sizePt, Align align) {
    lines(x, y, {toWin1252(text)}, font, sizePt, 0, align);
}

void PdfWriter::lines(double x, double y, const std::vector<EncodedText>& lines, PdfFont font, double sizePt,
                      double pitchMm, Align align) {
    if (!d->page || lines.empty())
        return;
    const int index = fontIndex(font);
    d->setFont(index, sizePt);
    d->setFill(m_textColor);
    HPDF_Page_BeginText(d->page);
    double baseline = y;
    for (const EncodedText& original : lines) {
        if (!original.isEmpty()) {
            const EncodedText line =
                original.size() > kMaxDrawnBytes ? original.left(kMaxDrawnBytes) : original;
            double left = x;
            if (align != Align::Left) {
                const double width = textWidth(line, font, sizePt);
                left = align == Align::Center ? x - width / 2 : x - width;
            }
            HPDF_Page_TextOut(d->page, static_cast<HPDF_REAL>(mmToPt(left)),
                              static_cast<HPDF_REAL>(d->pageHeightPt - mmToPt(baseline)), line.constData());
        }
        baseline += pitchMm;
    }
    HPDF_Page_EndText(d->page);
}

void PdfWriter::rect(double x, double y, double w, double h, std::optional<Rgb> fill,
                     std::optional<Rgb> stroke, double strokeWidthMm) {
    if (!d->page || (!fill && !stroke))
        return;
    if (fill)
        d->setFill(*fill);
    if (stroke)
        d->setStroke(*stroke, strokeWidthMm);
    HPDF_Page_Rectangle(d->page, static_cast<HPDF_REAL>(mmToPt(x)),
                        static_cast<HPDF_REAL>(d->pageHeightPt - mmToPt(y + h)),
                        static_cast<HPDF_REAL>(mmToPt(w)), static_cast<HPDF_REAL>(mmToPt(h)));
    if (fill && stroke)
        HPDF_Page_FillStroke(d->page);
    else if (fill)
        HPDF_Page_Fill(d->page);
    else
        HPDF_Page_Stroke(d->page);
}

std::optional<QString> PdfWriter::image(double x, double y, double w, double h, const QByteArray& data,
                                        ImageKind kind) {
    if (!d->page)
        return QStringLiteral("no page to draw on");
    QImage decoded;
    if (!decoded.loadFromData(data, kind == ImageKind::Png ? "PNG" : "JPEG"))
        return kind == ImageKind::Png ? QStringLiteral("PNG image could not be decoded")
                                      : QStringLiteral("JPEG image could not be decoded");

    // An error raised while embedding belongs to the image alone: it must not
    // condemn the rest of the document.
    const std::optional<QString> earlier = d->error;
    HPDF_Image image = nullptr;
    if (kind == ImageKind::Jpeg) {
        image = HPDF_LoadJpegImageFromMem(d->doc, reinterpret_cast<const HPDF_BYTE*>(data.constData()),
                                          static_cast<HPDF_UINT>(data.size()));
        if (!image) {
            HPDF_ResetError(d->doc);
            d->error = earlier;
        }
    }
    if (!image) {
        // PNG transparency is flattened onto white (libharu would store the alpha
        // mask uncompressed); the pixels go in as compressed raw RGB.
        if (decoded.width() > kMaxImageSide || decoded.height() > kMaxImageSide)
            decoded =
                decoded.scaled(kMaxImageSide, kMaxImageSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        const QImage argb = decoded.convertToFormat(QImage::Format_ARGB32);
        if (argb.isNull())
            return QStringLiteral("image could not be converted");
        QByteArray rgb;
        rgb.resize(static_cast<qsizetype>(argb.width()) * argb.height() * 3);
        char* out = rgb.data();
        for (int row = 0; row < argb.height(); ++row) {
            const auto* px = reinterpret_cast<const QRgb*>(argb.constScanLine(row));
            for (int col = 0; col < argb.width(); ++col) {
                const int a = qAlpha(px[col]);
                *out++ = static_cast<char>((qRed(px[col]) * a + 255 * (255 - a)) / 255);
                *out++ = static_cast<char>((qGreen(px[col]) * a + 255 * (255 - a)) / 255);
                *out++ = static_cast<char>((qBlue(px[col]) * a + 255 * (255 - a)) / 255);
            }
        }
        image = HPDF_LoadRawImageFromMem(d->doc, reinterpret_cast<const HPDF_BYTE*>(rgb.constData()),
                                         static_cast<HPDF_UINT>(argb.width()),
                                         static_cast<HPDF_UINT>(argb.height()), HPDF_CS_DEVICE_RGB, 8);
        if (!image) {
            const QString why = d->error.value_or(QStringLiteral("libharu refused the image"));
            HPDF_ResetError(d->doc);
            d->error = earlier;
            return why;
        }
    }
    HPDF_Page_DrawImage(d->page, image, static_cast<HPDF_REAL>(mmToPt(x)),
                        static_cast<HPDF_REAL>(d->pageHeightPt - mmToPt(y + h)),
                        static_cast<HPDF_REAL>(mmToPt(w)), static_cast<HPDF_REAL>(mmToPt(h)));
    return std::nullopt;
}

QByteArray PdfWriter::finish() {
    if (m_pageCount == 0)
        addPage(210, 297);
    if (!d->error && HPDF_SaveToStream(d->doc) == HPDF_OK && !d->error) {
        HPDF_UINT32 size = HPDF_GetStreamSize(d->doc);
        QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
        if (HPDF_GetContents(d->doc, reinterpret_cast<HPDF_BYTE*>(bytes.data()), &size) == HPDF_OK &&
            !d->error) {
            bytes.resize(static_cast<qsizetype>(size));
            return bytes;
        }
    }
    throw PdfError(d->error.value_or(QStringLiteral("libharu could not save the document")).toStdString());
}

} // namespace korivano
