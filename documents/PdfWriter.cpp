#include "documents/PdfWriter.h"

#include "documents/Win1252.h"

#include <hpdf.h>
// The page record and the stream and dictionary functions: content is written
// and deflated here, page by page, rather than through libharu's per-call API.
#include <hpdf_objects.h>
#include <hpdf_pages.h>
#include <hpdf_streams.h>
#include <hpdf_version.h>
#include <zlib.h>

// The page and dictionary records used below are those of this release.
static_assert(HPDF_VERSION_ID / 100 == 203, "check the page and dictionary records of this libharu");

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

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

// libharu allocates and frees thousands of small blocks for every document.
// Freeing them all at the end let the C library hand the top of the heap back
// to the system, and the next document fault it in again: most of an invoice's
// time went to the kernel. libharu's blocks come from this pool instead, per
// thread, and freed ones are kept (up to kKeepLimit) for the next document.
class BlockPool {
public:
    ~BlockPool() {
        for (void*& head : m_free) {
            while (head) {
                void* next = *static_cast<void**>(head);
                std::free(static_cast<Header*>(head) - 1);
                head = next;
            }
        }
    }

    void* allocate(std::size_t size) {
        const int cls = sizeClass(size);
        if (cls < 0) {
            auto* h = static_cast<Header*>(std::malloc(sizeof(Header) + size));
            if (!h)
                return nullptr;
            h->cls = kLarge;
            return h + 1;
        }
        if (void* block = m_free[cls]) {
            m_free[cls] = *static_cast<void**>(block);
            m_keptBytes -= blockSize(cls);
            return block;
        }
        auto* h = static_cast<Header*>(std::malloc(sizeof(Header) + blockSize(cls)));
        if (!h)
            return nullptr;
        h->cls = static_cast<std::uint32_t>(cls);
        return h + 1;
    }

    void release(void* block) {
        if (!block)
            return;
        Header* h = static_cast<Header*>(block) - 1;
        if (h->cls == kLarge || m_keptBytes + blockSize(static_cast<int>(h->cls)) > kKeepLimit) {
            std::free(h);
            return;
        }
        const int cls = static_cast<int>(h->cls);
        *static_cast<void**>(block) = m_free[cls];
        m_free[cls] = block;
        m_keptBytes += blockSize(cls);
    }

private:
    struct alignas(16) Header {
        std::uint32_t cls;
    };
    // Payload sizes of 16, 24, 32, 48, 64, 96 … 64 KiB: steps of a half and a
    // quarter more keep the waste low for libharu's many 130-byte dictionary
    // entries and its 4 KiB stream buffers alike.
    static constexpr int kClasses = 25;
    static constexpr std::uint32_t kLarge = 0xFFFFFFFF;
    static constexpr std::size_t kKeepLimit = std::size_t{8} << 20;

    static std::size_t blockSize(int cls) {
        const std::size_t base = std::size_t{16} << (cls / 2);
        return cls % 2 ? base + base / 2 : base;
    }
    static int sizeClass(std::size_t size) {
        for (int cls = 0; cls < kClasses; ++cls)
            if (size <= blockSize(cls))
                return cls;
        return -1;
    }

    void* m_free[kClasses] = {};
    std::size_t m_keptBytes = 0;
};

BlockPool& blockPool() {
    thread_local BlockPool pool;
    return pool;
}

void* HPDF_STDCALL poolAllocate(HPDF_UINT size) {
    return blockPool().allocate(size);
}

void HPDF_STDCALL poolRelease(void* block) {
    blockPool().release(block);
}

// The metrics of the standard fonts, read from libharu once per process (its
// width lookup is a linear search per character) in a document of their own.
struct FontMetrics {
    std::array<std::uint16_t, 256> widths{};
    int ascent = 0;
    int descent = 0;
};

