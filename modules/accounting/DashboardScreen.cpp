/*
 * Builds the dashboard out of three parts: a grid of six figure cards, a 14-day receipts chart
 * that only the owner gets, and a "Transactions récentes" panel. Dashboard's changed signal drives
 * refresh, which rewrites every figure and redraws the chart. It also reloads an open low-stock
 * panel, rebuilds the recent rows from scratch and re-lays the cards. Two cards react to clicks
 * through the event filter: the low-stock card toggles a LowStockPanel that is created on first
 * use, and the overdue card hands off to the media screen through the enclosing AppShell. Card
 * columns are recomputed both on resize and after refresh, because new figures change the cards'
 * text width.
 */
#include "modules/accounting/DashboardScreen.h"

#include "core/Accounts.h"
#include "core/Format.h"
#include "core/TransactionTypes.h"
#include "frame/AppShell.h"
#include "host/Clock.h"
#include "modules/accounting/FigureCard.h"
#include "modules/accounting/LowStockPanel.h"
#include "modules/accounting/PeriodCharts.h"
#include "modules/accounting/logic/Dashboard.h"
#include "modules/common/PanelParts.h"
#include "modules/media/MediaScreen.h"
#include "modules/shop/ShopScreen.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace korivano {

namespace {

// Pairs a transaction type with the background colour of its badge in the recent table.
struct BadgeColour {
    const char* type;
    const char* background;
};
constexpr BadgeColour kBadgeColours[] = {
    {"service", "#c62828"}, {"boutique", "#1565c0"}, {"videoclub", "#6a1b9a"}, {"cyber", "#00838f"}};

// Linear search over the four known types; any other type falls back to grey.
QString badgeColour(const QString& type) {
    for (const BadgeColour& c : kBadgeColours)
        if (type == QLatin1String(c.type))
            return QLatin1String(c.background);
    return QStringLiteral("#616161");
}

// A label whose object name selects its style (header or striped row) and whose text the user can
// select with the mouse.
QLabel* cell(const QString& text, const QString& objectName, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

// The Dashboard is parented to this screen, so it is destroyed along with it.
DashboardScreen::DashboardScreen(const AppContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_dashboard(new Dashboard(context.store, context.clock, this)) {
    setObjectName(QStringLiteral("dashboardScreen"));
    auto* layout = new QVBoxLayout(this);
    m_layout = layout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);

    // The order matters: eventFilter treats indices 2 and 5 as the clickable cards, and refresh
    // writes m_values in this same order.
    static const FigureCardTexts figures[kCards] = {
        {"Recette d'aujourd'hui", "wallet", "todayReceipts"},
        {"Recette totale", "banknote", "totalReceipts"},
        {"Alertes stock faible", "triangle-alert", "lowStockAlerts"},
        {"Médias au catalogue", "film", "mediaCount"},
        {"PC cyber en cours", "monitor-play", "runningMachines"},
        {"Locations en retard", "clapperboard", "overdueRentals"},
    };
    // The cards are created here but only placed in the grid by arrangeCards; because m_columns
    // starts at 0, the first arrangeCards call always places them.
    m_cardGrid = new QGridLayout;
    m_cardGrid->setSpacing(14);
    // arrangeCards keeps each card of a row wide enough for its text.
    for (int i = 0; i < kCards; ++i)
        m_cards[i] = figureCard(figures[i], m_values[i], this);
    layout->addLayout(m_cardGrid);
    // The low-stock card opens its list; the overdue card, the rentals that are late.
    m_cards[2]->setCursor(Qt::PointingHandCursor);
    m_cards[2]->setToolTip(QStringLiteral("Voir les produits en stock faible"));
    m_cards[2]->installEventFilter(this);
    m_cards[5]->setCursor(Qt::PointingHandCursor);
    m_cards[5]->setToolTip(QStringLiteral("Voir les locations en retard"));
    m_cards[5]->installEventFilter(this);

    // Non-owners get no chart, so m_chart stays null and refresh skips drawing it.
    if (context.accounts.isOwner()) {
        auto* chartPanel = new QFrame(this);
        chartPanel->setObjectName(QStringLiteral("panelCard"));
        auto* chartLayout = new QVBoxLayout(chartPanel);
        chartLayout->setContentsMargins(22, 14, 22, 10);
        chartLayout->setSpacing(4);
        auto* chartTitle = new QLabel(QStringLiteral("Recettes des 14 derniers jours"), chartPanel);
        chartTitle->setObjectName(QStringLiteral("panelTitle"));
        chartLayout->addWidget(chartTitle);
        m_chart = new DailyReceiptsChart(chartPanel);
        m_chart->setFixedHeight(170);
        chartLayout->addWidget(m_chart);
        layout->addWidget(chartPanel);
    }

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("panelCard"));
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(22, 18, 22, 18);
    panelLayout->setSpacing(12);
    auto* panelTitle = new QLabel(QStringLiteral("Transactions récentes"), panel);
    panelTitle->setObjectName(QStringLiteral("panelTitle"));
    panelLayout->addWidget(panelTitle);
    // Page 0 is the empty note and page 1 is the grid of rows; refresh switches between them.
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
    // The description column takes all spare width, leaving date, badge and amount at their
    // natural size.
    m_rows->setColumnStretch(2, 1);
    m_recentPages->addWidget(m_table);
    panelLayout->addWidget(m_recentPages);
    layout->addWidget(panel);
    layout->addStretch(1);

    connect(m_dashboard, &Dashboard::changed, this, &DashboardScreen::refresh);
    // Fills the screen once right away, before any changed signal arrives.
    refresh();
}

void DashboardScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrangeCards();
}

