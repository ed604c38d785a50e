#pragma once

#include <QWidget>

class QLabel;
class QStackedWidget;
class QTableView;

namespace korivano {

class InventoryTable;
class ShopStock;

// "Inventaire Actuel": the total margin, the search and the table of products
// with their two-line cells, stock badges and the edit and delete buttons.
class InventoryWidget : public QWidget {
    Q_OBJECT
public:
    InventoryWidget(ShopStock& stock, InventoryTable& table, QWidget* parent = nullptr);

    QTableView* table() const { return m_view; }
    // Where the edit and delete buttons of a row's Actions cell stand.
    static QRect editButton(const QRect& cell);
    static QRect deleteButton(const QRect& cell);

private:
    void refresh();

    ShopStock& m_stock;
    InventoryTable& m_table;
    QLabel* m_margin;
    QStackedWidget* m_pages;
    QTableView* m_view;
};

} // namespace korivano
