#pragma once

// Reads a produced PDF back with poppler-cpp: page sizes, fonts, words with their
// boxes (in mm from the top-left corner) and the colour of a point.

#include <poppler-document.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace korivano::test {

struct ProbeWord {
    QString text;
    double left, top, right, bottom; // mm
    QString font;
    double size; // pt

    // The baseline, from the box bottom and the descent poppler gives the standard fonts.
    double baseline() const {
        double descent = 0.217; // Times
        if (font.startsWith(QLatin1String("Helvetica")))
            descent = 0.207;
        else if (font.startsWith(QLatin1String("Courier")))
            descent = 0.157;
        return bottom - descent * size * 25.4 / 72;
    }
    double middle() const { return (left + right) / 2; }
};

struct ProbeFont {
    QString name;
    bool embedded;
    poppler::font_info::type_enum type;
};

class PdfProbe {
public:
    explicit PdfProbe(const QByteArray& bytes)
        : m_bytes(bytes)
        , m_doc(
              poppler::document::load_from_raw_data(m_bytes.constData(), static_cast<int>(m_bytes.size()))) {}

    bool valid() const { return m_doc && !m_doc->is_locked() && m_doc->pages() > 0; }
    int pageCount() const { return m_doc ? m_doc->pages() : 0; }

    // Width and height in mm.
    std::pair<double, double> pageSize(int index) const {
        std::unique_ptr<poppler::page> p(m_doc->create_page(index));
        const poppler::rectf r = p->page_rect();
        return {r.width() * kMm, r.height() * kMm};
    }

    std::vector<ProbeFont> fonts() const {
        std::vector<ProbeFont> out;
        for (const poppler::font_info& f : m_doc->fonts())
            out.push_back({QString::fromStdString(f.name()), f.is_embedded(), f.type()});
        return out;
    }

    std::vector<ProbeWord> words(int index) const {
        std::unique_ptr<poppler::page> p(m_doc->create_page(index));
        std::vector<ProbeWord> out;
        for (const poppler::text_box& box : p->text_list(poppler::page::text_list_include_font)) {
            const poppler::byte_array utf8 = box.text().to_utf8();
            const poppler::rectf b = box.bbox();
            out.push_back({QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())),
                           b.left() * kMm, b.top() * kMm, b.right() * kMm, b.bottom() * kMm,
                           QString::fromStdString(box.get_font_name()), box.get_font_size()});
        }
        return out;
    }

    // The words of a page joined by blanks, line by line from the top, each line
    // from the left (poppler's own order follows columns it guesses).
    QString text(int index) const {
        std::vector<ProbeWord> all = words(index);
        std::stable_sort(all.begin(), all.end(),
                         [](const ProbeWord& a, const ProbeWord& b) { return a.bottom < b.bottom; });
        std::vector<std::vector<ProbeWord>> lines;
        for (const ProbeWord& w : all) {
            if (lines.empty() || std::fabs(lines.back().front().bottom - w.bottom) > 0.3)
                lines.emplace_back();
            lines.back().push_back(w);
        }
        QStringList parts;
        for (auto& line : lines) {
            std::sort(line.begin(), line.end(),
                      [](const ProbeWord& a, const ProbeWord& b) { return a.left < b.left; });
            for (const ProbeWord& w : line)
                parts << w.text;
        }
        return parts.join(QLatin1Char(' '));
    }

    // The first word equal to text on the page, at or below minTop.
    std::optional<ProbeWord> find(int index, const QString& text, double minTop = -1) const {
        for (const ProbeWord& w : words(index))
            if (w.text == text && w.top >= minTop)
                return w;
        return std::nullopt;
    }

    int count(int index, const QString& text) const {
        int n = 0;
        for (const ProbeWord& w : words(index))
            n += w.text == text ? 1 : 0;
        return n;
    }

    // The colour at a point (mm) of a page rendered at 72 dpi, as 0xRRGGBB.
    unsigned colourAt(int index, double xMm, double yMm) const {
        std::unique_ptr<poppler::page> p(m_doc->create_page(index));
        poppler::page_renderer renderer;
        renderer.set_image_format(poppler::image::format_argb32);
        const int x = static_cast<int>(xMm / kMm);
        const int y = static_cast<int>(yMm / kMm);
        const poppler::image img = renderer.render_page(p.get(), 72, 72, x, y, 1, 1);
        const auto* px = reinterpret_cast<const unsigned char*>(img.const_data());
        return (unsigned(px[2]) << 16) | (unsigned(px[1]) << 8) | unsigned(px[0]); // BGRA in memory
    }

private:
    static constexpr double kMm = 25.4 / 72;
    QByteArray m_bytes;
    std::unique_ptr<poppler::document> m_doc;
};

} // namespace korivano::test