const std::array<FontMetrics, kFontCount>& fontMetrics() {
    static const std::array<FontMetrics, kFontCount> metrics = [] {
        std::array<FontMetrics, kFontCount> out;
        HPDF_Doc doc = HPDF_New(nullptr, nullptr);
        if (!doc)
            throw PdfError("libharu could not create a document");
        for (int index = 0; index < kFontCount; ++index) {
            const HPDF_Font font = HPDF_GetFont(doc, fontName(index), "WinAnsiEncoding");
            if (!font) {
                HPDF_Free(doc);
                throw PdfError("libharu could not load a standard font");
            }
            for (int b = 0; b < 256; ++b) {
                const HPDF_BYTE byte = static_cast<HPDF_BYTE>(b);
                out[index].widths[b] = static_cast<std::uint16_t>(HPDF_Font_TextWidth(font, &byte, 1).width);
            }
            out[index].ascent = HPDF_Font_GetAscent(font);
            out[index].descent = HPDF_Font_GetDescent(font);
        }
        HPDF_Free(doc);
        return out;
    }();
    return metrics;
}

// One deflate state per thread, reset between streams: setting one up costs
// 256 KiB of fresh memory and the clearing of its tables.
class Deflater {
public:
    Deflater() { m_ready = deflateInit(&m_z, Z_DEFAULT_COMPRESSION) == Z_OK; }
    ~Deflater() {
        if (m_ready)
            deflateEnd(&m_z);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // The memory stream's bytes deflated into out; false when zlib fails.
    bool deflateStream(HPDF_Stream in, std::string& out) {
        if (!m_ready || deflateReset(&m_z) != Z_OK)
            return false;
        out.resize(deflateBound(&m_z, HPDF_Stream_Size(in)) + 64);
        m_z.next_out = reinterpret_cast<Bytef*>(out.data());
        m_z.avail_out = static_cast<uInt>(out.size());
        const HPDF_UINT count = HPDF_MemStream_GetBufCount(in);
        for (HPDF_UINT i = 0; i <= count; ++i) {
            HPDF_UINT length = 0;
            HPDF_BYTE* bytes = i < count ? HPDF_MemStream_GetBufPtr(in, i, &length) : nullptr;
            m_z.next_in = bytes;
            m_z.avail_in = length;
            const int flush = i == count ? Z_FINISH : Z_NO_FLUSH;
            while (true) {
                if (m_z.avail_out == 0) {
                    const std::size_t used = out.size();
                    out.resize(used * 2);
                    m_z.next_out = reinterpret_cast<Bytef*>(out.data() + used);
                    m_z.avail_out = static_cast<uInt>(out.size() - used);
                }
                const int status = deflate(&m_z, flush);
                if (status == Z_STREAM_END)
                    break;
                if (status != Z_OK && status != Z_BUF_ERROR)
                    return false;
                if (m_z.avail_in == 0 && m_z.avail_out != 0 && flush == Z_NO_FLUSH)
                    break;
            }
        }
        out.resize(out.size() - m_z.avail_out);
        return true;
    }

private:
    z_stream m_z{};
    bool m_ready = false;
};

// Written among the dictionary's entries for a stream deflated beforehand:
// libharu drops a Filter entry when it is not to deflate the stream itself.
HPDF_STATUS writeFlateFilter(HPDF_Dict, HPDF_Stream stream) {
    return HPDF_Stream_WriteStr(stream, "/Filter /FlateDecode\012");
}

// Deflates the stream of a dictionary libharu would deflate when saving, so
// that only compressed bytes are kept from then on, in a stream of their exact
// size (libharu's streams grow by 4 KiB). Gives the dictionary's stream.
HPDF_Stream deflateNow(HPDF_Dict dict) {
    if (!dict || !dict->stream || dict->stream->type != HPDF_STREAM_MEMORY ||
        dict->filter != HPDF_STREAM_FILTER_FLATE_DECODE || dict->write_fn || dict->filterParams)
        return dict ? dict->stream : nullptr;
    if (HPDF_Stream_Size(dict->stream) == 0) {
        dict->filter = HPDF_STREAM_FILTER_NONE;
        return dict->stream;
    }
    thread_local Deflater deflater;
    thread_local std::string buffer;
    if (!deflater.deflateStream(dict->stream, buffer))
        return dict->stream; // libharu deflates it when saving
    HPDF_Stream packed = HPDF_MemStream_New(dict->mmgr, static_cast<HPDF_UINT>(buffer.size()));
    if (!packed)
        return dict->stream;
    if (HPDF_Stream_Write(packed, reinterpret_cast<const HPDF_BYTE*>(buffer.data()),
                          static_cast<HPDF_UINT>(buffer.size())) != HPDF_OK) {
        HPDF_Stream_Free(packed);
        return dict->stream;
    }
    HPDF_Stream_Free(dict->stream);
    dict->stream = packed;
    dict->filter = HPDF_STREAM_FILTER_NONE;
    dict->write_fn = writeFlateFilter;
    if (buffer.capacity() > (std::size_t{1} << 20))
        std::string().swap(buffer);
    return packed;
}

// Page coordinates in points to the hundredth (a thirtieth of a tenth of a
// millimetre): libharu writes five decimals, which only makes pages longer.
void appendNumber(std::string& out, long long hundredths) {
    if (hundredths < 0) {
        out += '-';
        hundredths = -hundredths;
    }
    char digits[24];
    int n = 0;
    long long whole = hundredths / 100;
    do {
        digits[n++] = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole);
    while (n)
        out += digits[--n];
    const int fraction = static_cast<int>(hundredths % 100);
    if (fraction) {
        out += '.';
        out += static_cast<char>('0' + fraction / 10);
        if (fraction % 10)
            out += static_cast<char>('0' + fraction % 10);
    }
}

long long hundredths(double pt) {
    // Far beyond any page, and never a NaN: a bad length must not make a bad file.
    return std::isfinite(pt) ? std::llround(std::clamp(pt, -1e9, 1e9) * 100) : 0;
}

// A literal string of encoded text: the delimiters and the backslash escaped,
// control bytes in octal so that no line end is read as part of the text.
void appendLiteral(std::string& out, const char* text, qsizetype size) {
    out += '(';
    for (qsizetype i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            out += '\\';
            out += static_cast<char>('0' + (c >> 6));
            out += static_cast<char>('0' + ((c >> 3) & 7));
            out += static_cast<char>('0' + (c & 7));
        } else {
            out += static_cast<char>(c);
        }
    }
    out += ')';
}

