/*
 * Builds the accounting screen and keeps its widgets in step with five helpers: the totals, the
 * receipt and expense journals, the grouped invoice and the expense form. The constructor builds
 * every panel first, then connects each helper's change signals to a refresh method, then runs
 * every refresh and arrange once, so the screen shows current data before any signal arrives.
 * Widgets push edits into ExpenseForm and GroupedInvoice; these signal back, and the refresh
 * methods repaint from their state. arrange switches the side-by-side panels and the form grid
 * between a wide and a narrow layout, and resizeEvent calls it on each resize.
 */
#include "modules/accounting/AccountingScreen.h"

#include "core/Accounts.h"
#include "core/Format.h"
#include "modules/accounting/FigureCard.h"
#include "modules/accounting/JournalDelegate.h"
#include "modules/accounting/PeriodSection.h"
#include "modules/accounting/logic/AccountingReport.h"
#include "modules/accounting/logic/AccountingTotals.h"
#include "modules/accounting/logic/ExpenseForm.h"
#include "modules/accounting/logic/ExpenseJournal.h"
#include "modules/accounting/logic/GroupedInvoice.h"
#include "modules/accounting/logic/ReceiptJournal.h"
#include "modules/common/ColumnFit.h"
#include "modules/common/PanelParts.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace korivano {

const QString AccountingScreen::moduleId = QStringLiteral("comptabilite");

namespace {

constexpr int kTableRowHeight = 44; // two lines of a wrapped detail
// At most this many rows of the invoice table and of each journal list are shown before they
// scroll; refreshTable and refreshJournal size their stacks from these numbers.
constexpr int kTableVisibleRows = 10;
constexpr int kJournalVisibleRows = 8;
// Below this width, panels that stand side by side are stacked.
constexpr int kNarrowWidth = 860;

// A centred placeholder used as page 1 of a QStackedWidget; the refresh methods show it when the
// list or table beside it has no rows, and its minimum height keeps an empty panel from
// collapsing.
QLabel* emptyText(const QString& text, const QString& objectName, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setProperty("emptyText", true);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumHeight(70);
    return label;
}

// A caption over its field, as one piece of the form's grid.
QWidget* field(const QString& text, QWidget* input, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(panelParts::caption(text, box));
    // The input was created without a parent; it is reparented into this box, which the form's
    // grid then holds.
    input->setParent(box);
    column->addWidget(input);
    return box;
}

} // namespace

