/*
 * Paints journal rows as fixed-height cards and turns a left click on the optional trash button
 * into deleteRequested, carrying the row's Key role. paint and editorEvent both place the button
 * through deleteButtonRect, so the drawn button and its hit area agree. Each row is laid out from
 * its right edge inward: the button, then the amount, then a title and subtitle that get whatever
 * width remains.
 */
#include "modules/accounting/JournalDelegate.h"

#include "modules/accounting/logic/JournalRows.h"
#include "modules/common/SaleIcons.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace korivano {

namespace {
// Inset from the row's left and right edges; the delete button is a kButton-pixel square.
constexpr int kPadding = 12;
constexpr int kButton = 30;
} // namespace

JournalDelegate::JournalDelegate(QColor amountColor, bool withDelete, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_amountColor(amountColor)
    , m_withDelete(withDelete) {}

QRect JournalDelegate::deleteButtonRect(const QRect& rect) {
    // A square against the right padding, centred vertically: for a row spanning x=0..399, right()
    // is 399, so left = 399-12-30+1 = 358 and the button spans 358..387, leaving 12 pixels after
    // it.
    return QRect(rect.right() - kPadding - kButton + 1, rect.center().y() - kButton / 2, kButton, kButton);
}

QSize JournalDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // Every row has the same height, whatever its data.
    return QSize(200, kRowHeight);
}

void JournalDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    // save and restore keep the font, pen, brush and antialiasing set below from carrying over
    // into the next row the view paints.
    painter->save();
    const QRect r = option.rect;
    painter->fillRect(r, index.row() % 2 ? QColor(0xfa, 0xf6, 0xf6) : QColor(Qt::white));
    painter->setPen(QColor(0xf1, 0xe9, 0xe9));
    painter->drawLine(r.bottomLeft(), r.bottomRight());

    // right is the edge still free for the amount; when the button is drawn, it moves to 10 pixels
    // left of the button.
    int right = r.right() - kPadding;
    if (m_withDelete) {
        const QRect button = deleteButtonRect(r);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QColor(0xe6, 0xa6, 0xaa));
        painter->setBrush(Qt::white);
        painter->drawRoundedRect(QRectF(button).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        saleIcons::icon(QStringLiteral("trash"), QColor(0xb7, 0x1c, 0x1c), 16)
            .paint(painter, button.adjusted(7, 7, -7, -7));
        right = button.left() - 10;
    }

    QFont amountFont = option.font;
    amountFont.setBold(true);
    amountFont.setPixelSize(14);
    const QString amount = index.data(journalRoles::Amount).toString();
    // The amount is measured first so that the title and subtitle know how much width is left to
    // them.
    const int amountWidth = QFontMetrics(amountFont).horizontalAdvance(amount);
    painter->setFont(amountFont);
    painter->setPen(m_amountColor);
    painter->drawText(QRect(right - amountWidth, r.top(), amountWidth, r.height()),
                      Qt::AlignRight | Qt::AlignVCenter, amount);

    const int textLeft = r.left() + kPadding;
    // Title and subtitle stay 14 pixels clear of the amount; the clamp at zero turns a huge amount
    // on a narrow row into an empty text box rather than a negative width.
    const int textWidth = std::max(0, right - amountWidth - 14 - textLeft);
    QFont titleFont = option.font;
    titleFont.setBold(true);
    titleFont.setPixelSize(13);
    painter->setFont(titleFont);
    painter->setPen(QColor(0x1a, 0x1a, 0x1a));
    const QFontMetrics titleMetrics(titleFont);
    painter->drawText(
        QRect(textLeft, r.top() + 9, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
        titleMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textWidth));
    QFont lineFont = option.font;
    lineFont.setPixelSize(12);
    painter->setFont(lineFont);
    painter->setPen(QColor(0x7a, 0x6e, 0x6f));
    const QFontMetrics lineMetrics(lineFont);
    painter->drawText(
        QRect(textLeft, r.bottom() - 9 - lineMetrics.height(), textWidth, lineMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        lineMetrics.elidedText(index.data(journalRoles::Subtitle).toString(), Qt::ElideRight, textWidth));
    painter->restore();
}

bool JournalDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                  const QStyleOptionViewItem& option, const QModelIndex& index) {
    // Only a left-button release inside the button is taken; every other event, including the
    // press, goes to the base class.
    if (m_withDelete && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton &&
            deleteButtonRect(option.rect).contains(mouse->position().toPoint())) {
            Q_EMIT deleteRequested(index.data(journalRoles::Key).toLongLong());
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace korivano
