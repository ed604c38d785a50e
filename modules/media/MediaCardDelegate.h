#pragma once

#include <QPixmap>
#include <QStyledItemDelegate>

namespace korivano {

class PosterCache;

// Draws one catalogue card: in the rental view the poster (or the film icon),
// the badges, "{category} · {language}", the title and the price per day; in
// the sale view the film icon, the title on two lines, the detail and the price.
class MediaCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr QSize kRentalCard{176, 292};
    static constexpr QSize kSaleCard{176, 176};
    static constexpr QSize kPosterBox{160, 178};

    // posters: null for the sale view, which shows no poster.
    MediaCardDelegate(PosterCache* posters, QObject* parent = nullptr);

    // A badge on the poster: where it is drawn and what it says.
    struct Badge {
        QRect rect;
        QString text;
        QColor fill;
    };
    // The badges of the card drawn in itemRect (rental view only).
    QList<Badge> badges(const QRect& itemRect, const QModelIndex& index) const;
    static QFont badgeFont(const QFont& base);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    PosterCache* m_posters;
    QPixmap m_filmIcon; // drawn once, not at every card
};

} // namespace korivano