bool DashboardScreen::eventFilter(QObject* watched, QEvent* event) {
    // A release on the low-stock card opens the panel when there is none or it is hidden, and
    // hides it otherwise; the event is not consumed and falls through to the base filter.
    if (watched == m_cards[2] && event->type() == QEvent::MouseButtonRelease)
        showLowStock(!m_lowStock || m_lowStock->isHidden());
    if (watched == m_cards[5] && event->type() == QEvent::MouseButtonRelease) {
        openOverdueRentals(); // this screen is gone after it
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void DashboardScreen::showLowStock(bool shown) {
    // The panel is built on the first show only; later shows just reload it, and hiding keeps it
    // alive for reuse.
    if (shown && !m_lowStock) {
        m_lowStock = new LowStockPanel(m_context, this);
        // Right under the figures: the list answers the card just clicked.
        m_layout->insertWidget(1, m_lowStock);
        // Closing the panel hides it rather than deleting it, so m_lowStock stays valid.
        connect(m_lowStock, &LowStockPanel::closeRequested, this, [this] { showLowStock(false); });
        connect(m_lowStock, &LowStockPanel::stockAdditionRequested, this,
                &DashboardScreen::openStockAddition);
    } else if (shown) {
        m_lowStock->reload();
    }
    if (m_lowStock)
        m_lowStock->setVisible(shown);
}

void DashboardScreen::openStockAddition(qint64 productId) {
    // Climbs the parent chain to the AppShell; if there is none, the click does nothing.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* shell = qobject_cast<AppShell*>(w)) {
            // This screen is discarded by the change of module: nothing of it is used after.
            shell->navigation().select(ShopScreen::moduleId);
            // Once the module has switched, the current screen should be the shop; the cast guards
            // against anything else.
            if (auto* shop = qobject_cast<ShopScreen*>(shell->currentScreen()))
                shop->openStockAddition(productId);
            return;
        }
}

void DashboardScreen::openOverdueRentals() {
    // Same climb as openStockAddition, but it switches to the media module instead.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* shell = qobject_cast<AppShell*>(w)) {
            // This screen is discarded by the change of module: nothing of it is used after.
            shell->navigation().select(MediaScreen::moduleId);
            if (auto* media = qobject_cast<MediaScreen*>(shell->currentScreen()))
                media->showOverdueRentals();
            return;
        }
}

