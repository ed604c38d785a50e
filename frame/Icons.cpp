/*
 * Renders icons from the embedded SVG set by writing the requested colour into the file text and
 * drawing it onto a transparent pixmap at the screen's pixel ratio. Navigation icons paint that
 * glyph into a wider transparent pixmap so that a gap follows it.
 */
#include "frame/Icons.h"

#include "frame/Resources.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

namespace korivano::icons {

QPixmap pixmap(const QString& name, const QColor& color, int size) {
    resources::init();
    QFile file(QStringLiteral(":/icons/%1.svg").arg(name));
    // A missing or unreadable file leaves svg empty, the renderer is then invalid, and a blank
    // transparent pixmap comes back.
    QByteArray svg = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    // The set strokes with currentColor, which Qt's renderer does not know.
    svg.replace("currentColor", color.name().toLatin1());
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // Physical size: with ratio 2 and size 18 the pixmap holds 36 × 36 pixels but counts as 18 ×
    // 18 points.
    QPixmap out(QSize(size, size) * ratio);
    out.setDevicePixelRatio(ratio);
    out.fill(Qt::transparent);
    QSvgRenderer renderer(svg);
    if (renderer.isValid()) {
        QPainter painter(&out);
        renderer.render(&painter, QRectF(0, 0, size, size));
    }
    return out;
}

namespace {
constexpr int kNavGlyph = 18;
constexpr int kNavGap = 7; // a style sheet gives no spacing between a button's icon and its text
} // namespace

QSize navigationIconSize() {
    return {kNavGlyph + kNavGap, kNavGlyph};
}

QIcon navigationIcon(const QString& name) {
    auto padded = [&](const QColor& color) {
        const QPixmap glyph = pixmap(name, color, kNavGlyph);
        // 25 × 18 points: the 18-point glyph at the left, then 7 points of transparent gap.
        QPixmap out(navigationIconSize() * glyph.devicePixelRatio());
        out.setDevicePixelRatio(glyph.devicePixelRatio());
        out.fill(Qt::transparent);
        QPainter(&out).drawPixmap(0, 0, glyph);
        return out;
    };
    QIcon icon;
    icon.addPixmap(padded(QColor(0xf3, 0xe9, 0xea)), QIcon::Normal, QIcon::Off);
    icon.addPixmap(padded(QColor(0xff, 0xff, 0xff)), QIcon::Normal, QIcon::On);
    return icon;
}

} // namespace korivano::icons
