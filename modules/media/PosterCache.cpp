/*
 * Decodes data-URL posters scaled to fit a box and keeps them per media id in a QCache whose cost
 * unit is a kilobyte, so maxBytes / 1024 bounds it. poster() tries the cache, then the set of ids
 * known to be unreadable, and only then decodes. A failed decode is remembered until clear(), so a
 * bad poster is decoded once.
 */
#include "modules/media/PosterCache.h"

#include <QBuffer>
#include <QImageReader>

namespace korivano {

QImage decodePoster(const QString& dataUrl, const QSize& box) {
    const qsizetype comma = dataUrl.indexOf(QLatin1Char(','));
    if (!dataUrl.startsWith(QLatin1String("data:")) || comma < 0)
        return {};
    const QByteArray bytes = QByteArray::fromBase64(QStringView(dataUrl).mid(comma + 1).toLatin1());
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize full = reader.size();
    // Asks the reader to decode at the box size when the header gives a size larger than the box;
    // for example, 2000×3000 into 200×300 gives 200×300.
    if (full.isValid() && (full.width() > box.width() || full.height() > box.height()))
        reader.setScaledSize(full.scaled(box, Qt::KeepAspectRatio)); // JPEG decodes straight at that size
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // Needed when the reader gave no size or ignored the scaled size.
    if (image.width() > box.width() || image.height() > box.height())
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

PosterCache::PosterCache(std::function<QString(qint64)> source, QSize box, qint64 maxBytes)
    : m_source(std::move(source))
    , m_box(box)
    , m_images(static_cast<int>(maxBytes / 1024)) {}

QImage PosterCache::poster(qint64 mediaId) {
    if (const QImage* cached = m_images.object(mediaId))
        return *cached;
    if (m_unreadable.contains(mediaId))
        return {};
    ++m_decodes;
    QImage image = decodePoster(m_source(mediaId), m_box);
    if (image.isNull()) {
        m_unreadable.insert(mediaId);
        return {};
    }
    // Cost is in kB, at least 1; for example, a 200×300 ARGB32 image of 240000 bytes costs 234.
    const int cost = std::max<int>(1, static_cast<int>(image.sizeInBytes() / 1024));
    // The cache owns and may delete this copy at once, so the local image is what gets returned.
    auto* kept = new QImage(image);
    m_images.insert(mediaId, kept, cost);
    return image;
}

void PosterCache::clear() {
    m_images.clear();
    m_unreadable.clear();
}

} // namespace korivano
