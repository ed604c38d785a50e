/*
 * A flat list model for the point-of-sale tiles over a ProductSelection that uses matchesTiles. It
 * resets itself whenever the catalogue changes or the search text changes, and data() derives each
 * tile's texts and enabled states from the live product.
 */
#include "modules/shop/logic/ProductTiles.h"

#include "core/Format.h"
#include "modules/shop/logic/ProductCatalog.h"
#include "modules/shop/logic/ProductRules.h"

namespace korivano {

ProductTiles::ProductTiles(ProductCatalog& catalog, QObject* parent)
    : QAbstractListModel(parent)
    , m_catalog(catalog)
    , m_selection(catalog, &ProductCatalog::matchesTiles) {
    // A reload can move entries, so the selection's stored positions must be rebuilt whenever the
    // catalogue changes.
    connect(&m_catalog, &ProductCatalog::changed, this, &ProductTiles::refilter);
    refilter();
}

void ProductTiles::setSearch(const QString& text) {
    if (m_selection.setSearch(text))
        refilter();
}

void ProductTiles::refilter() {
    // A full reset rather than row inserts and removals, because the selection is rebuilt from
    // nothing.
    beginResetModel();
    m_selection.refilter();
    endResetModel();
}

int ProductTiles::rowCount(const QModelIndex& parent) const {
    // A flat list, so a valid parent has no rows.
    return parent.isValid() ? 0 : m_selection.size();
}

QVariant ProductTiles::data(const QModelIndex& index, int role) const {
    const ProductCatalog::Entry* entry = index.isValid() ? m_selection.at(index.row()) : nullptr;
    if (!entry)
        return {};
    const ProductCatalog::Entry& e = *entry;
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
        // Example: stock 3 with no detail unit shows "3 pièce(s)".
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
        // Follows the same limits addToShopBasket enforces. Example: 12 pieces per pack and stock
        // 11 enable the piece button but not the pack button.
        return p.stock > 0;
    case WholesaleEnabledRole:
        return p.stock >= piecesPerPack(p);
    default:
        return {};
    }
}

} // namespace korivano
