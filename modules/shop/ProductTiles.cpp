/*
 * Exposes the catalog products that match the tile search as a flat list model for the sale grid.
 * Each row holds an index into the catalog's product vector, so the model is fully reset whenever
 * the catalog reloads or the search text changes. data() derives the badge text, stock level,
 * button captions and enabled states from each product.
 */
#include "modules/shop/ProductTiles.h"

#include "core/Format.h"
#include "modules/common/SearchText.h"
#include "modules/shop/ProductCatalog.h"
#include "modules/shop/ProductRules.h"

namespace korivano {

ProductTiles::ProductTiles(ProductCatalog& catalog, QObject* parent)
    : QAbstractListModel(parent)
    , m_catalog(catalog) {
    connect(&m_catalog, &ProductCatalog::changed, this, &ProductTiles::refilter);
    refilter();
}

void ProductTiles::setSearch(const QString& text) {
    // An unchanged search text causes no model reset.
    if (text == m_search)
        return;
    m_search = text;
    refilter();
}

// Rows must be rebuilt on each catalog change, because a reload replaces the vector the stored
// indices point into.
void ProductTiles::refilter() {
    beginResetModel();
    m_rows.clear();
    const QString query = searchQuery(m_search);
    const auto& products = m_catalog.products();
    m_rows.reserve(products.size());
    for (int i = 0; i < static_cast<int>(products.size()); ++i)
        if (m_catalog.matchesTiles(products[static_cast<size_t>(i)], query))
            m_rows.push_back(i);
    endResetModel();
}

// Returns 0 for a row outside the filtered list.
qint64 ProductTiles::idAt(int row) const {
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return 0;
    return m_catalog.products()[static_cast<size_t>(m_rows[static_cast<size_t>(row)])].id();
}

int ProductTiles::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant ProductTiles::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ProductCatalog::Entry& e =
        m_catalog.products()[static_cast<size_t>(m_rows[static_cast<size_t>(index.row())])];
    const Product& p = e.product;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return p.name;
    case IdRole:
        return e.id();
    case CategoryRole:
        return p.category;
    case BadgeRole:
        return QStringLiteral("%1 %2").arg(p.stock).arg(unitOr(e.detailUnit, QStringLiteral("pièce(s)")));
    case StockLevelRole:
        return static_cast<int>(stockLevel(p.stock));
    case DetailButtonRole:
        return QStringLiteral("Détail · %1 / %2")
            .arg(formatMoney(p.price), unitOr(e.detailUnit, QStringLiteral("pièce")));
    case WholesaleButtonRole:
        return QStringLiteral("Gros · %1 / %2")
            .arg(formatMoney(effectiveWholesalePrice(p)), unitOr(e.wholesaleUnit, QStringLiteral("paquet")));
    case DetailEnabledRole:
        return p.stock > 0;
    case WholesaleEnabledRole:
        // The wholesale button is enabled only when the stock covers at least one full pack.
        return p.stock >= piecesPerPack(p);
    default:
        return {};
    }
}

} // namespace korivano
