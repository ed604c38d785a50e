/*
 * Builds the current-inventory panel: a margin line, a search field, and a table view over
 * InventoryTable stacked with an empty-state label. A private delegate paints every cell itself,
 * computes the size hints, and turns clicks on the Actions column's two buttons into queued calls
 * to ShopStock. The button rectangles come from InventoryWidget's static helpers, so painting and
 * hit-testing use the same geometry. The search field feeds the model. Both a model reset and
 * ShopStock::changed re-run refresh, which sets the margin text, picks the table page or the empty
 * page, and sizes the stack to at most ten rows.
 */
#include "modules/shop/InventoryWidget.h"

#include "modules/common/ColumnFit.h"
#include "modules/common/PanelParts.h"
#include "modules/common/SaleIcons.h"
#include "modules/shop/logic/InventoryTable.h"
#include "modules/shop/logic/ProductRules.h"
#include "modules/shop/logic/ShopStock.h"

#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace korivano {

namespace {

// Used both as the view's fixed row height and as the floor of every size hint.
constexpr int kRowHeight = 64; // a name on two lines and the line under it
// The most rows refresh gives height for; beyond this the table scrolls.
constexpr int kVisibleRows = 10;
constexpr int kCellMargin = 6; // at each side of a cell's text: eight columns share a small window

// An amount wraps with its "Ar", never between them.
QString wholeAmounts(QString text) {
    // Only the space right before "Ar" becomes U+00A0; the rest of the text is unchanged, and
    // paint and sizeHint both measure this same string.
    return text.replace(QStringLiteral(" Ar"), QStringLiteral("\u00a0Ar"));
}

// Plenty maps to green, Low to amber and any other level to red; levelText gives a darker shade of
// the same hue for the badge text.
QColor levelBackground(StockLevel level) {
    return level == StockLevel::Plenty ? QColor(0xe6, 0xf4, 0xea)
           : level == StockLevel::Low  ? QColor(0xff, 0xf1, 0xdc)
                                       : QColor(0xfd, 0xe4, 0xe4);
}

QColor levelText(StockLevel level) {
    return level == StockLevel::Plenty ? QColor(0x1e, 0x7b, 0x34)
           : level == StockLevel::Low  ? QColor(0xb2, 0x5b, 0x00)
                                       : QColor(0xb7, 0x1c, 0x1c);
}

// Each cell: its text, the line under it in grey, a badge for the stock, a
// colour for the margin, two buttons for the actions.
class InventoryDelegate : public QStyledItemDelegate {
public:
    InventoryDelegate(ShopStock& stock, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_stock(stock) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The painter state is saved because each cell changes fonts and pens; both return paths
        // restore it.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The text area sits kCellMargin in from each side and 8 pixels in from top and bottom;
        // the stripe and the divider line below use the full option.rect.
        const QRect r = option.rect.adjusted(kCellMargin, 8, -kCellMargin, -8);
        // Odd rows get a faint background, which gives alternating stripes.
        if (index.row() % 2)
            painter->fillRect(option.rect, QColor(0xfa, 0xf6, 0xf6));
        painter->setPen(QColor(0xf0, 0xe8, 0xe8));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        QFont font = option.font;
        font.setPixelSize(13);
        QFont small = option.font;
        small.setPixelSize(11);
        const QFontMetrics metrics(font);
        const QFontMetrics smallMetrics(small);
        const int column = index.column();

        // The Actions cell draws only its two buttons, at the same rectangles editorEvent tests,
        // and has no text and no grey line.
        if (column == InventoryTable::Actions) {
            drawAction(painter, InventoryWidget::editButton(option.rect), QStringLiteral("pencil"),
                       QColor(0x5a, 0x4a, 0x4b));
            drawAction(painter, InventoryWidget::deleteButton(option.rect), QStringLiteral("trash"),
                       QColor(0xb7, 0x1c, 0x1c));
            painter->restore();
            return;
        }
        const QString text = wholeAmounts(index.data().toString());
        const QString sub = index.data(InventoryTable::SubTextRole).toString();
        if (column == InventoryTable::Stock) {
            // The stock level comes as an int in StockLevelRole and is cast back to the enum.
            const auto level = static_cast<StockLevel>(index.data(InventoryTable::StockLevelRole).toInt());
            QFont bold = small;
            bold.setBold(true);
            const QFontMetrics boldMetrics(bold);
            // The text is elided to leave 14 pixels of padding, and the pill is the elided text's
            // width plus those 14, so centring leaves 7 on each side; a radius of half the height
            // rounds the ends.
            const QString badge = boldMetrics.elidedText(text, Qt::ElideRight, r.width() - 14);
            const QRect pill(r.left(), r.top(), boldMetrics.horizontalAdvance(badge) + 14,
                             boldMetrics.height() + 6);
            QPainterPath path;
            path.addRoundedRect(pill, pill.height() / 2.0, pill.height() / 2.0);
            painter->fillPath(path, levelBackground(level));
            painter->setFont(bold);
            painter->setPen(levelText(level));
            painter->drawText(pill, Qt::AlignCenter, badge);
        } else {
            font.setBold(column == InventoryTable::Name || column == InventoryTable::Margin);
            painter->setFont(font);
            QColor ink(0x26, 0x26, 0x26);
            if (column == InventoryTable::Margin)
                ink = index.data(InventoryTable::NegativeRole).toBool() ? QColor(0xc6, 0x28, 0x28)
                                                                        : QColor(0x1e, 0x7b, 0x34);
            painter->setPen(ink);
            // A name too long for its column goes on to a second line.
            // Measured as it is drawn: the text is clipped to the rectangle it is given.
            const QFontMetrics mainMetrics(font);
            const QRect needed =
                mainMetrics.boundingRect(QRect(0, 0, r.width(), 10000), Qt::TextWordWrap, text);
            // Any measured height beyond one line spacing, with one pixel of slack, counts as two
            // lines: with a line spacing of 16, a height of 32 gives 2, while 16 or 17 gives 1.
            const int lines = needed.height() > mainMetrics.lineSpacing() + 1 ? 2 : 1;
            const int flags = int(Qt::AlignLeft | Qt::AlignTop) | (lines > 1 ? int(Qt::TextWordWrap) : 0);
            painter->drawText(QRect(r.left(), r.top(), r.width(), mainMetrics.lineSpacing() * lines), flags,
                              text);
        }
        // The grey line sits at the bottom of the text area whatever the main text's height,
        // elided to the cell's width.
        if (!sub.isEmpty()) {
            painter->setFont(small);
            painter->setPen(QColor(0x8a, 0x7e, 0x7f));
            painter->drawText(
                QRect(r.left(), r.bottom() - smallMetrics.height(), r.width(), smallMetrics.height()),
                Qt::AlignLeft, smallMetrics.elidedText(sub, Qt::ElideRight, r.width()));
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const int column = index.column();
        // The Actions width reaches the delete button's right edge plus 10 pixels: 46 + 32 - 1 +
        // 10 = 87, since QRect's right is left + width - 1.
        if (column == InventoryTable::Actions)
            return {InventoryWidget::deleteButton(QRect()).right() + 10, kRowHeight};
        // The fonts mirror paint so the widths measured match what is drawn: 13 pixels, bold for
        // Name and Margin, and the 11-pixel bold badge font for Stock.
        QFont font = option.font;
        font.setPixelSize(13);
        font.setBold(column == InventoryTable::Name || column == InventoryTable::Margin);
        QFont small = option.font;
        small.setPixelSize(11);
        if (column == InventoryTable::Stock) {
            font = small;
            font.setBold(true);
        }
        const QFontMetrics metrics(font);
        const QFontMetrics smallMetrics(small);
        const QString text = wholeAmounts(index.data().toString());
        const QString sub = index.data(InventoryTable::SubTextRole).toString();
        const int badge = column == InventoryTable::Stock ? 14 : 0;
        // Measured to the next whole pixel: a width rounded down elides the grey line
        // ("MAJ : 18/12/20…") when it is the widest text of the column.
        const auto advance = [](const QFont& f, const QString& t) {
            return static_cast<int>(std::ceil(QFontMetricsF(f).horizontalAdvance(t)));
        };
        // Without wrapping, the column needs the wider of the main text, with the badge padding
        // for Stock, and the grey line.
        int width = std::max(advance(font, text) + badge, advance(small, sub));
        int height = metrics.height() + (sub.isEmpty() ? 0 : smallMetrics.height() + 4);
        // Wrapping counts only when the view asks for wrapped text and passes a real cell
        // rectangle; otherwise the single-line width stands.
        const bool wrapping = (option.features & QStyleOptionViewItem::WrapText) && option.rect.isValid();
        if (wrapping && column == InventoryTable::Stock) {
            width = advance(font, text) + badge; // the grey line under it gives way first
        } else if (wrapping) {
            // With wrapping, the width and height come from the main text wrapped into the cell's
            // current room: a 120-pixel cell gives 108 pixels of room.
            const int room = option.rect.width() - 2 * kCellMargin;
            const QRect wrapped = metrics.boundingRect(QRect(0, 0, room, 10000), Qt::TextWordWrap, text);
            width = wrapped.width(); // the grey line under it gives way first
            height = wrapped.height() + (sub.isEmpty() ? 0 : smallMetrics.height() + 4);
        }
        // The margins are added back on both sides, and 16 pixels for the 8 above and below the
        // text, with no hint lower than kRowHeight.
        return {width + 2 * kCellMargin, std::max(kRowHeight, height + 16)};
    }

    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        // Only a mouse release over the Actions column is handled; every other event returns
        // false.
        if (event->type() != QEvent::MouseButtonRelease || index.column() != InventoryTable::Actions)
            return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The product id is read now and captured by value, because the row under the pointer may
        // hold another product when the queued call runs.
        const qint64 id = index.data(InventoryTable::IdRole).toLongLong();
        // The click point is compared with button rectangles built from option.rect, the same
        // rectangles paint used.
        const QPoint at = mouse->position().toPoint();
        // Run once the view's own event is done: both change the rows under the pointer.
        ShopStock* stock = &m_stock;
        if (InventoryWidget::editButton(option.rect).contains(at)) {
            QMetaObject::invokeMethod(
                stock, [stock, id] { stock->startEdit(id); }, Qt::QueuedConnection);
            return true;
        }
        if (InventoryWidget::deleteButton(option.rect).contains(at)) {
            QMetaObject::invokeMethod(
                stock, [stock, id] { stock->deleteProduct(id); }, Qt::QueuedConnection);
            return true;
        }
        return false;
    }

private:
    static void drawAction(QPainter* painter, const QRect& rect, const QString& icon, const QColor& colour) {
        QPainterPath path;
        // The half-pixel inset puts the one-pixel border on whole pixels; the icon is drawn 8
        // pixels in from each side, which leaves 16 pixels inside the 32-pixel button.
        path.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter->fillPath(path, Qt::white);
        painter->setPen(QColor(0xea, 0xde, 0xde));
        painter->drawPath(path);
        saleIcons::icon(icon, colour, 16).paint(painter, rect.adjusted(8, 8, -8, -8));
    }

