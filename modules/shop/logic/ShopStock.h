#pragma once

#include "core/AppContext.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace korivano {

class ProductCatalog;

// The owner's stock tab: the product form with its edit mode, the stock
// addition "AJOUT STOCK" and the deletion of a product. Fields hold the text
// as typed; the actions read it as the rules say.
class ShopStock : public QObject {
    Q_OBJECT
public:
    enum class Field {
        Name,
        Category,
        PurchasePrice,
        Price,
        DetailUnit,
        WholesaleUnit,
        UnitsPerWholesale,
        WholesalePrice,
        Stock,
        Barcode
    };

    // The product form, empty: the defaults of a new product (a 0 shows empty).
    struct ProductForm {
        QString name;
        QString category = QStringLiteral("Fourniture");
        QString purchasePrice;
        QString price;
        QString detailUnit = QStringLiteral("Pièce");
        QString wholesaleUnit = QStringLiteral("Paquet");
        QString unitsPerWholesale = QStringLiteral("12");
        QString wholesalePrice;
        QString stock;
        QString barcode;
    };

    // "AJOUT STOCK": mode "detail" (pieces) or "wholesale" (packs).
    struct StockAddition {
        std::optional<qint64> productId;
        QString quantity;
        QString mode = QStringLiteral("detail");
    };

    static const QStringList& categories();

    ShopStock(const AppContext& context, ProductCatalog& catalog, QObject* parent = nullptr);

    ProductForm form;
    std::optional<qint64> editingId() const { return m_editingId; }
    QString formTitle() const;
    QString submitLabel() const;
    // The fields whose content blocks the form in place (empty, decimal, below
    // the minimum); none when it may be submitted.
    QSet<Field> blockedFields() const;
    // {unit}: the form's wholesale unit, "paquet" while it is empty.
    QString packCountLabel() const;
    QString packPriceLabel() const;
    QString unitMarginLine() const;
    QString totalMarginLine() const;

    // The pencil of an inventory row: the form takes the product's values.
    void startEdit(qint64 id);
    // The close button of the edit mode: back to a new product, nothing written.
    void cancelEdit();
    // Adds the form's product, or updates the one being edited.
    bool saveProduct();
    // True when the last saveProduct() refused the form's barcode (its field is marked).
    bool barcodeRefused() const { return m_barcodeRefused; }

    StockAddition addition;
    // "{name} - stock {stock}" of each product, in the catalogue's order.
    QString additionEntry(qint64 id) const;
    QString stockAlreadyLine() const;
    QString detailModeLabel() const;
    QString wholesaleModeLabel() const;
    QString convertedLine() const;
    QString totalAfterLine() const;
    // The quantity is a decimal, below 0, or too large to count.
    bool additionBlocked() const;
    bool addStock();

    QString inventoryMarginLine() const;
    bool deleteProduct(qint64 id);

    // Called after a field of the form or of the addition changed, for the live lines.
    void touch() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();
    // A product was deleted: the basket drops its lines.
    void productDeleted(qint64 id);
    // A product was loaded into the form for editing.
    void editStarted();

private:
    bool ownerOnly();
    qint64 addedPieces(bool* overflow = nullptr) const;

    AppContext m_context;
    ProductCatalog& m_catalog;
    std::optional<qint64> m_editingId;
    bool m_barcodeRefused = false;
};

} // namespace korivano
