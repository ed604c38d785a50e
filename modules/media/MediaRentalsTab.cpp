/*
 * Shows the RentalHistory model in a table whose cells are sized and painted by
 * RentalCellDelegate. That delegate draws the two-line cells, tints overdue rows and draws the
 * "Clôturer" button as a shape rather than a widget. A click on that button reaches the tab
 * through the table's clicked signal and closes the rental in the model. refreshRentals runs at
 * construction, on the overdue checkbox, on model reset and on tick changes. It hides rows rather
 * than rebuilding them, picks one of three stacked pages (table, no rentals, none late) and sizes
 * the stack to the rows shown.
 */
#include "modules/media/MediaRentalsTab.h"

#include "modules/common/ColumnFit.h"
#include "modules/common/PanelParts.h"
#include "modules/media/logic/RentalHistory.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace korivano {

namespace {

// Also sets how many text lines layOut allows in a cell: (64 − 12) / line spacing, and never fewer
// than 2.
constexpr int kRentalRowHeight = 64; // a name on two lines and the phone under it

// Two lines in a cell (renter and phone, title and language), the first one
// wrapped when its column is narrow, and the "Clôturer" button.
class RentalCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Three cases: a plain one-line cell gets the base size, the Action column gets the button's
    // width, and a two-line cell gets the width of its widest line.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QString second = index.data(RentalHistory::kSecondLineRole).toString();
        if (second.isEmpty() && index.column() != RentalHistory::Action)
            return QStyledItemDelegate::sizeHint(option, index);
        const QFontMetrics& metrics = option.fontMetrics;
        const QString first = index.data().toString();
        if (index.column() == RentalHistory::Action)
            return {metrics.horizontalAdvance(first) + 2 * kButtonPadding + 12, kRentalRowHeight};
        // To the next whole pixel: a width rounded down would wrap a short title ("Le Roi / Lion").
        const QFontMetricsF exact(option.font);
        const auto advance = [&exact](const QString& t) {
            return static_cast<int>(std::ceil(exact.horizontalAdvance(t)));
        };
        if (!(option.features & QStyleOptionViewItem::WrapText) || !option.rect.isValid())
            return {std::max(advance(first), advance(second)) + 16, 2 * metrics.lineSpacing() + 12};
        // Wrapped: the lines as paint() lays them out in the cell.
        const Lines lines = layOut(option, index, option.rect.width() - 16);
        int width = 0;
        for (const QString& line : lines.first + lines.second)
            width = std::max(width, advance(line));
        // As many lines as layOut produced, each one line spacing high, plus the 12 pixels of
        // vertical margin.
        return {width + 16,
                static_cast<int>(lines.first.size() + lines.second.size()) * metrics.lineSpacing() + 12};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The style sheet draws the rows' own colours: an overdue row is tinted here, under its content.
        if (index.data(RentalHistory::kOverdueRole).toLongLong() > 0)
            painter->fillRect(option.rect, index.data(Qt::BackgroundRole).value<QColor>());
        // Only an active rental gets the button. A closed rental's Action cell falls through to
        // the plain or two-line drawing below.
        if (index.column() == RentalHistory::Action && index.data(RentalHistory::kActiveRole).toBool()) {
            // Drawn as the other secondary buttons on a white card.
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            const QString text = index.data().toString();
            const int width = option.fontMetrics.horizontalAdvance(text) + 2 * kButtonPadding;
            // The button is 29 pixels high and centred on the cell. Its width is capped at the
            // cell width minus 12, so it never runs past the cell's right edge.
            const QRectF button(option.rect.left() + 6.5, option.rect.center().y() - 14.5,
                                std::min(width, option.rect.width() - 12), 29);
            const bool hover = option.state & QStyle::State_MouseOver;
            painter->setPen(hover ? QColor(0xe6, 0xa6, 0xaa) : QColor(0xe0, 0xd2, 0xd3));
            painter->setBrush(hover ? QColor(0xff, 0xf0, 0xf0) : QColor(Qt::white));
            painter->drawRoundedRect(button, 8, 8);
            QFont bold = option.font;
            bold.setBold(true);
            painter->setFont(bold);
            painter->setPen(QColor(0x3a, 0x10, 0x14));
            painter->drawText(button, Qt::AlignCenter, text);
            painter->restore();
            return;
        }
        const QString second = index.data(RentalHistory::kSecondLineRole).toString();
        if (second.isEmpty()) {
            // A cell with no second line is left entirely to the base delegate.
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The style draws the cell's background and state with the text removed, so the two lines
        // can be drawn by hand on top.
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        opt.text.clear();
        const QWidget* w = option.widget;
        (w ? w->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
        painter->save();
        const QRect r = option.rect.adjusted(8, 6, -8, -6);
        const int spacing = option.fontMetrics.lineSpacing();
        const Lines lines = layOut(option, index, r.width());
        // Centres the block of lines vertically. For example a 52-pixel text rect with two lines
        // of 16 starts at the top + 10. max(0, …) keeps an overflowing block from starting above
        // the rect.
        int y =
            r.top() +
            std::max(0,
                     (r.height() - static_cast<int>(lines.first.size() + lines.second.size()) * spacing) / 2);
        painter->setPen(QColor(0x1a, 0x1a, 0x1a));
        for (const QString& line : lines.first) {
            painter->drawText(QRect(r.left(), y, r.width(), spacing), Qt::AlignLeft, line);
            y += spacing;
        }
        // The delay of an overdue rental reads in the alert colour.
        const bool late = index.column() == RentalHistory::Status &&
                          index.data(RentalHistory::kOverdueRole).toLongLong() > 0;
        painter->setPen(late ? QColor(0xb7, 0x1c, 0x1c) : QColor(0x7a, 0x6e, 0x6f));
        for (const QString& line : lines.second) {
            painter->drawText(QRect(r.left(), y, r.width(), spacing), Qt::AlignLeft, line);
            y += spacing;
        }
        painter->restore();
    }

private:
    static constexpr int kButtonPadding = 12;

    struct Lines {
        QStringList first, second;
    };
    // A cell's two texts in lines of at most width: as many lines as the row
    // holds, the first text wrapped and ended on "…" when it needs more. A late
    // rental's delay may take two lines in a narrow column; a phone or a language
    // keeps to one, cut on "…".
    static Lines layOut(const QStyleOptionViewItem& option, const QModelIndex& index, int width) {
        const QFontMetrics& metrics = option.fontMetrics;
        // With a 16-pixel line spacing, (64 − 12) / 16 gives 3 lines. Smaller rows or larger fonts
        // still get 2.
        const int rowLines = std::max(2, (kRentalRowHeight - 12) / metrics.lineSpacing());
        const QString second = index.data(RentalHistory::kSecondLineRole).toString();
        Lines out;
        // In the Status column the second text may wrap over every line but one. Elsewhere it is
        // cut to one line with "…".
        if (index.column() == RentalHistory::Status)
            out.second = wrapped(option.font, width, second, rowLines - 1);
        else
            out.second = {metrics.elidedText(second, Qt::ElideRight, width)};
        // The first text gets the lines left over. For example 3 row lines minus a one-line phone
        // leaves 2 for the name.
        out.first = wrapped(option.font, width, index.data().toString(),
                            rowLines - static_cast<int>(out.second.size()));
        return out;
    }
    // Word-wraps text to width with QTextLayout and returns each line trimmed, up to maxLines. A
    // maxLines below 1 counts as 1, and a width below 1 counts as 1.
    static QStringList wrapped(const QFont& font, int width, const QString& text, int maxLines) {
        QTextLayout layout(text, font);
        QTextOption wrap;
        wrap.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(wrap);
        layout.beginLayout();
        QStringList lines;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(1, width));
            // Checked before appending: when this line would be the last one allowed, it takes the
            // rest of the text and the loop stops.
            if (lines.size() + 1 == std::max(1, maxLines)) {
                // The last line the row holds takes the rest of the text, cut on "…" if it must be.
                lines << QFontMetrics(font).elidedText(text.mid(line.textStart()).trimmed(), Qt::ElideRight,
                                                       std::max(1, width));
                break;
            }
            lines << text.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        return lines;
    }
};

} // namespace

