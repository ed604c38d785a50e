#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace korivano {

class SalesHistory;

// The past sales of a screen: title, subtitle, "Supprimer sélection", the
// search and the table, or the screen's empty text when no row is left.
class SalesHistoryWidget : public QWidget {
    Q_OBJECT
public:
    explicit SalesHistoryWidget(SalesHistory& history, QWidget* parent = nullptr);

    QTableView* table() const { return m_table; }

private:
    void refresh();

    SalesHistory& m_history;
    QLineEdit* m_search;
    QPushButton* m_delete;
    QStackedWidget* m_pages;
    QLabel* m_empty;
    QTableView* m_table;
};

} // namespace korivano
