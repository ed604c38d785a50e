#pragma once

#include <QCache>
#include <QImage>
#include <QSet>
#include <QSize>
#include <QString>

#include <functional>

namespace korivano {

// Decodes a data URL into an image no larger than box (aspect kept), without
// ever holding the full-size picture when the format can decode at a smaller
// size. A null image when the text is not a decodable picture.
QImage decodePoster(const QString& dataUrl, const QSize& box);

// The posters of the catalogue cards, decoded on first sight and kept scaled to
// the card in a cache bounded in bytes. A poster that is not a picture is
// remembered as such, so it is never decoded again.
class PosterCache {
public:
    // source gives the stored data URL of a media.
    PosterCache(std::function<QString(qint64)> source, QSize box, qint64 maxBytes = 96ll * 1024 * 1024);

    // The scaled poster, or a null image when the media's poster cannot be shown.
    QImage poster(qint64 mediaId);
    void clear();

    QSize box() const { return m_box; }
    int decodeCount() const { return m_decodes; }

private:
    std::function<QString(qint64)> m_source;
    QSize m_box;
    QCache<qint64, QImage> m_images; // cost in kB
    QSet<qint64> m_unreadable;
    int m_decodes = 0;
};

} // namespace korivano