MediaRentalsTab::MediaRentalsTab(RentalHistory& rentals, QWidget* parent)
    : QWidget(parent)
    , m_rentals(&rentals) {
    setObjectName(QStringLiteral("rentalsPanel"));
    QFrame* card = nullptr;
    // fillWithCard returns the card's layout and sets card through the reference, so card is valid
    // from here on.
    QVBoxLayout* layout = panelParts::fillWithCard(this, card);
    auto* head = new QHBoxLayout;
    auto* headings = new QVBoxLayout;
    headings->addWidget(panelParts::title(QStringLiteral("Locations en cours et historique"), card));
    headings->addWidget(panelParts::text(
        QStringLiteral("Plusieurs clients peuvent louer simultanément le même titre."), card));
    head->addLayout(headings, 1);
    m_deleteRentals = panelParts::button(QStringLiteral("Supprimer sélection"),
                                         QStringLiteral("deleteRentals"), card, "danger");
    m_overdueOnly = new QCheckBox(QStringLiteral("En retard seulement"), card);
    m_overdueOnly->setObjectName(QStringLiteral("overdueOnly"));
    m_overdueOnly->setCursor(Qt::PointingHandCursor);
    head->addWidget(m_overdueOnly, 0, Qt::AlignTop);
    head->addSpacing(12);
    head->addWidget(m_deleteRentals, 0, Qt::AlignTop);
    layout->addLayout(head);
    m_rentalPages = new QStackedWidget(card);
    m_rentalTable = new QTableView(m_rentalPages);
    m_rentalTable->setObjectName(QStringLiteral("rentalTable"));
    // The model is the RentalHistory itself. Row numbers in clicks and in refreshRentals are
    // therefore the model's own rows.
    m_rentalTable->setModel(m_rentals);
    m_rentalTable->setItemDelegate(new RentalCellDelegate(m_rentalTable));
    m_rentalTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed rows of kRentalRowHeight, the height that layOut's line count and refreshRentals'
    // height sum assume.
    m_rentalTable->verticalHeader()->setDefaultSectionSize(kRentalRowHeight);
    m_rentalTable->verticalHeader()->hide();
    QHeaderView* columns = m_rentalTable->horizontalHeader();
    columns->setHighlightSections(false);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Nothing is selected in the view. The checked rentals counted by tickedCount come from the
    // model.
    m_rentalTable->setSelectionMode(QAbstractItemView::NoSelection);
    m_rentalTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rentalTable->setShowGrid(false);
    m_rentalTable->setAlternatingRowColors(true);
    m_rentalTable->setWordWrap(false);
    m_rentalTable->setFocusPolicy(Qt::NoFocus);
    m_rentalTable->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The status gives way too: a late rental's delay goes over two lines in a small window.
    new ColumnFit(m_rentalTable, {RentalHistory::Tick, RentalHistory::RentDate, RentalHistory::ReturnDate,
                                  RentalHistory::Action});
    // The page order is relied on by refreshRentals: 0 is the table, 1 is "no rental at all", 2 is
    // "none overdue".
    m_rentalPages->addWidget(m_rentalTable);
    auto* empty = new QLabel(QStringLiteral("Aucune location enregistrée."), m_rentalPages);
    empty->setObjectName(QStringLiteral("rentalsEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    m_rentalPages->addWidget(empty);
    auto* noneLate = new QLabel(QStringLiteral("Aucune location en retard."), m_rentalPages);
    noneLate->setObjectName(QStringLiteral("rentalsNoneOverdue"));
    noneLate->setAlignment(Qt::AlignCenter);
    m_rentalPages->addWidget(noneLate);
    layout->addWidget(m_rentalPages);
    layout->addStretch(1);
    connect(m_deleteRentals, &QPushButton::clicked, this, [this] { m_rentals->deleteCheckedRentals(); });
    // Only an active row's Action cell closes the rental, the same cells the delegate draws a
    // button for. idAt turns the view row into the rental id.
    connect(m_rentalTable, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == RentalHistory::Action && index.data(RentalHistory::kActiveRole).toBool())
            m_rentals->closeRental(m_rentals->idAt(index.row()));
    });
    connect(m_overdueOnly, &QCheckBox::toggled, this, &MediaRentalsTab::refreshRentals);
    connect(m_rentals, &RentalHistory::modelReset, this, &MediaRentalsTab::refreshRentals);
    connect(m_rentals, &RentalHistory::ticksChanged, this, &MediaRentalsTab::refreshRentals);
    refreshRentals();
}

