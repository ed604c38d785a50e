/*
 * Builds the cash-closing screen and keeps it in step with the store. An ObservedQuery on the
 * transactions, expenses, closings and withdrawals tables calls refresh. refresh reads the figures
 * since the previous closing, and for the owner all past closings, into m_figures and m_closings,
 * then repaints the receipt grid, the opening float and the past-closings table. Typing in the
 * float or counted field only recomputes the expected cash and the difference from m_figures,
 * without reading the store. closeDay and withdrawCash check the fields, write through
 * recordClosing or recordWithdrawal and report by dialog; the closing just made is kept in
 * m_lastMade so its ticket can be saved or printed.
 */
#include "modules/closing/ClosingScreen.h"

#include "core/Accounts.h"
#include "core/DialogService.h"
#include "core/Format.h"
#include "documents/Invoice.h"
#include "host/Clock.h"
#include "host/DiagnosticLog.h"
#include "modules/closing/logic/ClosingTicket.h"
#include "modules/common/PanelParts.h"
#include "modules/common/logic/ScreenRead.h"
#include "store/ObservedQuery.h"
#include "store/Store.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace korivano {

namespace {

// Date and time format shared by the detail text and the past-closings table.
const QString kDateTime = QStringLiteral("dd/MM/yyyy HH:mm");

// Creates a label parented to the given widget, vertically centred whatever horizontal alignment
// is asked. Bold is set by style sheet, so a later setStyleSheet on the same label replaces it;
// this is why colourDifference repeats the font weight.
QLabel* figure(const QString& text, QWidget* parent, bool bold = false, Qt::Alignment align = Qt::AlignLeft) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(align | Qt::AlignVCenter);
    if (bold)
        label->setStyleSheet(QStringLiteral("font-weight: 700;"));
    return label;
}

// Green when the drawer holds what it should, blue for an excess, red only for a shortage.
QColor differenceColour(double difference) {
    if (difference < 0)
        return QColor(0xc6, 0x28, 0x28);
    return difference > 0 ? QColor(0x15, 0x65, 0xc0) : QColor(0x2e, 0x7d, 0x32);
}

// Besides the colour, sets the balanced and shortage properties so the state can be read from the
// widget without parsing its style. A difference of exactly 0 is balanced, -0.01 is a shortage,
// and +0.01 is neither.
void colourDifference(QLabel* label, double difference) {
    label->setProperty("balanced", difference == 0);
    label->setProperty("shortage", difference < 0);
    label->setStyleSheet(
        QStringLiteral("color: %1; font-weight: 700;").arg(differenceColour(difference).name()));
}

// Multi-line text shown under the past-closings table for the selected closing. The withdrawal and
// deleted-sales lines appear only when their counts are above zero, and the comment line only when
// a comment was stored.
QString closingDetail(const Closing& c) {
    const ClosingFigures& f = c.figures;
    QStringList lines;
    lines << QStringLiteral("Clôture du %1 par %2").arg(formatDate(c.closedAt, kDateTime), c.userName);
    lines << QStringLiteral("Période ") + closingPeriodText(f);
    for (const ModuleReceipts& r : f.receipts)
        lines << QStringLiteral("%1 : %2 (%3 opération(s))").arg(r.title, formatMoney(r.amount)).arg(r.count);
    lines << QStringLiteral("Recettes : %1 · Dépenses : %2 · Net : %3")
                 .arg(formatMoney(f.receiptsTotal), formatMoney(f.expensesTotal), formatMoney(f.net()));
    if (f.withdrawalCount > 0)
        lines << QStringLiteral("Retraits : %1 (%2)")
                     .arg(formatMoney(f.withdrawalsTotal))
                     .arg(f.withdrawalCount);
    if (f.deletedSalesCount > 0)
        lines << QStringLiteral("Ventes supprimées : %1 (%2)")
                     .arg(formatMoney(f.deletedSalesAmount))
                     .arg(f.deletedSalesCount);
    lines << QStringLiteral("Fond de caisse : %1 · Attendu : %2 · Compté : %3 · Écart : %4")
                 .arg(formatMoney(f.openingFloat), formatMoney(f.expectedCash()), formatMoney(c.countedCash),
                      formatSignedMoney(c.difference));
    if (!c.comment.isEmpty())
        lines << QStringLiteral("Commentaire : ") + c.comment;
    return lines.join(u'\n');
}

} // namespace

const QString ClosingScreen::moduleId = QStringLiteral("cloture");

