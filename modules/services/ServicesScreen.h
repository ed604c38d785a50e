#pragma once

#include "core/AppContext.h"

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
class SalesHistory;
class ServiceCatalog;
class ServiceSale;

// The "Multiservice" screen: the tiles and the current invoice, the customer
// panel beside the owner's catalogue, and the history of the service sales.
// Its state lives in the logic classes it owns; the widgets only show it.
class ServicesScreen : public QWidget {
    Q_OBJECT
public:
    ServicesScreen(const AppContext& context, QWidget* parent = nullptr);
    ~ServicesScreen() override;

    ServiceCatalog& catalog() { return *m_catalog; }
    CustomerDirectory& customers() { return *m_customers; }
    ServiceSale& sale() { return *m_sale; }
    SalesHistory& history() { return *m_history; }

    static const QString moduleId;

private:
    struct LineRow {
        QString id;
        QLabel* amount;
        QLabel* quantity;
        QLineEdit* price;
    };

    QWidget* buildTiles(QWidget* parent);
    QWidget* buildInvoice(QWidget* parent);
    void refreshTiles();
    void refreshInvoice();
    void rebuildLines();

    ServiceCatalog* m_catalog;
    CustomerDirectory* m_customers;
    ServiceSale* m_sale;
    SalesHistory* m_history;

    QWidget* m_body;
    QLineEdit* m_tileSearch;
    QWidget* m_tilesHost;
    QWidget* m_tiles = nullptr;
    QLabel* m_tilesNote;
    QVBoxLayout* m_linesHost;
    QWidget* m_lines = nullptr;
    std::vector<LineRow> m_lineRows;
    QLabel* m_noLine;
    QCheckBox* m_invoiceFlag;
    QLabel* m_total;
    QPushButton* m_validate;
};

} // namespace korivano
