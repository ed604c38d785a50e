#pragma once

#include "core/AppContext.h"
#include "modules/common/ScreenBody.h"

#include <QWidget>

#include <memory>

#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace korivano {

class CustomerDirectory;
class InventoryTable;
class ProductCatalog;
class ProductTiles;
class SaleBasketCard;
class SalesHistory;
class ShopSale;
class ShopStock;

// The "FOURNITURES DE BUREAU" screen: the point of sale for every role and the
// stock tab for the owner. Its state lives in the logic objects it owns and
// lasts while the screen is open, whichever tab shows.
class ShopScreen : public QWidget {
    Q_OBJECT
public:
    ShopScreen(const AppContext& context, QWidget* parent = nullptr);

    ProductCatalog& catalog() { return *m_catalog; }
    ShopStock& stock() { return *m_stock; }
    ShopSale& sale() { return *m_sale; }
    ProductTiles& tiles() { return *m_tiles; }
    InventoryTable& inventory() { return *m_inventory; }
    CustomerDirectory& customers() { return *m_customers; }
    SalesHistory& history() { return *m_history; }

    // "vente" or "stock"; the stock tab exists for the owner only.
    QString tab() const { return m_tab; }
    void showTab(const QString& tab);
    // The stock tab with the product chosen in "AJOUT STOCK", its quantity field
    // in view and focused (the low-stock list's way in). Owner only.
    void openStockAddition(qint64 productId);

    static const QString moduleId;

private:
    QWidget* buildSalePage(QWidget* parent);
    QWidget* buildStockPage(QWidget* parent);
    QWidget* buildTiles(QWidget* parent);
    QWidget* buildBasket(QWidget* parent);
    void refreshBasket();
    void scrollToTop();

    AppContext m_context;
    std::shared_ptr<ProductCatalog> m_catalog; // the store's, kept between openings
    ShopStock* m_stock;
    CustomerDirectory* m_customers;
    ShopSale* m_sale;
    ProductTiles* m_tiles;
    InventoryTable* m_inventory;
    SalesHistory* m_history;

    QString m_tab = QStringLiteral("vente");
    QVBoxLayout* m_pages;
    QPushButton* m_saleTab;
    QPushButton* m_stockTab = nullptr;
    QWidget* m_salePage;
    QWidget* m_stockPage = nullptr;

    QLineEdit* m_tileSearch = nullptr;
    SaleBasketCard* m_basket;
    ScreenBody m_body; // last: its widgets go first
};

} // namespace korivano
