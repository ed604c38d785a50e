#include "modules/accounting/DashboardScreen.h"

#include "frame/Format.h"
#include "frame/Icons.h"
#include "frame/TransactionTypes.h"
#include "modules/accounting/Dashboard.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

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

    struct Figure {
        const char* label;
        const char* icon;
        const char* objectName;
    };
    static const Figure figures[5] = {
        {"Recette d'aujourd'hui", "wallet", "todayReceipts"},
        {"Recette totale", "banknote", "totalReceipts"},
        {"Alertes stock faible", "triangle-alert", "lowStockAlerts"},
        {"Médias au catalogue", "film", "mediaCount"},
        {"PC cyber en cours", "monitor-play", "runningMachines"},
    };
    auto* cards = new QGridLayout;
    cards->setSpacing(16);
    for (int i = 0; i < 5; ++i) {
        auto* card = new QFrame(this);
        card->setObjectName(QStringLiteral("figureCard"));
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(18, 16, 18, 16);
        row->setSpacing(14);
        auto* icon = new QLabel(card);
        icon->setObjectName(QStringLiteral("figureIcon"));
        icon->setFixedSize(44, 44);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(icons::pixmap(QString::fromLatin1(figures[i].icon), Qt::white, 22));
        row->addWidget(icon, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* label = new QLabel(QString::fromUtf8(figures[i].label), card);
        label->setObjectName(QStringLiteral("figureLabel"));
        texts->addWidget(label);
        m_values[i] = new QLabel(card);
        m_values[i]->setObjectName(QString::fromLatin1(figures[i].objectName));
        m_values[i]->setProperty("figureValue", true);
        texts->addWidget(m_values[i]);
        row->addLayout(texts, 1);
        cards->addWidget(card, 0, i);
        cards->setColumnStretch(i, 1);
    }
    layout->addLayout(cards);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("panelCard"));
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(22, 18, 22, 18);
    panelLayout->setSpacing(12);
    auto* panelTitle = new QLabel(QStringLiteral("Transactions récentes"), panel);
    panelTitle->setObjectName(QStringLiteral("panelTitle"));
    panelLayout->addWidget(panelTitle);
    m_recentPages = new QStackedWidget(panel);
    auto* empty = new QLabel(QStringLiteral("Aucune transaction pour le moment."), m_recentPages);
    empty->setObjectName(QStringLiteral("emptyRecent"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setMinimumHeight(80);
    m_recentPages->addWidget(empty);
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

void DashboardScreen::refresh() {
    const DashboardFigures& f = m_dashboard->figures();
    m_values[0]->setText(formatMoney(f.todayReceipts));
    m_values[1]->setText(formatMoney(f.totalReceipts));
    m_values[2]->setText(QString::number(f.lowStockAlerts));
    m_values[3]->setText(QString::number(f.mediaCount));
    m_values[4]->setText(QString::number(f.runningMachines));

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
        badgeRow->addWidget(badge);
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
