#pragma once

#include "modules/shop/logic/ProductSelection.h"
#include <QAbstractTableModel>

#include <QString>

namespace korivano {

// "Inventaire Actuel": one row per product matching the search, in the
// catalogue's name order. A cell gives its main text as DisplayRole and the
// line under it as SubTextRole.
class InventoryTable : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Name, Category, PurchasePrice, Retail, Wholesale, Margin, Stock, Actions, ColumnCount };
    enum Role {
        SubTextRole = Qt::UserRole + 1,
        IdRole,
        StockLevelRole, // Stock: the StockLevel as an int
        NegativeRole,   // Margin: below 0
    };

    explicit InventoryTable(ProductCatalog& catalog, QObject* parent = nullptr);

    void setSearch(const QString& text);
    const QString& search() const { return m_selection.search(); }
    bool isEmpty() const { return m_selection.empty(); }
    qint64 idAt(int row) const { return m_selection.idAt(row); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void refilter();

    ProductCatalog& m_catalog;
    ProductSelection m_selection;
};

} // namespace korivano
