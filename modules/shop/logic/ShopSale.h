#pragma once

#include "core/AppContext.h"
#include "modules/common/logic/SaleRecording.h"

#include <QObject>
#include <QString>

#include <vector>

namespace korivano {

class CustomerDirectory;
class ProductCatalog;

// The shop basket "Vente flash" and its confirmation: lines by the piece or
// by the pack, held back by the stock, and the sale taken out of stock and
// recorded in one store transaction.
class ShopSale : public QObject {
    Q_OBJECT
public:
    struct Line {
        QString key; // "{id}-{mode}"
        qint64 id = 0;
        QString name;
        QString unitLabel;
        QString mode; // "detail" or "wholesale"
        qint64 quantity = 1;
        double price = 0;
        qint64 piecesPerSale = 1;
    };

    ShopSale(const AppContext& context, ProductCatalog& catalog, CustomerDirectory& customers,
             QObject* parent = nullptr);

    const std::vector<Line>& lines() const { return m_lines; }
    double total() const;

    // A tile button: one piece ("detail") or one pack ("wholesale") of the product.
    void addToShopBasket(qint64 productId, const QString& mode);
    // Enter in the tile search: the product whose barcode is code, one piece.
    // False, silently, when none has it: the screen says so under its field.
    bool addScannedProduct(const QString& code);
    void increment(const QString& key);
    void decrement(const QString& key);
    // Drops the lines of a deleted product, both modes.
    void removeProduct(qint64 productId);

    bool invoiceFlag() const { return m_invoiceFlag; }
    void setInvoiceFlag(bool on);

    bool confirmShopSale();

Q_SIGNALS:
    void changed();

private:
    AppContext m_context;
    ProductCatalog& m_catalog;
    CustomerDirectory& m_customers;
    std::vector<Line> m_lines;
    bool m_invoiceFlag = false;
    saleRecording::PendingSale m_pending; // kept until the sale is stored
};

} // namespace korivano