ClosingScreen::ClosingScreen(const AppContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context) {
    setObjectName(QStringLiteral("closingScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);

    auto* panel = new QWidget(this);
    QFrame* card = nullptr;
    // fillWithCard hands back the card through its second argument; every widget of the main panel
    // is parented to that card.
    QVBoxLayout* body = panelParts::fillWithCard(panel, card);
    body->addWidget(panelParts::title(closingTexts::title, card));
    m_period = panelParts::text(QString(), card);
    m_period->setObjectName(QStringLiteral("closingPeriod"));
    m_period->setWordWrap(true);
    body->addWidget(m_period);
    // The per-module figures live in a grid of their own, which showFigures empties and refills on
    // each refresh.
    m_rowsHost = new QWidget(card);
    m_rows = new QGridLayout(m_rowsHost);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setHorizontalSpacing(16);
    m_rows->setVerticalSpacing(6);
    m_rows->setColumnStretch(0, 1);
    body->addWidget(m_rowsHost);

    body->addWidget(panelParts::subTitle(QStringLiteral("Caisse"), card));
    auto* form = new QGridLayout;
    form->setHorizontalSpacing(16);
    form->setVerticalSpacing(8);
    form->setColumnStretch(1, 1);
    m_float = new QLineEdit(card);
    m_float->setObjectName(QStringLiteral("openingFloat"));
    panelParts::acceptNumbersOnly(m_float);
    m_floatNote = panelParts::text(QString(), card);
    m_expected = figure(QString(), card, true);
    m_expected->setObjectName(QStringLiteral("expectedCash"));
    m_counted = new QLineEdit(card);
    m_counted->setObjectName(QStringLiteral("countedCash"));
    m_counted->setPlaceholderText(QStringLiteral("Montant compté dans le tiroir"));
    panelParts::acceptNumbersOnly(m_counted);
    m_difference = figure(QStringLiteral("—"), card, true);
    m_difference->setObjectName(QStringLiteral("cashDifference"));
    m_comment = new QLineEdit(card);
    m_comment->setObjectName(QStringLiteral("closingComment"));
    m_comment->setPlaceholderText(QStringLiteral("Commentaire (facultatif)"));
    m_comment->setMaxLength(500);
    // Each caption sits in column 0 and its field in column 1; the float note takes a row of its
    // own under the float field, with nothing in column 0.
    int row = 0;
    form->addWidget(figure(QStringLiteral("Fond de caisse"), card), row, 0);
    form->addWidget(m_float, row++, 1);
    form->addWidget(m_floatNote, row++, 1);
    form->addWidget(figure(QStringLiteral("Espèces attendues"), card), row, 0);
    form->addWidget(m_expected, row++, 1);
    form->addWidget(figure(QStringLiteral("Espèces comptées"), card), row, 0);
    form->addWidget(m_counted, row++, 1);
    form->addWidget(figure(QStringLiteral("Écart"), card), row, 0);
    form->addWidget(m_difference, row++, 1);
    form->addWidget(figure(QStringLiteral("Commentaire"), card), row, 0);
    form->addWidget(m_comment, row++, 1);
    body->addLayout(form);
    auto* actions = new QHBoxLayout;
    m_close = new QPushButton(QStringLiteral("Clôturer la journée"), card);
    m_close->setObjectName(QStringLiteral("closeDay"));
    m_close->setProperty("accent", true); // the look of the other screens' main action
    m_close->setCursor(Qt::PointingHandCursor);
    m_lastTicket = new QPushButton(QStringLiteral("Ticket de la dernière clôture"), card);
    m_lastTicket->setObjectName(QStringLiteral("lastClosingTicket"));
    m_lastTicket->setProperty("secondary", true);
    m_lastTicket->setCursor(Qt::PointingHandCursor);
    // The buttons for the last closing stay hidden until closeDay succeeds, since m_lastMade is
    // empty before then.
    m_lastTicket->setVisible(false);
    m_lastPrint = new QPushButton(QStringLiteral("Imprimer le ticket"), card);
    m_lastPrint->setObjectName(QStringLiteral("printLastClosingTicket"));
    m_lastPrint->setProperty("secondary", true);
    m_lastPrint->setCursor(Qt::PointingHandCursor);
    m_lastPrint->setVisible(false);
    actions->addWidget(m_close);
    actions->addWidget(m_lastTicket);
    actions->addWidget(m_lastPrint);
    actions->addStretch(1);
    body->addLayout(actions);

    body->addWidget(panelParts::subTitle(QStringLiteral("Retrait"), card));
    body->addWidget(panelParts::text(QStringLiteral("L’argent sorti du tiroir (dépôt en banque, remise au "
                                                    "propriétaire…) est déduit des espèces attendues."),
                                     card));
    auto* withdrawal = new QHBoxLayout;
    withdrawal->setSpacing(12);
    m_withdrawalAmount = new QLineEdit(card);
    m_withdrawalAmount->setObjectName(QStringLiteral("withdrawalAmount"));
    m_withdrawalAmount->setPlaceholderText(QStringLiteral("Montant"));
    panelParts::acceptNumbersOnly(m_withdrawalAmount);
    m_withdrawalReason = new QLineEdit(card);
    m_withdrawalReason->setObjectName(QStringLiteral("withdrawalReason"));
    m_withdrawalReason->setPlaceholderText(QStringLiteral("Motif du retrait"));
    m_withdrawalReason->setMaxLength(200);
    auto* withdraw = new QPushButton(QStringLiteral("Enregistrer le retrait"), card);
    withdraw->setObjectName(QStringLiteral("recordWithdrawal"));
    withdraw->setProperty("secondary", true);
    withdraw->setCursor(Qt::PointingHandCursor);
    withdrawal->addWidget(m_withdrawalAmount, 1);
    withdrawal->addWidget(m_withdrawalReason, 2);
    withdrawal->addWidget(withdraw);
    body->addLayout(withdrawal);
    layout->addWidget(panel);
    // Clicking the button or pressing Enter in the reason field records the same withdrawal; Enter
    // in the amount field does nothing.
    connect(withdraw, &QPushButton::clicked, this, [this] { withdrawCash(); });
    connect(m_withdrawalReason, &QLineEdit::returnPressed, this, [this] { withdrawCash(); });

    // Typing in either amount only recomputes the expected cash and the difference from the
    // figures already read.
    connect(m_float, &QLineEdit::textChanged, this, &ClosingScreen::showDifference);
    connect(m_counted, &QLineEdit::textChanged, this, &ClosingScreen::showDifference);
    connect(m_close, &QPushButton::clicked, this, [this] { closeDay(); });
    // Both act on the closing made last in this screen, and do nothing while none has been made.
    connect(m_lastTicket, &QPushButton::clicked, this, [this] {
        if (m_lastMade)
            saveTicket(*m_lastMade);
    });
    connect(m_lastPrint, &QPushButton::clicked, this, [this] {
        if (m_lastMade)
            printClosingTicket(m_context, *m_lastMade);
    });

    // Only the owner gets the past-closings panel; for a cashier m_table, m_detail, m_ticket and
    // m_printTicket stay null, and showClosings returns early on the null table.
    if (m_context.accounts.isOwner()) {
        auto* pastPanel = new QWidget(this);
        QFrame* pastCard = nullptr;
        QVBoxLayout* past = panelParts::fillWithCard(pastPanel, pastCard);
        past->addWidget(panelParts::title(QStringLiteral("Clôtures précédentes"), pastCard));
        past->addWidget(panelParts::text(
            QStringLiteral(
                "Les plus récentes d’abord. Choisissez une clôture pour la revoir ou imprimer son ticket."),
            pastCard));
        m_table = new QTableWidget(0, 5, pastCard);
        m_table->setObjectName(QStringLiteral("pastClosings"));
        m_table->setHorizontalHeaderLabels({QStringLiteral("Date"), QStringLiteral("Clôturée par"),
                                            QStringLiteral("Attendu"), QStringLiteral("Compté"),
                                            QStringLiteral("Écart")});
        m_table->verticalHeader()->setVisible(false);
        m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_table->setSelectionMode(QAbstractItemView::SingleSelection);
        m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        m_table->setMinimumHeight(180);
        past->addWidget(m_table);
        m_detail = panelParts::text(QStringLiteral("Aucune clôture choisie."), pastCard);
        m_detail->setObjectName(QStringLiteral("closingDetail"));
        m_detail->setWordWrap(true);
        m_detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
        past->addWidget(m_detail);
        m_ticket = new QPushButton(QStringLiteral("Ticket PDF"), pastCard);
        m_ticket->setObjectName(QStringLiteral("closingTicket"));
        m_ticket->setProperty("secondary", true);
        m_ticket->setCursor(Qt::PointingHandCursor);
        m_ticket->setEnabled(false);
        m_printTicket = new QPushButton(QStringLiteral("Imprimer"), pastCard);
        m_printTicket->setObjectName(QStringLiteral("printClosingTicket"));
        m_printTicket->setProperty("secondary", true);
        m_printTicket->setCursor(Qt::PointingHandCursor);
        m_printTicket->setEnabled(false);
        auto* row2 = new QHBoxLayout;
        row2->addWidget(m_ticket);
        row2->addWidget(m_printTicket);
        row2->addStretch(1);
        past->addLayout(row2);
        layout->addWidget(pastPanel);
        // currentRow is -1 when nothing is selected; the range check keeps the index into
        // m_closings valid, and outside it both buttons are disabled and the placeholder text
        // returns.
        connect(m_table, &QTableWidget::itemSelectionChanged, this, [this] {
            const int r = m_table->currentRow();
            const bool any = r >= 0 && r < static_cast<int>(m_closings.size());
            m_ticket->setEnabled(any);
            m_printTicket->setEnabled(any);
            m_detail->setText(any ? closingDetail(m_closings[static_cast<size_t>(r)])
                                  : QStringLiteral("Aucune clôture choisie."));
        });
        connect(m_ticket, &QPushButton::clicked, this, [this] {
            const int r = m_table->currentRow();
            if (r >= 0 && r < static_cast<int>(m_closings.size()))
                saveTicket(m_closings[static_cast<size_t>(r)]);
        });
        connect(m_printTicket, &QPushButton::clicked, this, [this] {
            const int r = m_table->currentRow();
            if (r >= 0 && r < static_cast<int>(m_closings.size()))
                printClosingTicket(m_context, m_closings[static_cast<size_t>(r)]);
        });
    }
    layout->addStretch(1);

    // Re-reads whenever one of these four tables changes, so a sale, expense, closing or
    // withdrawal recorded elsewhere updates the figures; the query is parented to the screen and
    // is destroyed with it.
    new ObservedQuery(
        m_context.store,
        {QStringLiteral("transactions"), QStringLiteral("expenses"), QStringLiteral("closings"),
         QStringLiteral("withdrawals")},
        [this] { refresh(); }, this);
}

// Reads everything before touching any widget. When the read fails, readForScreen returns false
// and the default figures and an empty closing list replace the previous ones, and showFigures
// says the figures could not be read.
void ClosingScreen::refresh() {
    ClosingFigures figures;
    std::vector<Closing> closings;
    const bool owner = m_context.accounts.isOwner();
    m_readFailed = !readForScreen(QStringLiteral("Lecture de la clôture de caisse impossible"), [&] {
        // Up to and with this millisecond: what was just recorded shows at once. The
        // closing itself stops before its own millisecond (closeDay).
        figures = computeClosingFigures(m_context.store, m_context.clock.now().addMSecs(1));
        if (owner)
            closings = allClosings(m_context.store);
    });
    // The float field is rewritten only when the computed float or its carried state changed, or
    // when the field is empty, so what the user typed survives refreshes. Example: the computed
    // float is 100, the user types 150, a sale comes in: the float is still 100, so 150 stays.
    const bool floatChanged =
        figures.floatCarried != m_figures.floatCarried || figures.openingFloat != m_figures.openingFloat;
    m_figures = std::move(figures);
    m_closings = std::move(closings);
    // setText fires textChanged and thus showDifference; showFigures calls it again once the grid
    // is rebuilt.
    if (floatChanged || m_float->text().isEmpty())
        m_float->setText(plainNumber(m_figures.openingFloat));
    showFigures();
    showClosings();
}

// The period line has four cases: a read failure, a period since the previous closing, a first
// closing whose since and until differ (counted from the first record), and a first closing whose
// since and until are equal.
void ClosingScreen::showFigures() {
    QString period;
    if (m_readFailed)
        period = QStringLiteral("Les chiffres de la caisse n’ont pas pu être lus.");
    else if (!m_figures.firstClosing)
        period = QStringLiteral("Opérations %1 (clôture précédente).").arg(closingPeriodText(m_figures));
    else if (m_figures.since != m_figures.until)
        period = QStringLiteral("Première clôture : opérations %1 (premier enregistrement).")
                     .arg(closingPeriodText(m_figures));
    else
        period = QStringLiteral("Première clôture : opérations %1.").arg(closingPeriodText(m_figures));
    m_period->setText(period);
    // Takes items from the front one by one, deleting each label and its layout item, so no stale
    // row remains when the number of modules changes.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    int row = 0;
    // Adds one row of title, count and amount. The amount label is named closingFigure followed by
    // its row index unless a name is given, so the third row is closingFigure2.
    auto add = [&](const QString& title, const QString& count, const QString& amount, bool bold,
                   const QString& name = QString()) {
        m_rows->addWidget(figure(title, m_rowsHost, bold), row, 0);
        m_rows->addWidget(figure(count, m_rowsHost, bold, Qt::AlignRight), row, 1);
        QLabel* value = figure(amount, m_rowsHost, bold, Qt::AlignRight);
        value->setObjectName(name.isEmpty() ? QStringLiteral("closingFigure%1").arg(row) : name);
        m_rows->addWidget(value, row++, 2);
    };
    for (const ModuleReceipts& r : m_figures.receipts)
        add(r.title, QString::number(r.count), formatMoney(r.amount), false);
    // Keeps a visible zero line when no module had receipts since the last closing.
    if (m_figures.receipts.empty())
        add(QStringLiteral("Aucune recette depuis la dernière clôture"), QString(), formatMoney(0.0), false);
    add(QStringLiteral("Opérations"), QString::number(m_figures.operationCount), QString(), false);
    add(QStringLiteral("Recettes"), QString(), formatMoney(m_figures.receiptsTotal), true);
    add(QStringLiteral("Dépenses"), QString(), formatMoney(m_figures.expensesTotal), false);
    add(QStringLiteral("Net"), QString(), formatMoney(m_figures.net()), true);
    add(QStringLiteral("Retraits"), QString::number(m_figures.withdrawalCount),
        formatMoney(m_figures.withdrawalsTotal), false, QStringLiteral("closingWithdrawals"));
    // Not in the drawer's figures: the receipts above no longer hold them.
    add(QStringLiteral("Ventes supprimées (pour information)"), QString::number(m_figures.deletedSalesCount),
        formatMoney(m_figures.deletedSalesAmount), false, QStringLiteral("closingDeletedSales"));

    // A float carried from an earlier closing of the day is read-only; only the day's first
    // closing lets the user set it.
    m_float->setReadOnly(m_figures.floatCarried);
    m_floatNote->setText(m_figures.floatCarried
                             ? QStringLiteral("Reporté de la clôture précédente de la journée.")
                             : QStringLiteral("À confirmer pour la première clôture de la journée."));
    showDifference();
}

// Works on a copy of m_figures with the typed float in place of the computed one, so the
// difference follows the screen without changing the figures read. Example: 480 counted against
// 500 expected gives -20, a shortage.
std::optional<double> ClosingScreen::typedDifference() const {
    const std::optional<double> opening = parseCashAmount(m_float->text());
    const std::optional<double> counted = parseCashAmount(m_counted->text());
    if (!opening || !counted)
        return std::nullopt;
    ClosingFigures f = m_figures;
    f.openingFloat = *opening;
    return *counted - f.expectedCash();
}

void ClosingScreen::showDifference() {
    // The expected cash shows as soon as the float parses, even while the counted field is empty;
    // the difference needs both fields.
    const std::optional<double> opening = parseCashAmount(m_float->text());
    ClosingFigures f = m_figures;
    f.openingFloat = opening.value_or(0);
    m_expected->setText(opening ? formatMoney(f.expectedCash()) : QStringLiteral("—"));
    const std::optional<double> difference = typedDifference();
    if (!difference) {
        m_difference->setText(QStringLiteral("—"));
        m_difference->setStyleSheet(QStringLiteral("font-weight: 700;"));
        // Setting both properties to an invalid QVariant removes them, so while an amount is
        // missing the label is neither balanced nor short.
        m_difference->setProperty("balanced", QVariant());
        m_difference->setProperty("shortage", QVariant());
        return;
    }
    m_difference->setText(formatSignedMoney(*difference));
    colourDifference(m_difference, *difference);
}

void ClosingScreen::showClosings() {
    // Cashiers have no table: see the constructor.
    if (!m_table)
        return;
    // Rebuilds every cell from m_closings; setItem takes ownership of each new item and replaces
    // the previous one.
    m_table->setRowCount(static_cast<int>(m_closings.size()));
    for (int r = 0; r < static_cast<int>(m_closings.size()); ++r) {
        const Closing& c = m_closings[static_cast<size_t>(r)];
        const QStringList cells = {formatDate(c.closedAt, kDateTime), c.userName,
                                   formatMoney(c.figures.expectedCash()), formatMoney(c.countedCash),
                                   formatSignedMoney(c.difference)};
        for (int col = 0; col < cells.size(); ++col) {
            auto* item = new QTableWidgetItem(cells[col]);
            // Columns 2 to 4 hold amounts and are right-aligned; only the difference column is
            // coloured.
            if (col >= 2)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (col == 4)
                item->setForeground(differenceColour(c.difference));
            m_table->setItem(r, col, item);
        }
    }
}

std::optional<Closing> ClosingScreen::closeDay() {
    const auto& user = m_context.accounts.currentUser();
    // Without a logged-in user nothing is checked or stored.
    if (!user)
        return std::nullopt;
    const std::optional<double> opening = parseCashAmount(m_float->text());
    const std::optional<double> counted = parseCashAmount(m_counted->text());
    // Both fields are flagged before returning, so the user sees every bad amount at once.
    panelParts::markInvalid(m_float, !opening);
    panelParts::markInvalid(m_counted, !counted);
    if (!opening || !counted) {
        m_context.dialogs.showMessage(closingTexts::badAmount);
        return std::nullopt;
    }
    // A declined confirmation returns before anything is read or stored.
    if (!m_context.dialogs.askConfirmation(closingTexts::confirm))
        return std::nullopt;
    std::optional<Closing> made;
    try {
        // Figures read afresh: a sale made while the dialog was open belongs to this closing.
        ClosingFigures figures = computeClosingFigures(m_context.store, m_context.clock.now());
        // A float carried from an earlier closing of the day is kept as read; the typed value
        // counts only for the day's first closing.
        if (!figures.floatCarried)
            figures.openingFloat = *opening;
        // The journal gets the full name, or the username when the full name is blank after
        // trimming.
        const QString name = user->fullName.trimmed().isEmpty() ? user->username : user->fullName;
        made =
            recordClosing(m_context.store, figures, *counted, m_comment->text(), JournalUser{user->id, name});
    } catch (const StoreError& e) {
        diagnosticLog::write(QStringLiteral("Clôture de caisse impossible : ") + QString::fromUtf8(e.what()));
        m_context.dialogs.showMessage(closingTexts::failed);
        return std::nullopt;
    }
    // Only the counted cash and the comment are cleared; the float field is left as it is.
    m_lastMade = made;
    m_counted->clear();
    m_comment->clear();
    m_lastTicket->setVisible(true);
    m_lastPrint->setVisible(true);
    // Reports the difference of the stored closing, not the one on screen.
    m_context.dialogs.showMessage(closingTexts::done + QStringLiteral("\nÉcart : ") +
                                  formatSignedMoney(made->difference));
    return made;
}

std::optional<Withdrawal> ClosingScreen::withdrawCash() {
    const auto& user = m_context.accounts.currentUser();
    if (!user)
        return std::nullopt;
    // The amount must parse and be above zero, and the reason must not be blank after trimming;
    // both fields are flagged before the message.
    const std::optional<double> amount = parseCashAmount(m_withdrawalAmount->text());
    const QString reason = m_withdrawalReason->text().trimmed();
    const bool amountOk = amount && *amount > 0;
    panelParts::markInvalid(m_withdrawalAmount, !amountOk);
    panelParts::markInvalid(m_withdrawalReason, reason.isEmpty());
    if (!amountOk || reason.isEmpty()) {
        m_context.dialogs.showMessage(closingTexts::withdrawalIncomplete);
        return std::nullopt;
    }
    std::optional<Withdrawal> made;
    try {
        const QString name = user->fullName.trimmed().isEmpty() ? user->username : user->fullName;
        // Timestamped with the clock's current time; unlike closeDay, no confirmation is asked.
        made = recordWithdrawal(m_context.store, *amount, reason, JournalUser{user->id, name},
                                m_context.clock.now());
    } catch (const StoreError& e) {
        diagnosticLog::write(QStringLiteral("Retrait impossible : ") + QString::fromUtf8(e.what()));
        m_context.dialogs.showMessage(closingTexts::withdrawalFailed);
        return std::nullopt;
    }
    // Fields are cleared only after a successful record, so a failed one can be sent again as
    // typed.
    m_withdrawalAmount->clear();
    m_withdrawalReason->clear();
    m_context.dialogs.showMessage(closingTexts::withdrawalDone + QStringLiteral("\n") +
                                  formatMoney(made->amount) + QStringLiteral(" · ") + made->reason);
    return made;
}

std::optional<QString> ClosingScreen::saveTicket(const Closing& closing) {
    return saveClosingTicket(m_context, closing);
}

} // namespace korivano
