#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace korivano {

class ProductCatalog;
class ProductChoiceModel;
class ShopStock;

// "AJOUT STOCK": the choice of an existing product, the mode by the piece or
// the pack, the quantity and the live conversion lines.
class StockAdditionWidget : public QWidget {
    Q_OBJECT
public:
    StockAdditionWidget(ShopStock& stock, ProductCatalog& catalog, QWidget* parent = nullptr);

private:
    void refresh();
    void submit();

    ShopStock& m_stock;
    ProductCatalog& m_catalog;
    ProductChoiceModel* m_model;
    QComboBox* m_product;
    QLabel* m_already;
    QRadioButton* m_detail;
    QRadioButton* m_wholesale;
    QLineEdit* m_quantity;
    QLabel* m_converted;
    QLabel* m_total;
};

} // namespace korivano
