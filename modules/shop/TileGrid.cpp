/*
 * Draws the ProductTiles rows as tiles in a wrapping icon-mode list and turns clicks on the tile
 * buttons into buttonClicked signals. TileDelegate paints each tile entirely from model roles. It
 * hit-tests the same two rectangles that TileGrid::detailButton and wholesaleButton compute, so
 * drawing and clicking match. fitTiles sets one shared tile width from the widest button text and
 * the width of the row, and runs when the model resets, when its data changes and when the view's
 * width changes. fitHeight then sizes the view to at most kVisibleRows rows.
 */
#include "modules/shop/TileGrid.h"

#include "modules/common/Palette.h"
#include "modules/common/TextFit.h"
#include "modules/shop/logic/ProductRules.h"
#include "modules/shop/logic/ProductTiles.h"

#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace korivano {

namespace {

// kVisibleRows caps the rows that fitHeight leaves in view; kPadding is the tile's inner margin on
// left and right; kButtonHeight is the height of each of the two buttons.
constexpr int kVisibleRows = 3;
constexpr int kPadding = 10;
constexpr int kButtonHeight = 28;

// Badge background, one colour per level; any level other than Plenty and Low gets the default
// colour.
QColor badgeBackground(StockLevel level) {
    switch (level) {
    case StockLevel::Plenty:
        return {0xe6, 0xf4, 0xea};
    case StockLevel::Low:
        return {0xff, 0xf1, 0xdc};
    default:
        return {0xfd, 0xe4, 0xe4};
    }
}

// Badge text colour, paired with badgeBackground through the same three cases.
QColor badgeText(StockLevel level) {
    switch (level) {
    case StockLevel::Plenty:
        return {0x1e, 0x7b, 0x34};
    case StockLevel::Low:
        return {0xb2, 0x5b, 0x00};
    default:
        return {0xb7, 0x1c, 0x1c};
    }
}

class TileDelegate : public QStyledItemDelegate {
public:
    // The delegate is parented to the grid and keeps a pointer to it, to read tileSize() and to
    // emit buttonClicked on the grid's behalf.
    TileDelegate(TileGrid* grid)
        : QStyledItemDelegate(grid)
        , m_grid(grid) {}

    // Every tile reports the grid's current size, which the uniform item sizes rely on; fitTiles
    // changes that size and then lays the items out again.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return m_grid->tileSize();
    }

    // Paints from top to bottom: the card, the name, the category, the stock badge, then the two
    // buttons anchored to the bottom edge. save() and restore() keep the opacity, fonts and pens
    // set here from leaking into the next tile.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Shrunk by one pixel on the right and bottom so the 1-pixel border stays inside
        // option.rect.
        const QRect r = option.rect.adjusted(0, 0, -1, -1);
        const bool detailOn = index.data(ProductTiles::DetailEnabledRole).toBool();
        if (!detailOn)
            painter->setOpacity(0.5); // out of stock: listed, dimmed
        QPainterPath shape;
        shape.addRoundedRect(r, 10, 10);
        painter->fillPath(shape, QColor(0xff, 0xff, 0xff));
        painter->setPen(QPen(QColor(0xec, 0xdc, 0xdd), 1));
        painter->drawPath(shape);
        // A 4-pixel stripe on the left edge, inset 8 pixels at the top and at the bottom.
        painter->fillRect(QRect(r.left(), r.top() + 8, 4, r.height() - 16), QColor(0xc6, 0x28, 0x28));

