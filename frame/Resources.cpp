/*
 * Registers the embedded resources and reads the style sheet from them. styleSheet() calls init()
 * first and returns an empty string when the file cannot be opened.
 */
#include "frame/Resources.h"

#include <QFile>
#include <QLocale>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerEmbeddedResources() {
    Q_INIT_RESOURCE(resources);
}

namespace korivano::resources {

void init() {
    // A function-local static is initialised only once, so repeated calls register nothing more.
    static const bool done = (registerEmbeddedResources(), true);
    (void)done;
}

QString styleSheet() {
    init();
    QFile style(QStringLiteral(":/style/korivano.qss"));
    return style.open(QIODevice::ReadOnly) ? QString::fromUtf8(style.readAll()) : QString();
}

void useFrenchLocale() {
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
}

} // namespace korivano::resources
