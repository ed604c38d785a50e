#pragma once

#include "core/AppContext.h"

#include <QWidget>

class QFrame;
class QGridLayout;
class QLabel;
class QStackedWidget;

namespace korivano {

class Dashboard;

// Shows the five key figures and the ten newest transactions of Dashboard.
class DashboardScreen : public QWidget {
    Q_OBJECT
public:
    DashboardScreen(const AppContext& context, QWidget* parent = nullptr);

    Dashboard& dashboard() { return *m_dashboard; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    // As many cards a row as fit whole: five on a wide screen, fewer in a small window.
    void arrangeCards();

    Dashboard* m_dashboard;
    QFrame* m_cards[5];
    QLabel* m_values[5];
    QGridLayout* m_cardGrid;
    int m_columns = 0;
    QStackedWidget* m_recentPages;
    QLabel* m_empty;
    QWidget* m_table;
    QGridLayout* m_rows;
};

} // namespace korivano
