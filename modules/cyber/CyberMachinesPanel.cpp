/*
 * Shows the pricing figures, the machine count and a grid of cards, one for each machine of
 * CyberPost, in the same order. machinesChanged leads to rebuildIfNeeded, which compares ids
 * position by position and replaces the whole grid only when they differ. ticked leads to refresh,
 * which rewrites the figures and hands each machine and its bill to the card at the same index. An
 * event filter on the card host fits the card widths again on each resize.
 */
#include "modules/cyber/CyberMachinesPanel.h"

#include "core/Format.h"
#include "frame/FlowLayout.h"
#include "modules/common/PanelParts.h"
#include "modules/cyber/CyberMachineCard.h"
#include "modules/cyber/logic/CyberPost.h"
#include "modules/cyber/logic/CyberPricing.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace korivano {

namespace {

constexpr int kCardSpacing = 14;
// fitCards counts its columns from this width and never makes a card narrower than it.
constexpr int kNarrowestCard = 236;

// A boxed caption with an empty value label under it, stretched equally in the row; the caller
// keeps the value label and sets its text in refresh().
QLabel* figure(const QString& caption, const QString& objectName, QWidget* parent, QHBoxLayout* row) {
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("cyberFigure"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(2);
    auto* label = new QLabel(caption, box);
    label->setObjectName(QStringLiteral("cyberFigureLabel"));
    layout->addWidget(label);
    auto* value = new QLabel(box);
    value->setObjectName(objectName);
    value->setProperty("cyberFigureValue", true);
    layout->addWidget(value);
    row->addWidget(box, 1);
    return value;
}

} // namespace

CyberMachinesPanel::CyberMachinesPanel(CyberPost& post, CyberPricing& pricing, QWidget* parent)
    : QWidget(parent)
    , m_post(post)
    , m_pricing(pricing) {
    setObjectName(QStringLiteral("cyberMachinesPanel"));
    QFrame* card = nullptr;
    QVBoxLayout* layout = panelParts::fillWithCard(this, card);
    layout->setSpacing(12);
    layout->addWidget(panelParts::title(QStringLiteral("Calcul de connexion cyber"), card));

    auto* figures = new QHBoxLayout;
    figures->setSpacing(12);
    m_price = figure(QStringLiteral("Montant par minute"), QStringLiteral("cyberPrice"), card, figures);
    m_minimum = figure(QStringLiteral("Minimum connexion"), QStringLiteral("cyberMinimum"), card, figures);
    m_count = figure(QStringLiteral("Machines"), QStringLiteral("cyberMachineCount"), card, figures);
    layout->addLayout(figures);

    m_empty =
        new QLabel(QStringLiteral("Aucune machine enregistrée. Ajoutez d’abord un numéro de PC."), card);
    m_empty->setObjectName(QStringLiteral("noMachine"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setMinimumHeight(80);
    layout->addWidget(m_empty);
    m_cardsHost = new QWidget(card);
    auto* hostLayout = new QVBoxLayout(m_cardsHost);
    hostLayout->setContentsMargins(0, 4, 0, 0);
    m_cardsHost->hide();
    // Resizes of the host reach eventFilter, which fits the cards to the new width.
    m_cardsHost->installEventFilter(this);
    layout->addWidget(m_cardsHost);

    connect(&m_post, &CyberPost::machinesChanged, this, &CyberMachinesPanel::rebuildIfNeeded);
    connect(&m_post, &CyberPost::ticked, this, &CyberMachinesPanel::refresh);
    rebuildIfNeeded();
}

void CyberMachinesPanel::rebuildIfNeeded() {
    const auto& machines = m_post.machines();
    // The same ids in a new order also count as a change, since cards pair with machines by index.
    bool same = machines.size() == m_cards.size();
    for (size_t i = 0; same && i < machines.size(); ++i)
        same = machines[i].id == m_cards[i]->machineId();
    if (!same) {
        // Replaced as a whole; the old cards go later, as the click that changed
        // the list may still be running in one of their buttons.
        if (m_grid) {
            // Hidden at once, so the old grid never shows beside the new one before it is deleted.
            m_grid->hide();
            m_grid->deleteLater();
        }
        m_cards.clear();
        m_grid = new QWidget(m_cardsHost);
        m_grid->setObjectName(QStringLiteral("machineGrid"));
        m_cardsHost->layout()->addWidget(m_grid);
        auto* flow = new FlowLayout(m_grid, kCardSpacing);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const CyberMachine& machine : machines) {
            // A machine with no id gets a card whose signals carry 0.
            auto* card = new CyberMachineCard(machine.id.value_or(0), m_grid);
            connect(card, &CyberMachineCard::startClicked, &m_post, &CyberPost::startMachine);
            connect(card, &CyberMachineCard::stopClicked, &m_post, &CyberPost::stopMachine);
            connect(card, &CyberMachineCard::cashInClicked, &m_post, &CyberPost::cashInMachine);
            connect(card, &CyberMachineCard::resetClicked, &m_post, &CyberPost::resetMachine);
            connect(card, &CyberMachineCard::deleteClicked, &m_post, &CyberPost::deleteMachine);
            flow->addWidget(card);
            m_cards.push_back(card);
        }
        // Sized before being shown, so the cards appear at their fitted width.
        fitCards();
        m_grid->show();
    }
    // Runs after every change signal, rebuilt or not, so texts follow edits that keep the same
    // ids.
    refresh();
}

bool CyberMachinesPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_cardsHost && event->type() == QEvent::Resize)
        fitCards();
    return QWidget::eventFilter(watched, event);
}

void CyberMachinesPanel::fitCards() {
    // As many whole cards a row as fit, sharing the width, so that no row ends in a gap.
    const int width = m_cardsHost->contentsRect().width();
    // A host not yet laid out has no width; the cards keep the width they were built with.
    if (width <= 0)
        return;
    // For example, a width of 1000 gives (1014)/(250) = 4 columns and (1000 − 42)/4 = 239 per
    // card. A width of 200 gives 1 column of 236, wider than the host.
    const int columns = std::max(1, (width + kCardSpacing) / (kNarrowestCard + kCardSpacing));
    const int cardWidth = std::max(kNarrowestCard, (width - (columns - 1) * kCardSpacing) / columns);
    for (CyberMachineCard* card : m_cards)
        if (card->width() != cardWidth || card->minimumWidth() != cardWidth)
            card->setFixedWidth(cardWidth);
}

void CyberMachinesPanel::refresh() {
    const CyberSettings& pricing = m_pricing.pricing();
    m_price->setText(formatMoney(pricing.pricePerMinute));
    m_minimum->setText(pricing.minimumAmount > 0 ? formatMoney(pricing.minimumAmount)
                                                 : QStringLiteral("Aucun"));
    const auto& machines = m_post.machines();
    m_count->setText(QString::number(machines.size()));
    // The empty message and the card host swap only when the list goes from empty to non-empty or
    // back.
    if (m_empty->isVisibleTo(this) != machines.empty()) {
        m_empty->setVisible(machines.empty());
        m_cardsHost->setVisible(!machines.empty());
    }
    const auto& bills = m_post.bills();
    // A tick can come between a change of the list and the rebuild that follows it.
    if (m_cards.size() != machines.size() || bills.size() != machines.size())
        return;
    for (size_t i = 0; i < m_cards.size(); ++i)
        m_cards[i]->display(machines[i], bills[i], pricing.pricePerMinute);
}

} // namespace korivano