// m_grouped is given *m_receipts, so m_receipts must already be built; this relies on m_receipts
// being declared before m_grouped, as members initialise in declaration order.
AccountingScreen::AccountingScreen(const AppContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_totals(new AccountingTotals(context.store, this))
    , m_receipts(new ReceiptJournal(context.store, this))
    , m_expenses(new ExpenseJournal(context, this))
    , m_grouped(new GroupedInvoice(context, *m_receipts, this))
    , m_form(new ExpenseForm(context, this))
    , m_body(this, QStringLiteral("accountingScreen"), 18) {
    QWidget* body = m_body.widget();
    QVBoxLayout* layout = m_body.layout();

    // Panels go top to bottom in this order: figures, the two breakdowns, grouped invoice, expense
    // form, journal and, for the owner, the period section.
    layout->addWidget(buildTotals(body));
    // The breakdown row is kept so arrange can switch its direction later; each panel gets stretch
    // 1, so both share the width equally.
    m_breakdownRow = new QBoxLayout(QBoxLayout::LeftToRight);
    m_breakdownRow->setSpacing(18);
    m_breakdownRow->addWidget(
        buildBreakdown(
            QStringLiteral("Recettes par catégorie"),
            QStringLiteral("Multiservice, fournitures de bureau, location/vente de médias et cyber sont "
                           "regroupés ici."),
            QStringLiteral("Aucune recette enregistrée."), QStringLiteral("receiptsByModule"), m_byModule,
            body),
        1);
    m_breakdownRow->addWidget(buildBreakdown(QStringLiteral("Dépenses par catégorie"),
                                             QStringLiteral("Vue claire des sorties d’argent."),
                                             QStringLiteral("Aucune dépense enregistrée."),
                                             QStringLiteral("expensesByCategory"), m_byCategory, body),
                              1);
    layout->addLayout(m_breakdownRow);
    layout->addWidget(buildGroupedInvoice(body));
    layout->addWidget(buildExpenseForm(body));
    layout->addWidget(buildJournal(body));
    // The figures by period are the owner's; they are never built for anyone else.
    if (context.accounts.isOwner()) {
        // m_period stays null for anyone else, which arrange checks before using it.
        m_period = new PeriodSection(context, body);
        layout->addWidget(m_period);
    }
    layout->addStretch(1);

    connect(m_totals, &AccountingTotals::changed, this, &AccountingScreen::refreshTotals);
    connect(m_grouped, &GroupedInvoice::customersChanged, this, &AccountingScreen::refreshCustomers);
    // The grouped table's height is refreshed on resets and insertions; the journals below also
    // react to removals, as an expense can be deleted from its list.
    connect(m_grouped, &GroupedInvoice::modelReset, this, &AccountingScreen::refreshTable);
    connect(m_grouped, &GroupedInvoice::rowsInserted, this, &AccountingScreen::refreshTable);
    connect(m_form, &ExpenseForm::changed, this, &AccountingScreen::refreshForm);
    // Both journals share the same three signals and the same refresh, which resizes both lists
    // each time.
    for (QAbstractItemModel* model :
         {static_cast<QAbstractItemModel*>(m_receipts), static_cast<QAbstractItemModel*>(m_expenses)}) {
        connect(model, &QAbstractItemModel::modelReset, this, &AccountingScreen::refreshJournal);
        connect(model, &QAbstractItemModel::rowsInserted, this, &AccountingScreen::refreshJournal);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &AccountingScreen::refreshJournal);
    }
    // Every refresh runs once here, as the signals fire only on later changes; arrange then picks
    // the layout for the starting width.
    refreshTotals();
    refreshCustomers();
    refreshTable();
    refreshForm();
    refreshJournal();
    arrange();
}

QWidget* AccountingScreen::buildTotals(QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* cards = new QHBoxLayout(row);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(14);
    // The order matches m_figures as refreshTotals writes them: 0 receipts, 1 expenses, 2 profit.
    static const FigureCardTexts figures[3] = {
        {"Recettes unifiées", "wallet", "totalReceipts"},
        {"Dépenses", "receipt", "totalExpenses"},
        {"Bénéfice", "banknote", "profit"},
    };
    // m_figures[i] is passed in so the card hands back the label that refreshTotals later writes
    // the amount into.
    for (int i = 0; i < 3; ++i)
        cards->addWidget(figureCard(figures[i], m_figures[i], row), 1);
    return row;
}

QWidget* AccountingScreen::buildBreakdown(const QString& title, const QString& text, const QString& empty,
                                          const QString& objectName, Breakdown& parts, QWidget* parent) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(objectName);
    QFrame* card = nullptr;
    QVBoxLayout* layout = panelParts::fillWithCard(panel, card);
    layout->addWidget(panelParts::title(title, card));
    layout->addWidget(panelParts::text(text, card));
    // parts keeps the grid's host and the empty label, so refreshTotals can refill the rows and
    // show one or the other.
    parts.host = new QWidget(card);
    parts.rows = new QGridLayout(parts.host);
    parts.rows->setContentsMargins(0, 4, 0, 0);
    parts.rows->setHorizontalSpacing(12);
    parts.rows->setVerticalSpacing(0);
    parts.rows->setColumnStretch(0, 1);
    layout->addWidget(parts.host);
    parts.empty = emptyText(empty, objectName + QStringLiteral("Empty"), card);
    layout->addWidget(parts.empty);
    layout->addStretch(1);
    return panel;
}

