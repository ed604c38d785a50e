#pragma once

#include "modules/shop/logic/ProductSelection.h"
#include <QAbstractListModel>

#include <QString>

namespace korivano {

// The product tiles of the point of sale: every product matching the search,
// in the catalogue's name order, those out of stock included (dimmed).
class ProductTiles : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        CategoryRole,
        BadgeRole,           // "{stock} {detailUnit}"
        StockLevelRole,      // the StockLevel as an int
        DetailButtonRole,    // "Détail · {price} / {detailUnit}"
        WholesaleButtonRole, // "Gros · {price} / {wholesaleUnit}"
        DetailEnabledRole,   // stock above 0
        WholesaleEnabledRole // stock of at least one pack
    };

    explicit ProductTiles(ProductCatalog& catalog, QObject* parent = nullptr);

    void setSearch(const QString& text);
    const QString& search() const { return m_selection.search(); }
    qint64 idAt(int row) const { return m_selection.idAt(row); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    void refilter();

    ProductCatalog& m_catalog;
    ProductSelection m_selection;
};

} // namespace korivano