// setChecked emits toggled only when the state changes, and toggled triggers refreshRentals.
void MediaRentalsTab::showOverdueOnly(bool on) {
    m_overdueOnly->setChecked(on);
}

void MediaRentalsTab::refreshRentals() {
    // Deletion is possible only while at least one rental is checked.
    m_deleteRentals->setEnabled(m_rentals->tickedCount() > 0);
    // The filter hides rows rather than sorting them out: the rows keep the
    // model's numbers that the clicks and ticks go by.
    const bool lateOnly = m_overdueOnly->isChecked();
    int rows = 0;
    for (int row = 0; row < m_rentals->rowCount(); ++row) {
        const bool shown = !lateOnly || m_rentals->overdueDays(row) > 0;
        m_rentalTable->setRowHidden(row, !shown);
        rows += shown;
    }
    // The table is shown when any row is visible. Otherwise "no rental" is shown if the model is
    // empty, and "none overdue" if the filter hid every row.
    m_rentalPages->setCurrentIndex(rows > 0 ? 0 : (m_rentals->rowCount() == 0 ? 1 : 2));
    const int header = m_rentalTable->horizontalHeader()->sizeHint().height();
    // The stack is 90 pixels high for a message page. Otherwise it is the header plus at most 12
    // rows plus 4. For example a 30-pixel header and 5 rows give 30 + 320 + 4 = 354, and 20 rows
    // are capped at 802 with the table scrolling.
    m_rentalPages->setFixedHeight(rows == 0 ? 90 : header + std::min(rows, 12) * kRentalRowHeight + 4);
}

} // namespace korivano
