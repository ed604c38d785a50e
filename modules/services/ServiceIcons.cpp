#include "modules/services/ServiceIcons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace korivano::serviceIcons {

namespace {

// Shapes copied from lucide-static 1.87 (ISC licence, see resources/icons/LICENSE-lucide.txt).
struct Shape {
    const char* name;
    const char* body;
};
constexpr Shape kShapes[] = {
    {"pencil",
     R"(<path d="M21.174 6.812a1 1 0 0 0-3.986-3.987L3.842 16.174a2 2 0 0 0-.5.83l-1.321 4.352a.5.5 0 0 0 .623.622l4.353-1.32a2 2 0 0 0 .83-.497z"/><path d="m15 5 4 4"/>)"},
    {"trash",
     R"(<path d="M10 11v6"/><path d="M14 11v6"/><path d="M19 6v14a2 2 0 0 1-2 2H7a2 2 0 0 1-2-2V6"/><path d="M3 6h18"/><path d="M8 6V4a2 2 0 0 1 2-2h4a2 2 0 0 1 2 2v2"/>)"},
    {"save",
     R"(<path d="M15.2 3a2 2 0 0 1 1.4.6l3.8 3.8a2 2 0 0 1 .6 1.4V19a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2z"/><path d="M17 21v-7a1 1 0 0 0-1-1H8a1 1 0 0 0-1 1v7"/><path d="M7 3v4a1 1 0 0 0 1 1h7"/>)"},
    {"x", R"(<path d="M18 6 6 18"/><path d="m6 6 12 12"/>)"},
    {"plus", R"(<path d="M5 12h14"/><path d="M12 5v14"/>)"},
    {"minus", R"(<path d="M5 12h14"/>)"},
    {"search", R"(<path d="m21 21-4.34-4.34"/><circle cx="11" cy="11" r="8"/>)"},
};

} // namespace

QIcon icon(const QString& name, const QColor& color, int size) {
    const char* body = nullptr;
    for (const Shape& s : kShapes)
        if (name == QLatin1String(s.name))
            body = s.body;
    if (!body)
        return {};
    const QByteArray svg = QByteArray(R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" )"
                                      R"(viewBox="0 0 24 24" fill="none" stroke=")") +
                           color.name().toLatin1() +
                           R"(" stroke-width="2" stroke-linecap="round" stroke-linejoin="round">)" + body +
                           "</svg>";
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap out(QSize(size, size) * ratio);
    out.setDevicePixelRatio(ratio);
    out.fill(Qt::transparent);
    QSvgRenderer renderer(svg);
    if (renderer.isValid()) {
        QPainter painter(&out);
        renderer.render(&painter, QRectF(0, 0, size, size));
    }
    return QIcon(out);
}

} // namespace korivano::serviceIcons
