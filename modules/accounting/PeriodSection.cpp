/*
 * Lays out the per-period accounting card and keeps it in step with a PeriodSelection it owns. The
 * combo box and the two date fields feed chooseFromWidgets, which asks the selection for a preset
 * or a custom range, and the selection's changed signal drives refresh. refresh rebuilds the
 * figures grid from scratch and passes the same PeriodFigures to the module bars and the receipts
 * chart. The export and print buttons are wired straight to the selection.
 */
#include "modules/accounting/PeriodSection.h"

#include "core/Format.h"
#include "core/TransactionTypes.h"
#include "modules/accounting/PeriodCharts.h"
#include "modules/accounting/logic/PeriodSelection.h"
#include "modules/common/PanelParts.h"
#include "modules/common/logic/ScreenRead.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace korivano {

namespace {

// Combo box order: item i maps to kKinds[i], while the constructor sets the current index from the
// selection's kind cast to int, so this order must match the enum's values.
constexpr PeriodKind kKinds[] = {PeriodKind::Today,     PeriodKind::Yesterday, PeriodKind::ThisWeek,
                                 PeriodKind::ThisMonth, PeriodKind::LastMonth, PeriodKind::ThisYear,
                                 PeriodKind::Custom};

QLabel* cell(const QString& text, const char* objectName, QWidget* parent, bool right = false) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(objectName));
    // Figures can be selected with the mouse for copying.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (right)
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// A date typed over what it shows: wherever the field is entered, by the mouse
// or the keyboard, the part under the cursor (day, month or year) is selected,
// so that digits replace it instead of being refused at the end of a full date.
class DateField : public QDateEdit {
public:
    explicit DateField(QWidget* parent)
        : QDateEdit(parent) {
        setCalendarPopup(true);
        setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        // The style sheet's padding and arrow are not in QDateEdit's own width: the
        // whole date and the arrow beside it, whatever the font.
        ensurePolished();
        // The sample is one digit wider than a dd/MM/yyyy date, with 56 pixels added for the style
        // sheet's padding and the arrow.
        setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 56);
    }

protected:
    void focusInEvent(QFocusEvent* event) override {
        QDateEdit::focusInEvent(event);
        selectSectionLater();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        QDateEdit::mouseReleaseEvent(event);
        selectSectionLater();
    }

private:
    void selectSectionLater() {
        // After Qt has placed the cursor for this click or focus.
        QTimer::singleShot(0, this, [this] {
            // The zero-delay timer runs once the event has finished; a selection already present,
            // such as one being dragged, is kept.
            if (hasFocus() && !lineEdit()->hasSelectedText())
                setSelectedSection(currentSection());
        });
    }
};

QDateEdit* dateField(const QString& objectName, QWidget* parent) {
    auto* field = new DateField(parent);
    field->setObjectName(objectName);
    return field;
}

} // namespace