// For example, with widest = 180, spacing = 14 and width = 1000: six columns need 6*180+5*14 =
// 1150, which does not fit; three need 540+28 = 568, which fits, so the cards form two rows of
// three.
void DashboardScreen::arrangeCards() {
    int widest = 0;
    for (QFrame* card : m_cards)
        widest = std::max(widest, card->minimumSizeHint().width());
    const int spacing = m_cardGrid->horizontalSpacing();
    const auto fits = [&](int n) { return n * widest + (n - 1) * spacing <= width(); };
    // Six cards fall evenly into rows of six, three or two.
    int columns = 1;
    for (const int n : {kCards, 3, 2})
        if (fits(n)) {
            columns = n;
            break;
        }
    // An unchanged column count leaves the grid untouched, so a resize does not churn the layout.
    if (columns == m_columns)
        return;
    m_columns = columns;
    for (QFrame* card : m_cards)
        m_cardGrid->removeWidget(card);
    for (int i = 0; i < kCards; ++i) {
        m_cardGrid->addWidget(m_cards[i], i / columns, i % columns);
        // Stretch is set for all six columns, which clears the stretch left over from a wider
        // layout so that only the columns in use share the width.
        m_cardGrid->setColumnStretch(i, i < columns ? 1 : 0);
    }
}

void DashboardScreen::refresh() {
    const DashboardFigures& f = m_dashboard->figures();
    // readFailed turns every figure into a dash and sets the empty note accordingly.
    const bool failed = m_dashboard->readFailed();
    // An unread figure is a dash: "0 Ar" would pass for a day without receipts.
    const auto figure = [failed](const QString& text) { return failed ? QStringLiteral("—") : text; };
    m_values[0]->setText(figure(formatMoney(f.todayReceipts)));
    m_values[1]->setText(figure(formatMoney(f.totalReceipts)));
    m_values[2]->setText(figure(QString::number(f.lowStockAlerts)));
    m_values[3]->setText(figure(QString::number(f.mediaCount)));
    m_values[4]->setText(figure(QString::number(f.runningMachines)));
    m_values[5]->setText(figure(QString::number(f.overdueRentals)));
    if (m_chart)
        m_chart->show(f.lastDays.empty() ? std::vector<double>(DashboardFigures::kLastDays, 0) : f.lastDays,
                      m_context.clock.now().toLocalTime().date());
    if (m_lowStock && !m_lowStock->isHidden())
        m_lowStock->reload();
    panelParts::showListNote(m_empty, QStringLiteral("Aucune transaction pour le moment."), failed);
    arrangeCards(); // a longer amount may no longer fit the row

    // Every row, header included, is torn down and its widget deleted, so each refresh starts from
    // an empty grid.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // With no transactions, the empty note on page 0 is shown and no header row is built.
    if (f.recent.empty()) {
        m_recentPages->setCurrentIndex(0);
        return;
    }
    const QStringList heads{QStringLiteral("Date"), QStringLiteral("Module"), QStringLiteral("Description"),
                            QStringLiteral("Montant")};
    for (int c = 0; c < heads.size(); ++c) {
        QLabel* head = cell(heads[c], QStringLiteral("recentHead"), m_table);
        // The amount header is right-aligned so it lines up with the right-aligned amounts below
        // it.
        m_rows->addWidget(head, 0, c, c == 3 ? Qt::AlignRight : Qt::Alignment());
    }
    int row = 1;
    for (const Transaction& t : f.recent) {
        // Rows alternate styles: row 1 is recentCell, row 2 recentCellAlt, and so on.
        const QString stripe = row % 2 ? QStringLiteral("recentCell") : QStringLiteral("recentCellAlt");
        m_rows->addWidget(cell(formatDate(t.date, QStringLiteral("dd/MM/yyyy HH:mm")), stripe, m_table), row,
                          0);
        // The badge sits inside a holder carrying the stripe name, so the stripe fills the whole
        // cell while the badge keeps its own width.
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
        // Each amount goes through formatMoney, the same formatter used for the receipt figures on
        // the cards.
        QLabel* amount = cell(formatMoney(t.amount), stripe, m_table);
        amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        amount->setProperty("amount", true);
        m_rows->addWidget(amount, row, 3);
        ++row;
    }
    m_recentPages->setCurrentIndex(1);
}

} // namespace korivano