bool isBlank(char c) {
    return c == ' ' || c == '\r';
}

constexpr unsigned char kOpeningGuillemet = 0xAB; // « in Windows-1252
constexpr unsigned char kClosingGuillemet = 0xBB; // »

} // namespace

const char* unbreakableEnd(const char* p, const char* end) {
    const char* q = p;
    while (true) {
        while (q < end && !isBlank(*q))
            ++q;
        const char* next = q;
        while (next < end && isBlank(*next))
            ++next;
        if (q == p || next == end)
            return q;
        const bool opens = static_cast<unsigned char>(q[-1]) == kOpeningGuillemet;
        const bool closes = static_cast<unsigned char>(*next) == kClosingGuillemet;
        if (!opens && !closes)
            return q;
        q = next;
    }
}

QString pageNumberText(int page, int pageCount) {
    return QStringLiteral("Page %1 / %2").arg(page).arg(pageCount);
}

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
    // Every page with its size, for the stamps drawn once the document is finished.
    std::vector<HPDF_Page> pages;
    std::vector<std::pair<double, double>> sizes;
    double pageHeightPt = 0;
    std::optional<QString> error;
    std::array<HPDF_Font, kFontCount> fonts{};
    // The state of the current page, to skip repeating operators.
    int currentFont = -1;
    double currentSize = -1;
    std::optional<Rgb> currentFill;
    std::optional<Rgb> currentStroke;
    double currentLineWidth = -1;
    // Operators written straight into the page's content stream.
    std::string ops;
    // Text runs on in one text object until something else is drawn; its
    // lines are placed relative to the last one, in hundredths of a point.
    bool inText = false;
    long long textX = 0;
    long long textY = 0;

    static void HPDF_STDCALL onError(HPDF_STATUS errorNo, HPDF_STATUS detailNo, void* userData) {
        auto* self = static_cast<Impl*>(userData);
        if (!self->error) {
            char buffer[96];
            std::snprintf(buffer, sizeof buffer, "libharu error 0x%04X (detail %u)",
                          static_cast<unsigned>(errorNo), static_cast<unsigned>(detailNo));
            self->error = QString::fromLatin1(buffer);
        }
    }

    // A font is added to the document when a page first draws with it.
    HPDF_Font font(int index) {
        if (!fonts[index])
            fonts[index] = HPDF_GetFont(doc, fontName(index), "WinAnsiEncoding");
        return fonts[index];
    }

    HPDF_Stream contentStream() const { return static_cast<HPDF_PageAttr>(page->attr)->stream; }

    void closeText() {
        if (!inText)
            return;
        ops += "ET\n";
        inText = false;
    }

    void flushOps() {
        if (ops.empty())
            return;
        HPDF_Stream_Write(contentStream(), reinterpret_cast<const HPDF_BYTE*>(ops.data()),
                          static_cast<HPDF_UINT>(ops.size()));
        ops.clear();
    }

    // The finished page keeps only its deflated content.
    void finishPage() {
        if (!page)
            return;
        closeText();
        flushOps();
        auto* attr = static_cast<HPDF_PageAttr>(page->attr);
        // The page's own pointer to its content stream follows the replacement.
        attr->stream = deflateNow(attr->contents);
    }

    double yPt(double mm) const { return pageHeightPt - mmToPt(mm); }

    void setFill(Rgb c) {
        if (currentFill == c)
            return;
        flushOps();
        HPDF_Page_SetRGBFill(page, c.r / 255.f, c.g / 255.f, c.b / 255.f);
        currentFill = c;
    }
    void setStroke(Rgb c, double widthMm) {
        if (currentStroke != c) {
            flushOps();
            HPDF_Page_SetRGBStroke(page, c.r / 255.f, c.g / 255.f, c.b / 255.f);
            currentStroke = c;
        }
        if (currentLineWidth != widthMm) {
            flushOps();
            HPDF_Page_SetLineWidth(page, static_cast<HPDF_REAL>(mmToPt(widthMm)));
            currentLineWidth = widthMm;
        }
    }
    void setFont(int index, double sizePt) {
        if (currentFont == index && currentSize == sizePt)
            return;
        flushOps();
        HPDF_Page_SetFontAndSize(page, font(index), static_cast<HPDF_REAL>(sizePt));
        currentFont = index;
        currentSize = sizePt;
    }

    void rectangle(double xMm, double topMm, double wMm, double hMm) {
        const long long x0 = hundredths(mmToPt(xMm));
        const long long x1 = hundredths(mmToPt(xMm + wMm));
        const long long y0 = hundredths(yPt(topMm + hMm));
        const long long y1 = hundredths(yPt(topMm));
        appendNumber(ops, x0);
        ops += ' ';
        appendNumber(ops, y0);
        ops += ' ';
        appendNumber(ops, x1 - x0);
        ops += ' ';
        appendNumber(ops, y1 - y0);
        ops += " re\n";
    }
};

