#include "modules/accounting/DashboardScreen.h"

#include "core/Format.h"
#include "core/TransactionTypes.h"
#include "modules/accounting/FigureCard.h"
#include "modules/accounting/logic/Dashboard.h"
#include "modules/common/PanelParts.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace korivano {

namespace {

struct BadgeColour {
    const char* type;
    const char* background;
};
constexpr BadgeColour kBadgeColours[] = {
    {"service", "#c62828"}, {"boutique", "#1565c0"}, {"videoclub", "#6a1b9a"}, {"cyber", "#00838f"}};

QString badgeColour(const QString& type) {
    for (const BadgeColour& c : kBadgeColours)
        if (type == QLatin1String(c.type))
            return QLatin1String(c.background);
    return QStringLiteral("#616161");
}

QLabel* cell(const QString& text, const QString& objectName, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

DashboardScreen::DashboardScreen(const AppContext& context, QWidget* parent)
    : QWidget(parent)
    , m_dashboard(new Dashboard(context.store, context.clock, this)) {
    setObjectName(QStringLiteral("dashboardScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);

    static const FigureCardTexts figures[5] = {
        {"Recette d'aujourd'hui", "wallet", "todayReceipts"},
        {"Recette totale", "banknote", "totalReceipts"},
        {"Alertes stock faible", "triangle-alert", "lowStockAlerts"},
        {"Médias au catalogue", "film", "mediaCount"},
        {"PC cyber en cours", "monitor-play", "runningMachines"},
    };
    m_cardGrid = new QGridLayout;
    m_cardGrid->setSpacing(14);
    // arrangeCards keeps each card of a row wide enough for its text.
    for (int i = 0; i < 5; ++i)
        m_cards[i] = figureCard(figures[i], m_values[i], this);
    layout->addLayout(m_cardGrid);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("panelCard"));
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(22, 18, 22, 18);
    panelLayout->setSpacing(12);
    auto* panelTitle = new QLabel(QStringLiteral("Transactions récentes"), panel);
    panelTitle->setObjectName(QStringLiteral("panelTitle"));
    panelLayout->addWidget(panelTitle);
    m_recentPages = new QStackedWidget(panel);
    m_empty = new QLabel(QStringLiteral("Aucune transaction pour le moment."), m_recentPages);
    m_empty->setObjectName(QStringLiteral("emptyRecent"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setMinimumHeight(80);
    m_recentPages->addWidget(m_empty);
    m_table = new QWidget(m_recentPages);
    m_table->setObjectName(QStringLiteral("recentTable"));
    m_rows = new QGridLayout(m_table);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setHorizontalSpacing(18);
    m_rows->setVerticalSpacing(0);
    m_rows->setColumnStretch(2, 1);
    m_recentPages->addWidget(m_table);
    panelLayout->addWidget(m_recentPages);
    layout->addWidget(panel);
    layout->addStretch(1);

    connect(m_dashboard, &Dashboard::changed, this, &DashboardScreen::refresh);
    refresh();
}

void DashboardScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrangeCards();
}

void DashboardScreen::arrangeCards() {
    int widest = 0;
    for (QFrame* card : m_cards)
        widest = std::max(widest, card->minimumSizeHint().width());
    const int spacing = m_cardGrid->horizontalSpacing();
    const auto fits = [&](int n) { return n * widest + (n - 1) * spacing <= width(); };
    // Four a row would leave the fifth card alone on the next: three and two look settled.
    int columns = 1;
    for (const int n : {5, 3, 2})
        if (fits(n)) {
            columns = n;
            break;
        }
    if (columns == m_columns)
        return;
    m_columns = columns;
    for (QFrame* card : m_cards)
        m_cardGrid->removeWidget(card);
    for (int i = 0; i < 5; ++i) {
        m_cardGrid->addWidget(m_cards[i], i / columns, i % columns);
        m_cardGrid->setColumnStretch(i, i < columns ? 1 : 0);
    }
}

void DashboardScreen::refresh() {
    const DashboardFigures& f = m_dashboard->figures();
    const bool failed = m_dashboard->readFailed();
    // An unread figure is a dash: "0 Ar" would pass for a day without receipts.
    const auto figure = [failed](const QString& text) { return failed ? QStringLiteral("—") : text; };
    m_values[0]->setText(figure(formatMoney(f.todayReceipts)));
    m_values[1]->setText(figure(formatMoney(f.totalReceipts)));
    m_values[2]->setText(figure(QString::number(f.lowStockAlerts)));
    m_values[3]->setText(figure(QString::number(f.mediaCount)));
    m_values[4]->setText(figure(QString::number(f.runningMachines)));
    panelParts::showListNote(m_empty, QStringLiteral("Aucune transaction pour le moment."), failed);
    arrangeCards(); // a longer amount may no longer fit the row

    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (f.recent.empty()) {
        m_recentPages->setCurrentIndex(0);
        return;
    }
    const QStringList heads{QStringLiteral("Date"), QStringLiteral("Module"), QStringLiteral("Description"),
                            QStringLiteral("Montant")};
    for (int c = 0; c < heads.size(); ++c) {
        QLabel* head = cell(heads[c], QStringLiteral("recentHead"), m_table);
        m_rows->addWidget(head, 0, c, c == 3 ? Qt::AlignRight : Qt::Alignment());
    }
    int row = 1;
    for (const Transaction& t : f.recent) {
        const QString stripe = row % 2 ? QStringLiteral("recentCell") : QStringLiteral("recentCellAlt");
        m_rows->addWidget(cell(formatDate(t.date, QStringLiteral("dd/MM/yyyy HH:mm")), stripe, m_table), row,
                          0);
        auto* badgeHolder = new QWidget(m_table);
        badgeHolder->setObjectName(stripe);
        auto* badgeRow = new QHBoxLayout(badgeHolder);
        badgeRow->setContentsMargins(0, 6, 0, 6);
        auto* badge = new QLabel(transactionTypeTitle(t.type), badgeHolder);
        badge->setObjectName(QStringLiteral("moduleBadge"));
        badge->setStyleSheet(QStringLiteral("background:%1;").arg(badgeColour(t.type)));
        badgeRow->addWidget(badge, 0, Qt::AlignVCenter); // level with a wrapped description
        badgeRow->addStretch(1);
        m_rows->addWidget(badgeHolder, row, 1);
        QLabel* description = cell(t.description, stripe, m_table);
        description->setWordWrap(true);
        m_rows->addWidget(description, row, 2);
        QLabel* amount = cell(formatMoney(t.amount), stripe, m_table);
        amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        amount->setProperty("amount", true);
        m_rows->addWidget(amount, row, 3);
        ++row;
    }
    m_recentPages->setCurrentIndex(1);
}

} // namespace korivano