QWidget* AccountingScreen::buildGroupedInvoice(QWidget* parent) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("groupedInvoicePanel"));
    QFrame* card = nullptr;
    QVBoxLayout* layout = panelParts::fillWithCard(panel, card);
    auto* head = new QHBoxLayout;
    auto* headings = new QVBoxLayout;
    headings->setSpacing(2);
    headings->addWidget(panelParts::title(QStringLiteral("Facture groupée pour divers services"), card));
    headings->addWidget(panelParts::text(
        QStringLiteral(
            "Cochez quelques opérations de multiservice, fournitures de bureau, location/vente de médias "
            "et cyber pour générer une seule facture PDF."),
        card));
    head->addLayout(headings, 1);
    auto* generate = new QPushButton(QStringLiteral("Générer facture groupée"), card);
    generate->setObjectName(QStringLiteral("generateGroupedInvoice"));
    generate->setProperty("accent", true);
    generate->setCursor(Qt::PointingHandCursor);
    head->addWidget(generate, 0, Qt::AlignTop);
    auto* printGrouped = new QPushButton(QStringLiteral("Imprimer"), card);
    printGrouped->setObjectName(QStringLiteral("printGroupedInvoice"));
    printGrouped->setProperty("secondary", true);
    printGrouped->setCursor(Qt::PointingHandCursor);
    head->addWidget(printGrouped, 0, Qt::AlignTop);
    // The print button calls the same generation as the generate button below, with true as its
    // only argument.
    connect(printGrouped, &QPushButton::clicked, this, [this] { m_grouped->generateGroupedInvoice(true); });
    layout->addLayout(head);

    m_customer = new QComboBox(card);
    m_customer->setObjectName(QStringLiteral("invoiceCustomer"));
    layout->addWidget(panelParts::caption(QStringLiteral("Client à facturer"), card));
    layout->addWidget(m_customer);
    layout->addWidget(panelParts::text(
        QStringLiteral(
            "Pour un client qui veut une seule facture avec quelques services différents, il faut valider "
            "les ventes normalement, puis venir ici, cocher uniquement les lignes concernées, et générer "
            "la facture groupée."),
        card));

    // Page 0 holds the table and page 1 the empty text; refreshTable picks the page from the row
    // count.
    m_tablePages = new QStackedWidget(card);
    m_table = new QTableView(m_tablePages);
    m_table->setObjectName(QStringLiteral("groupedInvoiceTable"));
    m_table->setModel(m_grouped);
    // Fixed row heights keep years of sales as quick to scroll as a few.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(kTableRowHeight);
    m_table->verticalHeader()->hide();
    QHeaderView* columns = m_table->horizontalHeader();
    columns->setHighlightSections(false);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setShowGrid(false);
    m_table->setAlternatingRowColors(true);
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideRight);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    new ColumnFit(m_table, {GroupedInvoice::Tick, GroupedInvoice::Date, GroupedInvoice::Amount});
    m_tablePages->addWidget(m_table);
    m_tablePages->addWidget(emptyText(QStringLiteral("Aucune opération disponible pour ce client."),
                                      QStringLiteral("groupedInvoiceEmpty"), m_tablePages));
    layout->addWidget(m_tablePages);

    connect(generate, &QPushButton::clicked, this, [this] { m_grouped->generateGroupedInvoice(); });
    // activated fires only on a user's choice, not on setCurrentIndex, so the refresh methods can
    // move the index without changing the customer; the first entry has no data and selects no
    // customer.
    connect(m_customer, &QComboBox::activated, this, [this](int index) {
        const QVariant id = m_customer->itemData(index);
        m_grouped->setCustomer(id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt);
    });
    return panel;
}

