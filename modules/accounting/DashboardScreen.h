#pragma once

#include "core/AppContext.h"

#include <QWidget>

class QFrame;
class QGridLayout;
class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace korivano {

class Dashboard;
class DailyReceiptsChart;
class LowStockPanel;

// Shows the five key figures, the overdue rentals and the ten newest
// transactions of Dashboard; the owner also sees the last 14 days' receipts.
// The low-stock figure opens the list of those products.
class DashboardScreen : public QWidget {
    Q_OBJECT
public:
    DashboardScreen(const AppContext& context, QWidget* parent = nullptr);

    Dashboard& dashboard() { return *m_dashboard; }
    // The list behind "Alertes stock faible", null until first opened.
    LowStockPanel* lowStockPanel() const { return m_lowStock; }
    void showLowStock(bool shown);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    // As many cards a row as fit whole: five on a wide screen, fewer in a small window.
    void arrangeCards();
    void openStockAddition(qint64 productId);
    // The media screen's rentals tab, the overdue rentals alone.
    void openOverdueRentals();

    static constexpr int kCards = 6;

    AppContext m_context;
    Dashboard* m_dashboard;
    QFrame* m_cards[kCards];
    QLabel* m_values[kCards];
    QVBoxLayout* m_layout;
    LowStockPanel* m_lowStock = nullptr;
    DailyReceiptsChart* m_chart = nullptr;
    QGridLayout* m_cardGrid;
    int m_columns = 0;
    QStackedWidget* m_recentPages;
    QLabel* m_empty;
    QWidget* m_table;
    QGridLayout* m_rows;
};

} // namespace korivano