PdfWriter::PdfWriter()
    : d(std::make_unique<Impl>()) {
    fontMetrics(); // before the document: a font that cannot be had fails here
    d->doc = HPDF_NewEx(&Impl::onError, &poolAllocate, &poolRelease, 0, d.get());
    if (!d->doc)
        throw PdfError("libharu could not create a document");
    HPDF_SetCompressionMode(d->doc, HPDF_COMP_ALL);
    HPDF_SetPagesConfiguration(d->doc, kPagesPerNode);
}

PdfWriter::~PdfWriter() {
    if (d->doc)
        HPDF_Free(d->doc);
}

void PdfWriter::addPage(double widthMm, double heightMm) {
    m_pageWidth = std::clamp(widthMm, 10.0, kMaxPageSideMm);
    m_pageHeight = std::clamp(heightMm, 10.0, kMaxPageSideMm);
    d->finishPage();
    d->page = HPDF_AddPage(d->doc);
    if (!d->page)
        throw PdfError(d->error.value_or(QStringLiteral("libharu could not add a page")).toStdString());
    // Sides are limited in points; the conversion must not overshoot by a rounding.
    HPDF_Page_SetWidth(d->page, static_cast<HPDF_REAL>(std::min(mmToPt(m_pageWidth), 14400.0)));
    HPDF_Page_SetHeight(d->page, static_cast<HPDF_REAL>(std::min(mmToPt(m_pageHeight), 14400.0)));
    d->pageHeightPt = HPDF_Page_GetHeight(d->page);
    d->pages.push_back(d->page);
    d->sizes.emplace_back(m_pageWidth, m_pageHeight);
    d->currentFont = -1;
    d->currentSize = -1;
    d->currentFill.reset();
    d->currentStroke.reset();
    d->currentLineWidth = -1;
    ++m_pageCount;
}

