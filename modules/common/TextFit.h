#pragma once

#include <QFontMetrics>
#include <QString>
#include <QStringList>

namespace korivano {

// A name on at most two lines of the given width, broken between words, the
// second line elided; a single word wider than the width is elided on one line.
QStringList twoLines(const QString& text, const QFontMetrics& metrics, int width);

} // namespace korivano
