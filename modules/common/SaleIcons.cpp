/*
 * Turns the pixmap that icons::pixmap draws for a name, colour and size into a QIcon.
 */
#include "modules/common/SaleIcons.h"

#include "frame/Icons.h"

namespace korivano::saleIcons {

QIcon icon(const QString& name, const QColor& color, int size) { return QIcon(icons::pixmap(name, color, size)); }

} // namespace korivano::saleIcons