        const int width = r.width() - 2 * kPadding;
        QFont nameFont = option.font;
        nameFont.setBold(true);
        nameFont.setPixelSize(13);
        painter->setFont(nameFont);
        painter->setPen(palette::ink);
        const QFontMetrics nameMetrics(nameFont);
        // The name box is always two line spacings tall, so the category below starts at the same
        // height whatever the length of the name.
        const QRect nameRect(r.left() + kPadding, r.top() + 10, width, nameMetrics.lineSpacing() * 2);
        painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignTop,
                          twoLines(index.data().toString(), nameMetrics, width).join(QLatin1Char('\n')));

        QFont small = option.font;
        small.setPixelSize(11);
        painter->setFont(small);
        const QFontMetrics smallMetrics(small);
        painter->setPen(palette::muted);
        const int categoryTop = nameRect.bottom() + 4;
        painter->drawText(QRect(r.left() + kPadding, categoryTop, width, smallMetrics.height()),
                          Qt::AlignLeft,
                          smallMetrics.elidedText(index.data(ProductTiles::CategoryRole).toString(),
                                                  Qt::ElideRight, width));

        const auto level = static_cast<StockLevel>(index.data(ProductTiles::StockLevelRole).toInt());
        QFont badgeFont = small;
        badgeFont.setBold(true);
        painter->setFont(badgeFont);
        const QFontMetrics badgeMetrics(badgeFont);
        // Elided to the inner width less the 16 pixels of padding the pill adds, so the pill,
        // sized to the elided text plus 16, never passes the tile's inner edge.
        const QString badge = badgeMetrics.elidedText(index.data(ProductTiles::BadgeRole).toString(),
                                                      Qt::ElideRight, width - 16);
        const QRect badgeRect(r.left() + kPadding, categoryTop + smallMetrics.height() + 5,
                              badgeMetrics.horizontalAdvance(badge) + 16, badgeMetrics.height() + 6);
        QPainterPath pill;
        // A radius of half the height gives the pill round ends.
        pill.addRoundedRect(badgeRect, badgeRect.height() / 2.0, badgeRect.height() / 2.0);
        painter->fillPath(pill, badgeBackground(level));
        painter->setPen(badgeText(level));
        painter->drawText(badgeRect, Qt::AlignCenter, badge);

        // The enabled flags come from the same roles that editorEvent checks, so a button drawn
        // greyed never emits a click.
        drawButton(painter, option, TileGrid::detailButton(option.rect),
                   index.data(ProductTiles::DetailButtonRole).toString(), detailOn, false);
        drawButton(painter, option, TileGrid::wholesaleButton(option.rect),
                   index.data(ProductTiles::WholesaleButtonRole).toString(),
                   index.data(ProductTiles::WholesaleEnabledRole).toBool(), true);
        painter->restore();
    }

    // Reacts only to the release of the left button, and returns true when a button took the click
    // so the view does nothing more with it. The rectangles come from option.rect, as in paint.
    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        if (event->type() != QEvent::MouseButtonRelease)
            return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        const QPoint at = mouse->position().toPoint();
        const qint64 id = index.data(ProductTiles::IdRole).toLongLong();
        if (TileGrid::detailButton(option.rect).contains(at) &&
            index.data(ProductTiles::DetailEnabledRole).toBool()) {
            Q_EMIT m_grid->buttonClicked(id, QStringLiteral("detail"));
            return true;
        }
        if (TileGrid::wholesaleButton(option.rect).contains(at) &&
            index.data(ProductTiles::WholesaleEnabledRole).toBool()) {
            Q_EMIT m_grid->buttonClicked(id, QStringLiteral("wholesale"));
            return true;
        }
        return false;
    }

private:
    // filled picks the solid style used for the wholesale button and the outline style used for
    // detail; a disabled button overrides both with one muted set. The half-pixel inset keeps the
    // 1-pixel border on whole pixels, and the label is elided 12 pixels short of the button width.
    static void drawButton(QPainter* painter, const QStyleOptionViewItem& option, const QRect& rect,
                           const QString& text, bool enabled, bool filled) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
        QColor fill = filled ? QColor(0xb7, 0x1c, 0x1c) : QColor(0xff, 0xf4, 0xf4);
        QColor border(0xe6, 0xa6, 0xaa);
        QColor ink = filled ? palette::white : palette::accent;
        if (!enabled) {
            fill = QColor(0xee, 0xea, 0xea);
            border = QColor(0xe2, 0xdc, 0xdc);
            ink = QColor(0xa0, 0x96, 0x97);
        }
        painter->fillPath(path, fill);
        painter->setPen(border);
        painter->drawPath(path);
        QFont font = option.font;
        font.setPixelSize(12);
        font.setBold(true);
        painter->setFont(font);
        painter->setPen(ink);
        const QFontMetrics metrics(font);
        painter->drawText(rect, Qt::AlignCenter, metrics.elidedText(text, Qt::ElideRight, rect.width() - 12));
    }

    TileGrid* m_grid;
};

} // namespace