    ShopStock& m_stock;
};

} // namespace

QRect InventoryWidget::editButton(const QRect& cell) {
    // Each button is 32 pixels square and centred vertically in the cell; edit starts 8 pixels
    // from the cell's left and delete at 46, leaving 6 pixels between them.
    return {cell.left() + 8, cell.center().y() - 16, 32, 32};
}

QRect InventoryWidget::deleteButton(const QRect& cell) {
    return {cell.left() + 46, cell.center().y() - 16, 32, 32};
}

InventoryWidget::InventoryWidget(ShopStock& stock, InventoryTable& table, QWidget* parent)
    : QWidget(parent)
    , m_stock(stock)
    , m_table(table) {
    setObjectName(QStringLiteral("inventoryTable"));
    QFrame* card = nullptr;
    QVBoxLayout* layout = panelParts::fillWithCard(this, card);
    layout->addWidget(panelParts::title(QStringLiteral("Inventaire Actuel"), card));
    m_margin = new QLabel(card);
    m_margin->setObjectName(QStringLiteral("inventoryMargin"));
    layout->addWidget(m_margin);
    auto* search = panelParts::searchField(QStringLiteral("Recherche par produit, date ou prix..."),
                                           QStringLiteral("inventorySearch"), card);
    search->setText(table.search());
    layout->addWidget(search);

    // Page 0 holds the table and page 1 the empty-state label; refresh switches between them by
    // these indexes.
    m_pages = new QStackedWidget(card);
    m_view = new QTableView(m_pages);
    m_view->setObjectName(QStringLiteral("inventoryView"));
    m_view->setModel(&table);
    // The delegate is parented to the view and holds the ShopStock that its buttons act on.
    m_view->setItemDelegate(new InventoryDelegate(stock, m_view));
    // Rows keep the fixed kRowHeight, so refresh can work out the table height from the row count
    // alone.
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_view->verticalHeader()->hide();
    QHeaderView* columns = m_view->horizontalHeader();
    columns->setHighlightSections(false);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Selection, editing and focus are off: the only interaction is the two buttons, handled in
    // the delegate's editorEvent.
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setShowGrid(false);
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->setMouseTracking(true);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The prices per unit may put their unit on a second line; the figures stay whole.
    new ColumnFit(m_view, {InventoryTable::PurchasePrice, InventoryTable::Margin, InventoryTable::Actions});
    m_pages->addWidget(m_view);
    auto* empty = new QLabel(QStringLiteral("Inventaire vide. Mettez à jour vos stocks."), m_pages);
    empty->setObjectName(QStringLiteral("inventoryEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    m_pages->addWidget(empty);
    layout->addWidget(m_pages);

    connect(search, &QLineEdit::textChanged, this, [this](const QString& text) { m_table.setSearch(text); });
    // A model reset and a stock change both re-read the row count, the page and the margin line.
    connect(&table, &QAbstractItemModel::modelReset, this, &InventoryWidget::refresh);
    connect(&stock, &ShopStock::changed, this, &InventoryWidget::refresh);
    // Run once so the first display has its page and height before any signal arrives.
    refresh();
}

void InventoryWidget::refresh() {
    m_margin->setText(m_stock.inventoryMarginLine());
    const int rows = m_table.rowCount();
    // isEmpty looks at the filtered rows, so the empty message also shows when the search matches
    // nothing.
    m_pages->setCurrentIndex(m_table.isEmpty() ? 1 : 0);
    const int header = m_view->horizontalHeader()->sizeHint().height();
    // The height is the header, up to ten rows of 64, and 4 pixels more: with a 30-pixel header, 3
    // rows give 30 + 192 + 4 = 226, and 25 rows stop at 30 + 640 + 4 = 674 and scroll; an empty
    // table gets 90.
    m_pages->setFixedHeight(rows == 0 ? 90 : header + std::min(rows, kVisibleRows) * kRowHeight + 4);
}

} // namespace korivano
