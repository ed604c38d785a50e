#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <vector>

namespace korivano {

class ProductCatalog;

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
    const QString& search() const { return m_search; }
    bool isEmpty() const { return m_rows.empty(); }
    qint64 idAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void refilter();

    ProductCatalog& m_catalog;
    QString m_search;
    std::vector<int> m_rows; // indexes into the catalogue's products
};

} // namespace korivano
