/*
 * Paints the flash-sale services as one item view over the ServiceTiles model, laying fixed tiles
 * left to right and wrapping to the viewport width. perRow and tileRect give the one geometry that
 * painting, hit testing, keyboard moves and heightForWidth all share, so the view grows to hold
 * every line of tiles instead of scrolling. Mouse events keep m_hovered and m_pressed, which
 * paintTile turns into button states. A press and release on the same tile, or Space or Enter on
 * the current one, emit tileClicked. A model reset clears both states and asks the layout for a
 * new height.
 */
#include "modules/services/ServiceTileGrid.h"

#include "modules/common/Palette.h"
#include "modules/common/TextFit.h"
#include "modules/services/logic/ServiceTiles.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>

#include <algorithm>

namespace korivano {

namespace {

// The inner margins between a tile's edge and its text.
constexpr int kPaddingX = 12;
constexpr int kPaddingY = 10;
// The look of the text on a tile; the tile itself is the style sheet's "serviceTile".
const QColor& kNameInk = palette::ink;
const QColor kPriceInk(0xb7, 0x1c, 0x1c);

} // namespace

ServiceTileGrid::ServiceTileGrid(ServiceTiles& tiles, QWidget* parent)
    : QAbstractItemView(parent)
    , m_tiles(tiles)
    , m_look(std::make_unique<QPushButton>()) {
    setObjectName(QStringLiteral("tileGrid"));
    // This object name makes the style sheet's "serviceTile" rule apply to m_look, and through it
    // to every painted tile.
    m_look->setObjectName(QStringLiteral("serviceTile"));
    setModel(&tiles);
    setFrameShape(QFrame::NoFrame);
    // Both bars are off because heightForWidth makes the view as tall as its content.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // After a reset, old row numbers may point at another tile or at none, so hover and press are
    // cleared. updateGeometry makes the layout ask heightForWidth again, because the count may
    // have changed.
    connect(&tiles, &QAbstractItemModel::modelReset, this, [this] {
        m_hovered = m_pressed = -1;
        updateGeometry();
        viewport()->update();
    });
}

ServiceTileGrid::~ServiceTileGrid() = default;

int ServiceTileGrid::perRow(int width) const {
    // As many as fit with the spacing between them, never none.
    return std::max(1, (width + kSpacing) / (kTileSize.width() + kSpacing));
}

QRect ServiceTileGrid::tileRect(int row, int width) const {
    const int n = perRow(width);
    return {QPoint((row % n) * (kTileSize.width() + kSpacing), (row / n) * (kTileSize.height() + kSpacing)),
            kTileSize};
}

QSize ServiceTileGrid::sizeHint() const {
    // One tile's size is the preferred size and, through minimumSizeHint, the minimum size. The
    // real height comes from heightForWidth.
    return m_tiles.rowCount() > 0 ? kTileSize : QSize(0, 0);
}

int ServiceTileGrid::heightForWidth(int width) const {
    const int count = m_tiles.rowCount();
    if (count == 0)
        return 0;
    // This is a ceiling division: 7 tiles at 3 per row make 3 lines, so the height is 3 × 104 − 12
    // = 300, with no spacing after the last line.
    const int lines = (count + perRow(width) - 1) / perRow(width);
    return lines * (kTileSize.height() + kSpacing) - kSpacing;
}

QRect ServiceTileGrid::visualRect(const QModelIndex& index) const {
    return index.isValid() ? tileRect(index.row(), viewport()->width()) : QRect();
}

int ServiceTileGrid::rowAt(const QPoint& point) const {
    const int width = viewport()->width();
    const int n = perRow(width);
    // Integer division truncates toward zero, so −5 would map to column 0. That is why negative
    // coordinates are rejected explicitly. The contains test then turns away points in the
    // 12-pixel gaps, and the count test turns away empty cells after the last tile.
    const int column = point.x() / (kTileSize.width() + kSpacing);
    const int line = point.y() / (kTileSize.height() + kSpacing);
    if (point.x() < 0 || point.y() < 0 || column >= n)
        return -1;
    const int row = line * n + column;
    return row < m_tiles.rowCount() && tileRect(row, width).contains(point) ? row : -1;
}

QModelIndex ServiceTileGrid::indexAt(const QPoint& point) const {
    const int row = rowAt(point);
    return row < 0 ? QModelIndex() : m_tiles.index(row, 0);
}

QModelIndex ServiceTileGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
    const int count = m_tiles.rowCount();
    if (count == 0)
        return {};
    // With no current tile, moves start from tile 0.
    const int row = currentIndex().isValid() ? currentIndex().row() : 0;
    const int n = perRow(viewport()->width());
    int next = row;
    switch (action) {
    case MoveLeft:
    case MovePrevious:
        next = row - 1;
        break;
    case MoveRight:
    case MoveNext:
        next = row + 1;
        break;
    case MoveUp:
        next = row - n;
        break;
    case MoveDown:
        next = row + n;
        break;
    case MoveHome:
        next = 0;
        break;
    case MoveEnd:
        next = count - 1;
        break;
    default:
        break;
    }
    // Clamping keeps every move in range. Up from the first line stays at or above 0, and Down
    // from tile 5 of 7 at 3 per row asks for 8 and lands on 6.
    return m_tiles.index(std::clamp(next, 0, count - 1), 0);
}