const std::array<std::uint16_t, 256>& PdfWriter::widths(PdfFont font) const {
    return fontMetrics()[fontIndex(font)].widths;
}
int PdfWriter::ascent(PdfFont font) const {
    return fontMetrics()[fontIndex(font)].ascent;
}
int PdfWriter::descent(PdfFont font) const {
    return fontMetrics()[fontIndex(font)].descent;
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
            const char* wordEnd = unbreakableEnd(p, paragraphEnd);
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
    lines(x, y, std::span<const EncodedText>(&text, 1), font, sizePt, 0, align);
}

void PdfWriter::text(double x, double y, const QString& text, PdfFont font, double sizePt, Align align) {
    const EncodedText encoded = toWin1252(text);
    lines(x, y, std::span<const EncodedText>(&encoded, 1), font, sizePt, 0, align);
}

void PdfWriter::lines(double x, double y, std::span<const EncodedText> lines, PdfFont font, double sizePt,
                      double pitchMm, Align align) {
    if (!d->page || lines.empty())
        return;
    const int index = fontIndex(font);
    d->setFont(index, sizePt);
    d->setFill(m_textColor);
    std::string& ops = d->ops;
    if (!d->inText) {
        ops += "BT\n";
        d->inText = true;
        d->textX = 0;
        d->textY = 0;
    }
    // Whole hundredths, so that no rounding accumulates from one line to the next.
    double baseline = y;
    for (const EncodedText& line : lines) {
        if (!line.isEmpty()) {
            const qsizetype drawn = std::min(line.size(), kMaxDrawnBytes);
            double left = x;
            if (align != Align::Left) {
                const double width = textWidth(drawn == line.size() ? line : line.left(drawn), font, sizePt);
                left = align == Align::Center ? x - width / 2 : x - width;
            }
            const long long px = hundredths(mmToPt(left));
            const long long py = hundredths(d->yPt(baseline));
            appendNumber(ops, px - d->textX);
            ops += ' ';
            appendNumber(ops, py - d->textY);
            ops += " Td\n";
            d->textX = px;
            d->textY = py;
            appendLiteral(ops, line.constData(), drawn);
            ops += " Tj\n";
        }
        baseline += pitchMm;
    }
}

void PdfWriter::rect(double x, double y, double w, double h, std::optional<Rgb> fill,
                     std::optional<Rgb> stroke, double strokeWidthMm) {
    if (!d->page || (!fill && !stroke))
        return;
    d->closeText();
    if (fill)
        d->setFill(*fill);
    if (stroke)
        d->setStroke(*stroke, strokeWidthMm);
    d->rectangle(x, y, w, h);
    d->ops += fill && stroke ? "B\n" : fill ? "f\n" : "S\n";
}