// m_selection is parented to this section, so it lives as long as the widget does.
PeriodSection::PeriodSection(const AppContext& context, QWidget* parent)
    : QWidget(parent)
    , m_selection(new PeriodSelection(context, this)) {
    setObjectName(QStringLiteral("periodPanel"));
    QFrame* card = nullptr;
    QVBoxLayout* layout = panelParts::fillWithCard(this, card);
    auto* head = new QHBoxLayout;
    auto* headings = new QVBoxLayout;
    headings->setSpacing(2);
    headings->addWidget(panelParts::title(QStringLiteral("Par période"), card));
    headings->addWidget(panelParts::text(
        QStringLiteral("Recettes par module, dépenses et bénéfice de la période, comparés à la période "
                       "précédente ; une période en cours l’est jusqu’au même jour et à la même heure."),
        card));
    head->addLayout(headings, 1);
    QPushButton* csv = panelParts::button(QStringLiteral("Exporter CSV"), QStringLiteral("exportPeriodCsv"),
                                          card, "secondary");
    QPushButton* pdf = panelParts::button(QStringLiteral("Exporter PDF"), QStringLiteral("exportPeriodPdf"),
                                          card, "secondary");
    head->addWidget(csv, 0, Qt::AlignTop);
    head->addWidget(pdf, 0, Qt::AlignTop);
    QPushButton* print =
        panelParts::button(QStringLiteral("Imprimer"), QStringLiteral("printPeriodPdf"), card, "secondary");
    head->addWidget(print, 0, Qt::AlignTop);
    layout->addLayout(head);

    auto* chooser = new QHBoxLayout;
    chooser->setSpacing(10);
    m_kind = new QComboBox(card);
    m_kind->setObjectName(QStringLiteral("periodKind"));
    for (PeriodKind kind : kKinds)
        m_kind->addItem(periodKindLabel(kind));
    chooser->addWidget(m_kind);
    m_customDates = new QWidget(card);
    auto* dates = new QHBoxLayout(m_customDates);
    dates->setContentsMargins(0, 0, 0, 0);
    dates->setSpacing(8);
    m_from = dateField(QStringLiteral("periodFrom"), m_customDates);
    m_to = dateField(QStringLiteral("periodTo"), m_customDates);
    dates->addWidget(
        panelParts::plainLabel(QStringLiteral("Du"), QStringLiteral("periodFromLabel"), m_customDates));
    dates->addWidget(m_from);
    dates->addWidget(
        panelParts::plainLabel(QStringLiteral("au"), QStringLiteral("periodToLabel"), m_customDates));
    dates->addWidget(m_to);
    chooser->addWidget(m_customDates);
    chooser->addStretch(1);
    layout->addLayout(chooser);
    // On a line of its own: with the two dates of a custom period beside the chooser,
    // a narrow window has no room left for it.
    m_periodText = panelParts::plainLabel(QString(), QStringLiteral("periodText"), card);
    m_periodText->setWordWrap(true);
    layout->addWidget(m_periodText);

    // m_row has no parent yet; addLayout below adopts it, and setNarrow only changes its
    // direction.
    m_row = new QBoxLayout(QBoxLayout::LeftToRight);
    m_row->setSpacing(18);
    m_figuresHost = new QWidget(card);
    m_figuresHost->setObjectName(QStringLiteral("periodFigures"));
    m_figures = new QGridLayout(m_figuresHost);
    m_figures->setContentsMargins(0, 4, 0, 0);
    m_figures->setHorizontalSpacing(14);
    m_figures->setVerticalSpacing(6);
    m_figures->setColumnStretch(0, 1);
    // The figures take 3 parts of the row's width and the module chart 2.
    m_row->addWidget(m_figuresHost, 3);
    auto* modulesBox = new QWidget(card);
    auto* modulesLayout = new QVBoxLayout(modulesBox);
    modulesLayout->setContentsMargins(0, 0, 0, 0);
    modulesLayout->setSpacing(4);
    m_modules = new ModuleBarsChart(modulesBox);
    m_modules->setMinimumHeight(230);
    modulesLayout->addWidget(m_modules, 1);
    // The module legend sits under its chart, in the same box.
    modulesLayout->addWidget(m_modules->legend());
    m_row->addWidget(modulesBox, 2);
    layout->addLayout(m_row);
    m_receipts = new ReceiptsChart(card);
    m_receipts->setMinimumHeight(280);
    layout->addWidget(m_receipts);

    {
        // The initial index follows the selection's kind without emitting currentIndexChanged.
        const QSignalBlocker blockKind(m_kind);
        m_kind->setCurrentIndex(static_cast<int>(m_selection->kind()));
    }
    // The date fields are filled before dateChanged is connected, so setting them does not send a
    // selection change.
    m_from->setDate(m_selection->customFrom());
    m_to->setDate(m_selection->customTo());
    connect(m_kind, &QComboBox::currentIndexChanged, this, &PeriodSection::chooseFromWidgets);
    connect(m_from, &QDateEdit::dateChanged, this, &PeriodSection::chooseFromWidgets);
    connect(m_to, &QDateEdit::dateChanged, this, &PeriodSection::chooseFromWidgets);
    // Exports and printing go straight to the selection.
    connect(csv, &QPushButton::clicked, m_selection, &PeriodSelection::exportCsv);
    connect(pdf, &QPushButton::clicked, m_selection, &PeriodSelection::exportPdf);
    connect(print, &QPushButton::clicked, m_selection, &PeriodSelection::printPdf);
    connect(m_selection, &PeriodSelection::changed, this, &PeriodSection::refresh);
    // Called last, once refresh is connected to changed.
    m_selection->choose(m_selection->kind());
}

