#pragma once

#include "core/AppContext.h"
#include "modules/common/ScreenBody.h"

#include <QWidget>

#include <vector>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace korivano {

class CustomerDirectory;
class SaleBasketCard;
class SalesHistory;
class ServiceCatalog;
class ServiceSale;
class ServiceTiles;

// The "Multiservice" screen: the tiles and the current invoice, the customer
// panel beside the owner's catalogue, and the history of the service sales.
// Its state lives in the logic classes it owns; the widgets only show it.
class ServicesScreen : public QWidget {
    Q_OBJECT
public:
    ServicesScreen(const AppContext& context, QWidget* parent = nullptr);

    ServiceCatalog& catalog() { return *m_catalog; }
    CustomerDirectory& customers() { return *m_customers; }
    ServiceSale& sale() { return *m_sale; }
    SalesHistory& history() { return *m_history; }

    static const QString moduleId;

private:
    QWidget* buildTiles(QWidget* parent);
    QWidget* buildInvoice(QWidget* parent);
    void refreshTiles();
    void refreshInvoice();

    ServiceCatalog* m_catalog;
    CustomerDirectory* m_customers;
    ServiceSale* m_sale;
    SalesHistory* m_history;
    ServiceTiles* m_tiles;

    QLineEdit* m_tileSearch;
    QLabel* m_tilesNote;
    SaleBasketCard* m_invoice;
    ScreenBody m_body; // last: its widgets go first
};

} // namespace korivano
