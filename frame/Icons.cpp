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
    QByteArray svg = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    // The set strokes with currentColor, which Qt's renderer does not know.
    svg.replace("currentColor", color.name().toLatin1());
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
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

QIcon navigationIcon(const QString& name) {
    QIcon icon;
    icon.addPixmap(pixmap(name, QColor(0xf3, 0xe9, 0xea), 18), QIcon::Normal, QIcon::Off);
    icon.addPixmap(pixmap(name, QColor(0xff, 0xff, 0xff), 18), QIcon::Normal, QIcon::On);
    return icon;
}

} // namespace korivano::icons