void PeriodSection::setNarrow(bool narrow) {
    // Narrow windows stack the figures grid above the module chart instead of placing it beside
    // the chart.
    m_row->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

void PeriodSection::chooseFromWidgets() {
    const int index = m_kind->currentIndex();
    // An index out of range, such as -1 from an empty combo box, falls back to Today.
    const PeriodKind kind = index >= 0 && index < int(std::size(kKinds)) ? kKinds[index] : PeriodKind::Today;
    // A custom period always takes both dates from the fields, so editing either date sends both.
    if (kind == PeriodKind::Custom)
        m_selection->setCustom(m_from->date(), m_to->date());
    else
        m_selection->choose(kind);
}

void PeriodSection::refresh() {
    const PeriodFigures& f = m_selection->figures();
    const bool failed = m_selection->readFailed();
    // The date fields are shown only for a custom period.
    m_customDates->setVisible(m_selection->kind() == PeriodKind::Custom);
    m_periodText->setText(periodText(f.period) + QStringLiteral(" · comparé ") +
                          previousPeriodText(f.previous, f.previousUntil));

    // The grid is emptied and its labels deleted on every refresh, because the row count follows
    // the number of module types.
    while (QLayoutItem* item = m_figures->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (failed) {
        // A failed read shows only the failure note, yet the charts below are still given f.
        m_figures->addWidget(cell(kStoreReadFailed, "periodReadFailed", m_figuresHost), 0, 0);
    } else {
        // A period under way is compared with the same elapsed part of the one before: its head says up to
        // when.
        const QString previousHead =
            f.previousUntil.isValid()
                ? QStringLiteral("Période précédente\njusqu’au ") +
                      f.previousUntil.toLocalTime().toString(QStringLiteral("dd/MM à HH:mm"))
                : QStringLiteral("Période précédente");
        const QStringList heads{QStringLiteral("Rubrique"), QStringLiteral("Période"), previousHead,
                                QStringLiteral("Évolution")};
        // Column 0 is left-aligned and the three amount columns right-aligned.
        for (int c = 0; c < heads.size(); ++c)
            m_figures->addWidget(cell(heads[c], "periodHead", m_figuresHost, c > 0), 0, c);
        int row = 1;
        // addRow fills one grid row and advances row: with 3 module types, the header is row 0,
        // the modules are rows 1..3, and "Recettes" lands on row 4.
        const auto addRow = [&](const QString& title, double now, double before, const char* name) {
            m_figures->addWidget(cell(title, name, m_figuresHost), row, 0);
            m_figures->addWidget(cell(formatMoney(now), "periodAmount", m_figuresHost, true), row, 1);
            m_figures->addWidget(cell(formatMoney(before), "periodPrevious", m_figuresHost, true), row, 2);
            m_figures->addWidget(cell(changeText(now, before), "periodChange", m_figuresHost, true), row, 3);
            ++row;
        };
        // typeTotals and previousTypeTotals are indexed like types, giving one row per module
        // before the three totals.
        for (size_t t = 0; t < f.types.size(); ++t)
            addRow(transactionTypeTitle(f.types[t]), f.typeTotals[t], f.previousTypeTotals[t],
                   "periodModule");
        addRow(QStringLiteral("Recettes"), f.receiptTotal, f.previousReceipts, "periodTotal");
        addRow(QStringLiteral("Dépenses"), f.expenseTotal, f.previousExpenses, "periodTotal");
        addRow(QStringLiteral("Bénéfice"), f.profit(), f.previousProfit(), "periodTotal");
    }
    // The charts are redrawn after every change, from whatever figures the selection currently
    // holds.
    m_modules->show(f);
    m_receipts->show(f);
}

} // namespace korivano
