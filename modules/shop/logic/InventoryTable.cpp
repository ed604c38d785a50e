/*
 * Serves the inventory table from a ProductSelection over the catalogue, filtered through
 * ProductCatalog::matchesInventory and the current search. A catalogue change, or a search the
 * selection accepts as new, rebuilds the selection inside a model reset, so views never see a
 * half-updated set of rows. data() reads each cell live from its catalogue entry and formats
 * money, units and stock into a main text and an optional second line.
 */
#include "modules/shop/logic/InventoryTable.h"

#include "core/Format.h"
#include "modules/shop/logic/ProductCatalog.h"
#include "modules/shop/logic/ProductRules.h"

namespace korivano {

InventoryTable::InventoryTable(ProductCatalog& catalog, QObject* parent)
    : QAbstractTableModel(parent)
    , m_catalog(catalog)
    , m_selection(catalog, &ProductCatalog::matchesInventory) {
    connect(&m_catalog, &ProductCatalog::changed, this, &InventoryTable::refilter);
    refilter();
}

// The reset runs only when the selection's setSearch returns true, so repeating the same search
// skips the rebuild.
void InventoryTable::setSearch(const QString& text) {
    if (m_selection.setSearch(text))
        refilter();
}

// The rebuild happens between begin and end, so attached views drop their rows before the entries
// they point to change.
void InventoryTable::refilter() {
    beginResetModel();
    m_selection.refilter();
    endResetModel();
}

int InventoryTable::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_selection.size();
}

int InventoryTable::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant InventoryTable::data(const QModelIndex& index, int role) const {
    // A null entry from at() yields an empty QVariant.
    const ProductCatalog::Entry* entry = index.isValid() ? m_selection.at(index.row()) : nullptr;
    if (!entry)
        return {};
    const ProductCatalog::Entry& e = *entry;
    const Product& p = e.product;
    // IdRole, StockLevelRole and NegativeRole answer for any column. SubTextRole depends on the
    // column, and only Name, Wholesale and Stock have one.
    if (role == IdRole)
        return e.id();
    if (role == StockLevelRole)
        return static_cast<int>(stockLevel(p.stock));
    if (role == NegativeRole)
        return unitMargin(p) < 0;
    if (role == SubTextRole) {
        switch (index.column()) {
        case Name:
            return p.updatedAt.isEmpty()
                       ? QString()
                       : QStringLiteral("MAJ : ") + formatDate(p.updatedAt, QStringLiteral("dd/MM/yyyy"));
        case Wholesale:
            return QStringLiteral("%1 pièce(s)").arg(piecesPerPack(p));
        case Stock: {
            const StockInPacks packs = stockInPacks(p);
            return QStringLiteral("%1 %2 + %3 reste")
                .arg(packs.packs)
                .arg(unitOr(e.wholesaleUnit, QStringLiteral("paquet(s)")))
                .arg(packs.rest);
        }
        default:
            return {};
        }
    }
    // ToolTipRole gives the same text as the display, so a cut-off cell can be read in full.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case Name:
        return p.name;
    case Category:
        return p.category;
    case PurchasePrice:
        return formatMoney(p.purchasePrice);
    case Retail:
        return formatMoney(p.price) + QStringLiteral(" / ") + unitOr(e.detailUnit, QStringLiteral("pièce"));
    case Wholesale:
        return formatMoney(effectiveWholesalePrice(p)) + QStringLiteral(" / ") +
               unitOr(e.wholesaleUnit, QStringLiteral("paquet"));
    case Margin:
        return formatMoney(unitMargin(p));
    case Stock:
        return QStringLiteral("%1 %2").arg(p.stock).arg(unitOr(e.detailUnit, QStringLiteral("pièce(s)")));
    default:
        return {};
    }
}

QVariant InventoryTable::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal display headings are given. The array has one heading for each column up to
    // Actions, and any other section gives an empty string.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const QString headings[] = {
        QStringLiteral("Produit"),      QStringLiteral("Catégorie"),  QStringLiteral("Prix achat/pièce"),
        QStringLiteral("Vente détail"), QStringLiteral("Vente gros"), QStringLiteral("Bénéfice détail"),
        QStringLiteral("Stock"),        QStringLiteral("Actions")};
    return section >= 0 && section < ColumnCount ? headings[section] : QString();
}

} // namespace korivano
