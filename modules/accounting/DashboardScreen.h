#pragma once

#include "frame/AppContext.h"

#include <QWidget>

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

private:
    void refresh();

    Dashboard* m_dashboard;
    QLabel* m_values[5];
    QStackedWidget* m_recentPages;
    QWidget* m_table;
    QGridLayout* m_rows;
};

} // namespace korivano
