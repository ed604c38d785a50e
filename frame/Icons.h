#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace korivano::icons {

// An icon of the embedded Lucide set (":/icons/{name}.svg") drawn in one colour.
QPixmap pixmap(const QString& name, const QColor& color, int size);
// The icon of a navigation button, light on the dark header and white when its
// button is checked, with a transparent gap after it that keeps the label off the glyph.
QIcon navigationIcon(const QString& name);
// The size to give such a button's icon: the glyph and its gap.
QSize navigationIconSize();

} // namespace korivano::icons
