/*
 * Lays out a sales history card: a heading beside the delete button, a search field, and a stack
 * holding either the table or the empty note. The table views the SalesHistory model directly.
 * Typing in the search calls setSearch, and the model's reset and tick signals both call refresh,
 * which enables the button, picks the page and sets the height. Deletion itself is handed to
 * deleteTickedSales.
 */
#include "modules/common/SalesHistoryWidget.h"

#include "modules/common/ColumnFit.h"

#include "modules/common/PanelParts.h"
#include "modules/common/SalesHistoryDeletion.h"
#include "modules/common/logic/SalesHistory.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace korivano {

namespace {
constexpr int kRowHeight = 44; // two lines of a wrapped name
// Up to this many rows set the table's height; any rows beyond it scroll.
constexpr int kVisibleRows = 12;
} // namespace

SalesHistoryWidget::SalesHistoryWidget(SalesHistory& history, QWidget* parent)
    : QWidget(parent)
    , m_history(history) {
    setObjectName(QStringLiteral("salesHistoryPanel"));
    const SalesHistoryTexts& texts = history.texts();
    QFrame* card = nullptr;
    // fillWithCard sets card through the reference, and the widgets below are made its children.
    QVBoxLayout* layout = panelParts::fillWithCard(this, card);

    auto* head = new QHBoxLayout;
    auto* headings = new QVBoxLayout;
    headings->setSpacing(2);
    headings->addWidget(panelParts::title(texts.title, card));
    headings->addWidget(panelParts::text(texts.subtitle, card));
    head->addLayout(headings, 1);
    m_delete = new QPushButton(QStringLiteral("Supprimer sélection"), card);
    m_delete->setObjectName(QStringLiteral("deleteSales"));
    m_delete->setProperty("danger", true);
    m_delete->setCursor(Qt::PointingHandCursor);
    head->addWidget(m_delete, 0, Qt::AlignTop);
    layout->addLayout(head);

    m_search = panelParts::searchField(texts.searchPlaceholder, QStringLiteral("historySearch"), card);
    m_search->setText(history.search());
    // An empty placeholder hides the search field, though it still exists and is connected.
    m_search->setVisible(!texts.searchPlaceholder.isEmpty());
    layout->addWidget(m_search);

    m_pages = new QStackedWidget(card);
    m_table = new QTableView(m_pages);
    m_table->setObjectName(QStringLiteral("historyTable"));
    m_table->setModel(&history);
    // Fixed row heights keep a history of years as quick to scroll as a short one.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_table->verticalHeader()->hide();
    QHeaderView* columns = m_table->horizontalHeader();
    columns->setHighlightSections(false);
    // When the model has an invoice column, the header moves it to the visual place of the Amount
    // column.
    if (history.hasInvoiceColumn())
        columns->moveSection(SalesHistory::Invoice, SalesHistory::Amount);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Rows cannot be selected or edited from the keyboard, and the table never takes the focus.
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setShowGrid(false);
    m_table->setAlternatingRowColors(true);
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideRight);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Dates, amounts and invoice numbers are read whole; names and details wrap.
    new ColumnFit(m_table,
                  {SalesHistory::Tick, SalesHistory::Date, SalesHistory::Amount, SalesHistory::Invoice});
    m_pages->addWidget(m_table);
    // This is page 1 of the stack; refresh shows it whenever the model has no row to show.
    m_empty = new QLabel(texts.empty, m_pages);
    m_empty->setObjectName(QStringLiteral("historyEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_pages->addWidget(m_empty);
    layout->addWidget(m_pages);

    // Every change to the search text is passed to the model at once.
    connect(m_search, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_history.setSearch(text); });
    // Every sale is read while the cashier is about to type, not at the first key.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // Only the focus arriving at the search field prepares it; focus leaving it does nothing.
        if (now == m_search)
            m_history.prepareSearch();
    });
    connect(m_delete, &QPushButton::clicked, this, [this] { deleteTickedSales(m_history); });
    // A model reset and a tick change both redo the button state, the page and the height.
    connect(&history, &SalesHistory::modelReset, this, &SalesHistoryWidget::refresh);
    connect(&history, &SalesHistory::ticksChanged, this, &SalesHistoryWidget::refresh);
    // Called once so that the starting state matches the model before any signal.
    refresh();
}

void SalesHistoryWidget::refresh() {
    // Disabled with the focus on it, the button would pass the focus on down the
    // page and the page would follow; the search beside it takes it instead.
    if (m_history.tickedCount() == 0)
        panelParts::keepFocusFrom(m_delete, m_search);
    // The delete button is enabled only while at least one sale is ticked.
    m_delete->setEnabled(m_history.tickedCount() > 0);
    const int rows = m_history.rowCount();
    // Page 0 is the table, page 1 the empty note.
    m_pages->setCurrentIndex(m_history.isEmpty() ? 1 : 0);
    // The note is given the read failure flag along with the empty text.
    panelParts::showListNote(m_empty, m_history.texts().empty, m_history.readFailed());
    const int header = m_table->horizontalHeader()->sizeHint().height();
    // The stack's height fits at most twelve rows. For example, 30 rows under a 30-pixel header
    // give 30 + 12 × 44 + 4 = 562, while no row gives a fixed 90.
    m_pages->setFixedHeight(rows == 0 ? 90 : header + std::min(rows, kVisibleRows) * kRowHeight + 4);
}

} // namespace korivano
