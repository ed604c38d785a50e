/*
 * Paints catalogue cards in one of two layouts, chosen by whether a PosterCache was given. With
 * posters it draws a tall rental card: the poster area, its badges, then the detail, the title and
 * the price. Without posters it draws a short sale card: the film icon, the title wrapped on up to
 * two lines, the detail and the price. sizeHint returns the fixed size of each layout. The public
 * badges() works out badge rectangles from the item rectangle alone, the same way paint places
 * them.
 */
#include "modules/media/MediaCardDelegate.h"

#include "frame/Icons.h"
#include "modules/common/Palette.h"
#include "modules/common/TextFit.h"
#include "modules/media/PosterCache.h"
#include "modules/media/logic/MediaCardModel.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace korivano {

namespace {
const QColor& kRed = palette::accent;
const QColor& kInk = palette::ink;
const QColor& kMuted = palette::muted;

// The poster box sits 12 px inside the item rect on every side, matching paint's 4 px card inset
// plus 8 px inner inset. Example: an item at (0,0) that is 176 wide gives a box at (12,12) that is
// 152 wide and 178 high.
QRect posterBox(const QRect& itemRect) {
    const QRect inner = itemRect.adjusted(12, 12, -12, -12);
    return {inner.left(), inner.top(), inner.width(), MediaCardDelegate::kPosterBox.height()};
}
} // namespace

MediaCardDelegate::MediaCardDelegate(PosterCache* posters, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_posters(posters)
    , m_filmIcon(icons::pixmap(QStringLiteral("film"), kRed, posters ? 48 : 32)) {}

QFont MediaCardDelegate::badgeFont(const QFont& base) {
    QFont f = base;
    f.setPixelSize(10);
    f.setBold(true);
    return f;
}

QList<MediaCardDelegate::Badge> MediaCardDelegate::badges(const QRect& itemRect,
                                                          const QModelIndex& index) const {
    QList<Badge> out;
    if (!m_posters)
        return out;
    const QRect box = posterBox(itemRect);
    const QFontMetrics m(badgeFont(QFont()));
    // "AJOUTÉ" at the top left, the copies out at the top right; when the two
    // would meet, the second goes under the first.
    const auto place = [&](const QString& text, const QColor& fill, bool right) {
        // The width is the text advance plus 12 px of padding, capped at the box width minus 10 so
        // that, with the 5 px side margin, it stays on the poster. Example: 80 px of text in a 152
        // px box gives 92, and 200 px of text gives 142.
        const int w = std::min(m.horizontalAdvance(text) + 12, box.width() - 10);
        QRect r(right ? box.right() - w - 5 : box.left() + 5, box.top() + 5, w, 18);
        // Only the previous badge is checked, widened by 4 px on each side; place runs at most
        // twice, so that covers every pair. On overlap the second badge moves to 5 px under the
        // first.
        if (!out.isEmpty() && r.intersects(out.back().rect.adjusted(-4, 0, 4, 0)))
            r.moveTop(out.back().rect.bottom() + 5);
        out.append({r, text, fill});
    };
    if (index.data(MediaCardModel::PickedRole).toBool())
        place(QStringLiteral("AJOUTÉ"), kRed, false);
    // A count of zero, or a value toInt reads as 0, shows no copies badge.
    if (const int n = index.data(MediaCardModel::CopiesOutRole).toInt(); n > 0)
        place(QStringLiteral("%1 copie(s) dehors").arg(n), QColor(0x2e, 0x2e, 0x38), true);
    return out;
}

QSize MediaCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return m_posters ? kRentalCard : kSaleCard;
}

void MediaCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect card = option.rect.adjusted(4, 4, -4, -4);
    const bool picked = index.data(MediaCardModel::PickedRole).toBool();
    const bool hover = option.state & QStyle::State_MouseOver;
    // A picked card always gets a 2 px red border, whatever the hover state; otherwise hover gives
    // a pinkish 1 px border and the rest a light one.
    p->setPen(
        QPen(picked ? kRed : (hover ? QColor(0xd9, 0xb8, 0xba) : QColor(0xee, 0xe6, 0xe6)), picked ? 2 : 1));
    p->setBrush(Qt::white);
    p->drawRoundedRect(card, 10, 10);

    const QRect inner = card.adjusted(8, 8, -8, -8);
    int y = inner.top();
    if (m_posters) {
        const QRect box(inner.left(), y, inner.width(), MediaCardDelegate::kPosterBox.height());
        p->setPen(Qt::NoPen);
        p->setBrush(QColor(0xf6, 0xf0, 0xf0));
        p->drawRoundedRect(box, 6, 6);
        QImage poster;
        // The cache is asked only when the model flags a poster; without that flag, or when the
        // cache returns a null image, the film icon is centred instead.
        if (index.data(MediaCardModel::HasPosterRole).toBool())
            poster = m_posters->poster(index.data(MediaCardModel::IdRole).toLongLong());
        if (!poster.isNull()) {
            // The poster is fitted inside the box keeping its aspect ratio, then centred. Example:
            // 300x450 into 152x178 gives 118x178, leaving side bands of the box fill.
            const QSize size = poster.size().scaled(box.size(), Qt::KeepAspectRatio);
            p->drawImage(QRect(box.center().x() - size.width() / 2 + 1,
                               box.center().y() - size.height() / 2 + 1, size.width(), size.height()),
                         poster);
        } else {
            p->drawPixmap(box.center() - QPoint(24, 24), m_filmIcon);
        }
        // Badges are drawn after the poster so they sit on top of it.
        p->setFont(badgeFont(p->font()));
        for (const Badge& b : badges(option.rect, index)) {
            p->setPen(Qt::NoPen);
            p->setBrush(b.fill);
            p->drawRoundedRect(b.rect, 9, 9);
            p->setPen(Qt::white);
            p->drawText(b.rect, Qt::AlignCenter, b.text);
        }
        y = box.bottom() + 8;
    } else {
        p->drawPixmap(inner.left(), y, m_filmIcon);
        // 40 px covers the 32 px icon plus an 8 px gap.
        y += 40;
    }

    QFont small = option.font;
    small.setPixelSize(11);
    QFont bold = option.font;
    bold.setPixelSize(13);
    bold.setBold(true);
    const QFontMetrics smallMetrics(small), boldMetrics(bold);
    const QString detail = index.data(MediaCardModel::DetailRole).toString();
    const QString title = index.data().toString();
    const QString price = index.data(MediaCardModel::PriceRole).toString();
    // The rental card puts the one-line detail before the one-line title; the sale card puts the
    // title on up to two lines from twoLines before the detail.
    if (m_posters) {
        p->setFont(small);
        p->setPen(kMuted);
        p->drawText(QRect(inner.left(), y, inner.width(), smallMetrics.height()), Qt::AlignLeft,
                    smallMetrics.elidedText(detail, Qt::ElideRight, inner.width()));
        y += smallMetrics.height() + 4;
        p->setFont(bold);
        p->setPen(kInk);
        p->drawText(QRect(inner.left(), y, inner.width(), boldMetrics.height()), Qt::AlignLeft,
                    boldMetrics.elidedText(title, Qt::ElideRight, inner.width()));
        y += boldMetrics.height() + 4;
    } else {
        p->setFont(bold);
        p->setPen(kInk);
        for (const QString& line : twoLines(title, boldMetrics, inner.width())) {
            p->drawText(QRect(inner.left(), y, inner.width(), boldMetrics.height()), Qt::AlignLeft, line);
            y += boldMetrics.height();
        }
        y += 4;
        p->setFont(small);
        p->setPen(kMuted);
        p->drawText(QRect(inner.left(), y, inner.width(), smallMetrics.height()), Qt::AlignLeft,
                    smallMetrics.elidedText(detail, Qt::ElideRight, inner.width()));
    }
    QFont priceFont = bold;
    priceFont.setPixelSize(13);
    p->setFont(priceFont);
    p->setPen(kRed);
    // The price is anchored to the bottom of the inner rect, not to y, so it stays at the card's
    // foot however many title lines were drawn.
    p->drawText(
        QRect(inner.left(), inner.bottom() - boldMetrics.height(), inner.width(), boldMetrics.height() + 1),
        Qt::AlignLeft | Qt::AlignBottom, price);
    // Restoring the saved state keeps this card's pen, brush, font and antialiasing from carrying
    // over to the next item the view paints.
    p->restore();
}

} // namespace korivano