void PdfWriter::gridRow(const std::vector<double>& edges, double y, double h, std::optional<Rgb> fill,
                        std::optional<Rgb> stroke, double strokeWidthMm) {
    if (!d->page || edges.size() < 2 || (!fill && !stroke))
        return;
    d->closeText();
    const double left = edges.front();
    const double width = edges.back() - left;
    if (fill) {
        d->setFill(*fill);
        d->rectangle(left, y, width, h);
        d->ops += "f\n";
    }
    if (!stroke)
        return;
    d->setStroke(*stroke, strokeWidthMm);
    d->rectangle(left, y, width, h);
    const long long top = hundredths(d->yPt(y));
    const long long bottom = hundredths(d->yPt(y + h));
    for (size_t i = 1; i + 1 < edges.size(); ++i) {
        const long long x = hundredths(mmToPt(edges[i]));
        appendNumber(d->ops, x);
        d->ops += ' ';
        appendNumber(d->ops, top);
        d->ops += " m ";
        appendNumber(d->ops, x);
        d->ops += ' ';
        appendNumber(d->ops, bottom);
        d->ops += " l\n";
    }
    d->ops += "S\n";
}

std::optional<QString> PdfWriter::image(double x, double y, double w, double h, const QByteArray& data,
                                        ImageKind kind) {
    if (!d->page)
        return QStringLiteral("no page to draw on");
    d->closeText();
    d->flushOps();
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
    deflateNow(image);
    HPDF_Page_DrawImage(d->page, image, static_cast<HPDF_REAL>(mmToPt(x)),
                        static_cast<HPDF_REAL>(d->pageHeightPt - mmToPt(y + h)),
                        static_cast<HPDF_REAL>(mmToPt(w)), static_cast<HPDF_REAL>(mmToPt(h)));
    return std::nullopt;
}

void PdfWriter::stampEveryPage() {
    const int count = m_pageCount;
    for (int i = 0; i < count; ++i) {
        HPDF_Page page = d->pages[static_cast<size_t>(i)];
        auto* attr = static_cast<HPDF_PageAttr>(page->attr);
        // A second content stream after the page's own: PDF draws a page's
        // streams one after the other, as one.
        HPDF_Dict stamp = HPDF_DictStream_New(page->mmgr, attr->xref);
        HPDF_Array contents = stamp ? HPDF_Array_New(page->mmgr) : nullptr;
        if (!contents || HPDF_Array_Add(contents, attr->contents) != HPDF_OK ||
            HPDF_Array_Add(contents, stamp) != HPDF_OK ||
            HPDF_Dict_Add(page, "Contents", contents) != HPDF_OK)
            throw PdfError(
                d->error.value_or(QStringLiteral("libharu could not add a page stamp")).toStdString());
        stamp->filter = HPDF_STREAM_FILTER_FLATE_DECODE;
        attr->contents = stamp;
        attr->stream = stamp->stream;
        d->page = page;
        m_pageWidth = d->sizes[static_cast<size_t>(i)].first;
        m_pageHeight = d->sizes[static_cast<size_t>(i)].second;
        d->pageHeightPt = HPDF_Page_GetHeight(page);
        // The page's own stream left its state unknown here: every operator is written again.
        d->currentFont = -1;
        d->currentSize = -1;
        d->currentFill.reset();
        d->currentStroke.reset();
        d->currentLineWidth = -1;
        m_stamp(*this, i + 1, count);
        d->finishPage();
    }
}

QByteArray PdfWriter::finish() {
    if (m_pageCount == 0)
        addPage(210, 297);
    d->finishPage();
    if (m_stamp && !d->error)
        stampEveryPage();
    // Saved once into libharu's stream and read back from it (HPDF_GetContents
    // would write the whole document a second time).
    if (!d->error && HPDF_SaveToStream(d->doc) == HPDF_OK && !d->error) {
        HPDF_UINT32 size = HPDF_GetStreamSize(d->doc);
        QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
        if (size > 0 && HPDF_ResetStream(d->doc) == HPDF_OK &&
            HPDF_ReadFromStream(d->doc, reinterpret_cast<HPDF_BYTE*>(bytes.data()), &size) == HPDF_OK &&
            !d->error) {
            bytes.resize(static_cast<qsizetype>(size));
            return bytes;
        }
    }
    throw PdfError(d->error.value_or(QStringLiteral("libharu could not save the document")).toStdString());
}

} // namespace korivano