QWidget* AccountingScreen::buildExpenseForm(QWidget* parent) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("expenseFormPanel"));
    QFrame* card = nullptr;
    QVBoxLayout* layout = panelParts::fillWithCard(panel, card);
    layout->addWidget(panelParts::title(QStringLiteral("Nouvelle dépense"), card));

    // Inputs are created without a parent; field() reparents each into its captioned box.
    m_category = new QComboBox;
    m_category->setObjectName(QStringLiteral("expenseCategory"));
    m_category->addItems(expenseCategories());
    m_description = new QLineEdit;
    m_description->setObjectName(QStringLiteral("expenseDescription"));
    m_amount = new QLineEdit;
    m_amount->setObjectName(QStringLiteral("expenseAmount"));
    m_amount->setAlignment(Qt::AlignRight);
    panelParts::acceptNumbersOnly(m_amount);
    m_date = new QDateEdit;
    m_date->setObjectName(QStringLiteral("expenseDate"));
    m_date->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    m_date->setCalendarPopup(true);
    m_addExpense = new QPushButton(QStringLiteral("Ajouter la dépense"), card);
    m_addExpense->setObjectName(QStringLiteral("addExpense"));
    m_addExpense->setProperty("accent", true);
    m_addExpense->setCursor(Qt::PointingHandCursor);

    m_formGrid = new QGridLayout;
    m_formGrid->setHorizontalSpacing(12);
    m_formGrid->setVerticalSpacing(10);
    m_formGrid->addWidget(field(QStringLiteral("Catégorie"), m_category, card), 0, 0);
    m_formGrid->addWidget(field(QStringLiteral("Description"), m_description, card), 0, 1);
    m_formGrid->addWidget(field(QStringLiteral("Montant"), m_amount, card), 0, 2);
    m_formGrid->addWidget(field(QStringLiteral("Date"), m_date, card), 0, 3);
    layout->addLayout(m_formGrid);
    layout->addWidget(m_addExpense, 0, Qt::AlignRight);

    // Each edit copies the widget's value into m_form and updates only the error mark and the
    // button; the text is not written back, so the cursor stays where the user types.
    connect(m_category, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        m_form->category = text;
        refreshFormState();
    });
    connect(m_description, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_form->description = text;
        refreshFormState();
    });
    connect(m_amount, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_form->amount = panelParts::typedNumber(text);
        refreshFormState();
    });
    // A date typed halfway (a section erased) is no date: the form waits for a whole one.
    if (auto* dateText = m_date->findChild<QLineEdit*>())
        connect(dateText, &QLineEdit::textChanged, this, [this] {
            m_form->date = m_date->hasAcceptableInput() ? m_date->date() : QDate();
            refreshFormState();
        });
    // dateChanged covers the calendar popup and complete typed dates; the text watcher above
    // covers a date left incomplete.
    connect(m_date, &QDateEdit::dateChanged, this, [this](QDate date) {
        m_form->date = date;
        refreshFormState();
    });
    connect(m_addExpense, &QPushButton::clicked, this, [this] { m_form->addExpense(); });
    // Return in the description or amount field clicks the button, which does nothing while it is
    // disabled, so an incomplete form is never submitted this way.
    connect(m_description, &QLineEdit::returnPressed, m_addExpense, &QPushButton::click);
    connect(m_amount, &QLineEdit::returnPressed, m_addExpense, &QPushButton::click);
    return panel;
}

// list and pages are out-parameters: the caller's members receive the new view and stack, which
// refreshJournal later sizes.
QWidget* AccountingScreen::buildJournalList(const QString& heading, const QString& empty,
                                            const QString& objectName, QListView*& list,
                                            QStackedWidget*& pages, QWidget* parent) {
    auto* column = new QWidget(parent);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(panelParts::subTitle(heading, column));
    pages = new QStackedWidget(column);
    list = new QListView(pages);
    list->setObjectName(objectName);
    // Uniform item sizes let the view skip measuring each row, which suits the delegate's fixed
    // row height.
    list->setUniformItemSizes(true);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setFocusPolicy(Qt::NoFocus);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pages->addWidget(list);
    pages->addWidget(emptyText(empty, objectName + QStringLiteral("Empty"), pages));
    layout->addWidget(pages);
    layout->addStretch(1);
    return column;
}

