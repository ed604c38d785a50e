/*
 * Wraps the shared icon pixmap for a name, colour and size in a QIcon.
 */
#include "modules/services/ServiceIcons.h"

#include "frame/Icons.h"

namespace korivano::serviceIcons {

QIcon icon(const QString& name, const QColor& color, int size) { return QIcon(icons::pixmap(name, color, size)); }

} // namespace korivano::serviceIcons
