/*
 * Splits a text into at most two lines of a pixel width, filling the first line word by word.
 */
#include "modules/common/TextFit.h"

namespace korivano {

QStringList twoLines(const QString& text, const QFontMetrics& metrics, int width) {
    const QStringList words = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString first;
    int used = 0;
    for (; used < words.size(); ++used) {
        const QString candidate = first.isEmpty() ? words[used] : first + QLatin1Char(' ') + words[used];
        if (metrics.horizontalAdvance(candidate) > width)
            break;
        first = candidate;
    }
    // No first word fits: a single word wider than the width comes back elided on one line.
    if (first.isEmpty())
        return {metrics.elidedText(text.simplified(), Qt::ElideRight, width)};
    if (used == words.size())
        return {first};
    // The remaining words, joined again, make the second line, elided if they are too wide.
    return {first, metrics.elidedText(words.mid(used).join(QLatin1Char(' ')), Qt::ElideRight, width)};
}

} // namespace korivano