QWidget* AccountingScreen::buildJournal(QWidget* parent) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("journalPanel"));
    QFrame* card = nullptr;
    QVBoxLayout* layout = panelParts::fillWithCard(panel, card);
    auto* head = new QHBoxLayout;
    auto* headings = new QVBoxLayout;
    headings->setSpacing(2);
    headings->addWidget(panelParts::title(QStringLiteral("Journal comptable"), card));
    headings->addWidget(panelParts::text(
        QStringLiteral("Recettes et dépenses sont séparées pour une lecture claire."), card));
    head->addLayout(headings, 1);
    auto* exportPdf = new QPushButton(QStringLiteral("Export PDF"), card);
    exportPdf->setObjectName(QStringLiteral("exportReport"));
    exportPdf->setProperty("accent", true);
    exportPdf->setCursor(Qt::PointingHandCursor);
    head->addWidget(exportPdf, 0, Qt::AlignTop);
    auto* printReport = new QPushButton(QStringLiteral("Imprimer"), card);
    printReport->setObjectName(QStringLiteral("printReport"));
    printReport->setProperty("secondary", true);
    printReport->setCursor(Qt::PointingHandCursor);
    head->addWidget(printReport, 0, Qt::AlignTop);
    connect(printReport, &QPushButton::clicked, this, [this] {
        generateAccountingReport(m_context.store, m_context.host, m_context.dialogs, m_context.clock, nullptr,
                                 true);
    });
    layout->addLayout(head);

    m_journalRow = new QBoxLayout(QBoxLayout::LeftToRight);
    m_journalRow->setSpacing(18);
    m_journalRow->addWidget(buildJournalList(QStringLiteral("Recettes"), QStringLiteral("Aucune recette."),
                                             QStringLiteral("receiptList"), m_receiptList, m_receiptPages,
                                             card),
                            1);
    m_journalRow->addWidget(buildJournalList(QStringLiteral("Dépenses"), QStringLiteral("Aucune dépense."),
                                             QStringLiteral("expenseList"), m_expenseList, m_expensePages,
                                             card),
                            1);
    layout->addLayout(m_journalRow);

    m_receiptList->setModel(m_receipts);
    // Each journal gets its own delegate and colour; only the expense delegate is built with true,
    // and only its deleteRequested is connected below.
    m_receiptList->setItemDelegate(new JournalDelegate(QColor(0x1b, 0x5e, 0x20), false, m_receiptList));
    auto* expenseDelegate = new JournalDelegate(QColor(0xb7, 0x1c, 0x1c), true, m_expenseList);
    m_expenseList->setModel(m_expenses);
    m_expenseList->setItemDelegate(expenseDelegate);

    connect(exportPdf, &QPushButton::clicked, this, [this] {
        generateAccountingReport(m_context.store, m_context.host, m_context.dialogs, m_context.clock);
    });
    // Queued: the question waits in its own loop, outside the list's mouse handling.
    connect(
        expenseDelegate, &JournalDelegate::deleteRequested, this,
        [this](qint64 id) { m_expenses->deleteExpense(id); }, Qt::QueuedConnection);
    return panel;
}