void ServiceTileGrid::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const int width = viewport()->width();
    // Only tiles that touch the dirty rectangle are painted.
    for (int row = 0; row < m_tiles.rowCount(); ++row) {
        const QRect rect = tileRect(row, width);
        if (!rect.intersects(event->rect()))
            continue;
        // Within its own bounds, as a button paints: the rounded border's
        // smoothing stops at the tile's edge.
        painter.save();
        painter.setClipRect(rect);
        paintTile(painter, row, rect);
        painter.restore();
    }
}

void ServiceTileGrid::paintTile(QPainter& painter, int row, const QRect& rect) {
    const QModelIndex index = m_tiles.index(row, 0);
    // ensurePolished applies the style sheet to the hidden button before initFrom copies its
    // palette, font and state into the option.
    m_look->ensurePolished();
    QStyleOptionButton button;
    button.initFrom(m_look.get());
    button.rect = rect;
    // The pressed tile is drawn sunken and the others raised. Hover adds MouseOver, so the style
    // sheet's button states apply to tiles.
    button.state = QStyle::State_Enabled | (row == m_pressed ? QStyle::State_Sunken : QStyle::State_Raised);
    if (row == m_hovered)
        button.state |= QStyle::State_MouseOver;
    // Only the bevel is drawn through the button's style. Both texts are drawn by hand below.
    m_look->style()->drawControl(QStyle::CE_PushButtonBevel, &button, &painter, m_look.get());

    // The name at the top, the tariff at the foot, each drawn as a label in the
    // button would draw it: centred in a box as tall as its text.
    const QRect inner = rect.adjusted(kPaddingX, kPaddingY, -kPaddingX, -kPaddingY);
    // The 2000-pixel box is just larger than any tile, so the height counts every line of the
    // text. A name joined over two lines measures two lines.
    const auto textHeight = [](const QFontMetrics& metrics, const QString& text) {
        return metrics.boundingRect(QRect(0, 0, 2000, 2000), Qt::AlignLeft | Qt::AlignVCenter, text).height();
    };
    QFont nameFont = font();
    nameFont.setPixelSize(13);
    nameFont.setWeight(QFont::Bold);
    const QFontMetrics nameMetrics(nameFont);
    // The lines that twoLines returns for the inner width are joined with a newline, so drawText
    // stacks them.
    const QString name =
        twoLines(index.data().toString(), nameMetrics, inner.width()).join(QLatin1Char('\n'));
    painter.setFont(nameFont);
    painter.setPen(kNameInk);
    painter.drawText(QRect(inner.left(), inner.top(), inner.width(), textHeight(nameMetrics, name)),
                     Qt::AlignLeft | Qt::AlignVCenter, name);
    QFont priceFont = font();
    priceFont.setPixelSize(14);
    priceFont.setWeight(QFont::ExtraBold);
    const QString price = index.data(ServiceTiles::PriceRole).toString();
    const int priceHeight = textHeight(QFontMetrics(priceFont), price);
    painter.setFont(priceFont);
    painter.setPen(kPriceInk);
    // QRect's bottom() is one less than top plus height, hence the +1, which puts the tariff flush
    // with the bottom padding.
    painter.drawText(QRect(inner.left(), inner.bottom() + 1 - priceHeight, inner.width(), priceHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, price);
}

void ServiceTileGrid::setHovered(int row) {
    // Repainting and the cursor change are skipped while the pointer stays on the same tile or in
    // the same gap.
    if (row == m_hovered)
        return;
    m_hovered = row;
    if (row >= 0)
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
    viewport()->update();
}

void ServiceTileGrid::mousePressEvent(QMouseEvent* event) {
    // The base handler runs first so the current index follows the click. The pressed row is then
    // recorded, or −1 for a press in a gap.
    QAbstractItemView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        m_pressed = rowAt(event->position().toPoint());
        viewport()->update();
    }
}

// Passing the second press through mousePressEvent records it, so the release that follows emits
// tileClicked a second time.
void ServiceTileGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    // Two quick clicks add the service twice, as on a button.
    mousePressEvent(event);
}

void ServiceTileGrid::mouseMoveEvent(QMouseEvent* event) {
    setHovered(rowAt(event->position().toPoint()));
    QAbstractItemView::mouseMoveEvent(event);
}

void ServiceTileGrid::mouseReleaseEvent(QMouseEvent* event) {
    QAbstractItemView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // A click is a press and a release on the same tile, as a button takes it.
    const int pressed = m_pressed;
    m_pressed = -1;
    viewport()->update();
    if (pressed >= 0 && pressed == rowAt(event->position().toPoint()))
        Q_EMIT tileClicked(pressed);
}

void ServiceTileGrid::leaveEvent(QEvent* event) {
    // Leaving the view clears the hover and restores the normal cursor.
    setHovered(-1);
    QAbstractItemView::leaveEvent(event);
}

void ServiceTileGrid::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // The key is consumed only when there is a current tile. Every other key goes to the base
    // class, which moves the current tile through moveCursor.
    if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && currentIndex().isValid()) {
        Q_EMIT tileClicked(currentIndex().row());
        return;
    }
    QAbstractItemView::keyPressEvent(event);
}

} // namespace korivano
