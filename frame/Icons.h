#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace korivano::icons {

// An icon of the embedded Lucide set (":/icons/{name}.svg") drawn in one colour.
QPixmap pixmap(const QString& name, const QColor& color, int size);
// The same icon, white on the dark header and dark red when its button is checked.
QIcon navigationIcon(const QString& name);

} // namespace korivano::icons