TileGrid::TileGrid(ProductTiles& tiles, QWidget* parent)
    : QListView(parent)
    , m_tiles(tiles) {
    setObjectName(QStringLiteral("tileGrid"));
    setModel(&tiles);
    setItemDelegate(new TileDelegate(this));
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setUniformItemSizes(true); // every tile has the grid's tile size
    setSpacing(kSpacing / 2);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(24);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    // Both a reset and a data change can change the button texts, so either one refits the width.
    connect(&tiles, &QAbstractItemModel::modelReset, this, &TileGrid::fitTiles);
    connect(&tiles, &QAbstractItemModel::dataChanged, this, &TileGrid::fitTiles);
    fitTiles();
}

// Example: for a tile at (0,0) sized 196×166, bottom() is 165, so the detail button spans x 10 to
// 185 and y 97 to 124, and the wholesale button spans y 129 to 156.
QRect TileGrid::detailButton(const QRect& tile) {
    return {tile.left() + kPadding, tile.bottom() - 2 * kButtonHeight - 12, tile.width() - 2 * kPadding,
            kButtonHeight};
}

QRect TileGrid::wholesaleButton(const QRect& tile) {
    return {tile.left() + kPadding, tile.bottom() - kButtonHeight - 8, tile.width() - 2 * kPadding,
            kButtonHeight};
}

// Only a change of width refits. Height changes, including the ones fitHeight makes with
// setFixedHeight, do not call fitTiles again.
void TileGrid::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    if (event->size().width() != event->oldSize().width())
        fitTiles();
}

// The width of the scrollbar is always kept aside, so the count per row does not change when the
// scrollbar appears. Example: with room 820 and least 196, perRow is 820 / 208 = 3 and the tile is
// max(196, 273 - 12) = 261.
void TileGrid::fitTiles() {
    QFont font = this->font();
    // The same font as drawButton, so the measured widths match the drawn labels.
    font.setPixelSize(12);
    font.setBold(true);
    const QFontMetrics metrics(font);
    int least = kTileSize.width();
    // Thousands of tiles share a few button texts (one per unit): each is measured once.
    QHash<QString, int> widths;
    for (int row = 0; row < m_tiles.rowCount(); ++row) {
        const QModelIndex index = m_tiles.index(row, 0);
        for (const int role : {ProductTiles::DetailButtonRole, ProductTiles::WholesaleButtonRole}) {
            const QString text = index.data(role).toString();
            auto width = widths.constFind(text);
            if (width == widths.constEnd())
                width = widths.insert(text, metrics.horizontalAdvance(text));
            // The 14 extra pixels cover the 12 that drawButton keeps clear of the label, so the
            // widest text is drawn without elision.
            least = std::max(least, *width + 2 * kPadding + 14);
        }
    }
    const int room = width() - verticalScrollBar()->sizeHint().width();
    const int perRow = std::max(1, room / (least + kSpacing));
    const int tile = std::max(least, room / perRow - kSpacing);
    // Lays the items out again only when the width really changed; otherwise the tiles keep their
    // current layout.
    if (tile != m_tileWidth) {
        m_tileWidth = tile;
        doItemsLayout();
    }
    fitHeight();
}

// Uses the settled tile width for the count per row. Example: 7 tiles at 3 per row make 3 rows, so
// the height is 3 × (166 + 12) + 6 = 540; with 20 tiles there are 7 rows, but the height is still
// 540 because only kVisibleRows count.
void TileGrid::fitHeight() {
    // As tall as its rows, up to a few; the grid scrolls beyond.
    const int cell = m_tileWidth + kSpacing;
    const int perRow = std::max(1, (width() - verticalScrollBar()->sizeHint().width()) / cell);
    const int count = m_tiles.rowCount();
    const int rows = std::max(1, (count + perRow - 1) / perRow);
    const int height = std::min(rows, kVisibleRows) * (kTileSize.height() + kSpacing) + kSpacing / 2;
    // An empty grid shrinks to kSpacing. Otherwise setFixedHeight runs only when the height or the
    // minimum height differs, which avoids a needless relayout.
    if (count == 0)
        setFixedHeight(kSpacing);
    else if (this->height() != height || minimumHeight() != height)
        setFixedHeight(height);
}

} // namespace korivano