// Writes the three figures, then rebuilds each breakdown from scratch: the old labels are deleted
// and one grid row per title and amount is added.
void AccountingScreen::refreshTotals() {
    m_figures[0]->setText(formatMoney(m_totals->receipts().total));
    m_figures[1]->setText(formatMoney(m_totals->expenses().total));
    m_figures[2]->setText(formatMoney(m_totals->profit()));
    const auto fill = [](Breakdown& parts, const std::vector<TitledAmount>& rows) {
        // takeAt(0) until nothing is left removes every item; the widget is deleted with its item
        // so old labels do not pile up under parts.host.
        while (QLayoutItem* item = parts.rows->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        int r = 0;
        for (const TitledAmount& row : rows) {
            auto* title = new QLabel(row.title, parts.host);
            title->setObjectName(QStringLiteral("breakdownTitle"));
            title->setTextFormat(
                Qt::PlainText); // a stored type or category is shown as it is, never as markup
            title->setWordWrap(true);
            auto* amount = new QLabel(formatMoney(row.amount), parts.host);
            amount->setObjectName(QStringLiteral("breakdownAmount"));
            amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            parts.rows->addWidget(title, r, 0);
            parts.rows->addWidget(amount, r, 1);
            ++r;
        }
        // An empty list hides the grid and shows the placeholder instead.
        parts.host->setVisible(!rows.empty());
        parts.empty->setVisible(rows.empty());
    };
    fill(m_byModule, m_totals->receipts().byModule);
    fill(m_byCategory, m_totals->expenses().byCategory);
}

void AccountingScreen::refreshCustomers() {
    // Signals are blocked while the list is rebuilt, so clear and addItem are not taken as a
    // choice; item 0 is the all-customers entry with no data, and each customer carries its id, or
    // no data when it has none.
    const QSignalBlocker block(m_customer);
    m_customer->clear();
    m_customer->addItem(QStringLiteral("Tous les clients / client comptoir"));
    for (const Customer& c : m_grouped->customers())
        m_customer->addItem(customerLabel(std::optional<Customer>(c)), c.id ? QVariant(*c.id) : QVariant());
    const std::optional<qint64> chosen = m_grouped->customerId();
    // A chosen customer missing from the list gives findData -1, which max turns into 0, the
    // all-customers entry.
    m_customer->setCurrentIndex(chosen ? std::max(0, m_customer->findData(*chosen)) : 0);
}

void AccountingScreen::refreshTable() {
    const int rows = m_grouped->rowCount();
    m_tablePages->setCurrentIndex(rows == 0 ? 1 : 0);
    const int header = m_table->horizontalHeader()->sizeHint().height();
    // The height fits at most kTableVisibleRows rows: with a 30-pixel header and a 12-pixel scroll
    // bar, 3 rows give 30 + 132 + 4 + 12 = 178 pixels and 25 rows are held to 30 + 440 + 4 + 12 =
    // 486; no rows give a fixed 90 for the empty text.
    m_tablePages->setFixedHeight(rows == 0 ? 90
                                           : header + std::min(rows, kTableVisibleRows) * kTableRowHeight +
                                                 4 + m_table->horizontalScrollBar()->sizeHint().height());
    // The choice follows a customer that disappeared (back to every customer).
    const std::optional<qint64> chosen = m_grouped->customerId();
    if (!chosen && m_customer->currentIndex() != 0) {
        // Blocked so moving back to entry 0 does not echo into setCustomer.
        const QSignalBlocker block(m_customer);
        m_customer->setCurrentIndex(0);
    }
}

void AccountingScreen::refreshForm() {
    // Copies the whole form back into the widgets when ExpenseForm signals a change; setText does
    // not emit textEdited, so the amount and description do not loop back into m_form.
    m_category->setCurrentText(m_form->category);
    m_description->setText(m_form->description);
    m_amount->setText(m_form->amount);
    m_date->setDate(m_form->date);
    refreshFormState();
}

void AccountingScreen::refreshFormState() {
    // The amount field is marked while the form refuses it, and the add button is enabled only for
    // a complete form.
    panelParts::markInvalid(m_amount, m_form->amountRefused());
    m_addExpense->setEnabled(m_form->isComplete());
}

void AccountingScreen::refreshJournal() {
    // The same rule as the table: 3 entries give 3 × kRowHeight + 4 pixels, more than
    // kJournalVisibleRows are held to 8 rows, and none show the 90-pixel placeholder.
    const auto size = [](QListView* list, QStackedWidget* pages) {
        const int rows = list->model()->rowCount();
        pages->setCurrentIndex(rows == 0 ? 1 : 0);
        pages->setFixedHeight(
            rows == 0 ? 90 : std::min(rows, kJournalVisibleRows) * JournalDelegate::kRowHeight + 4);
    };
    size(m_receiptList, m_receiptPages);
    size(m_expenseList, m_expensePages);
}

void AccountingScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

void AccountingScreen::arrange() {
    // Relayouts only on the first call, while m_arranged is false, or when the narrow state flips:
    // at 859 pixels wide the screen is narrow, at 860 it is wide.
    const bool narrow = width() < kNarrowWidth;
    if (m_arranged && narrow == m_narrow)
        return;
    m_arranged = true;
    m_narrow = narrow;
    const QBoxLayout::Direction direction = narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    m_breakdownRow->setDirection(direction);
    m_journalRow->setDirection(direction);
    if (m_period)
        m_period->setNarrow(narrow);
    // The form: four fields a row on a wide screen, two on a narrow one.
    std::vector<QWidget*> pieces;
    // The grid is emptied and refilled in the same order, so the four fields keep their sequence:
    // wide puts them at (0,0) to (0,3), narrow at (0,0), (0,1), (1,0) and (1,1).
    while (QLayoutItem* item = m_formGrid->takeAt(0)) {
        pieces.push_back(item->widget());
        delete item;
    }
    const int perRow = narrow ? 2 : 4;
    for (size_t i = 0; i < pieces.size(); ++i)
        m_formGrid->addWidget(pieces[i], static_cast<int>(i) / perRow, static_cast<int>(i) % perRow);
    // On a wide screen the description column stretches twice as much as the others; on a narrow
    // one the first two columns share equally and columns 2 and 3 get no stretch.
    for (int c = 0; c < 4; ++c)
        m_formGrid->setColumnStretch(c, c < perRow ? (narrow ? 1 : (c == 1 ? 2 : 1)) : 0);
}

} // namespace korivano
