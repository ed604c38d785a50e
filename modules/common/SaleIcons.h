#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace korivano::saleIcons {

// A few icons of the Lucide set (the one under resources/icons) for the
// buttons of the sale screens: "pencil", "trash", "save", "x", "plus", "minus",
// "search", drawn in one colour from the embedded set.
QIcon icon(const QString& name, const QColor& color, int size = 16);

} // namespace korivano::saleIcons
