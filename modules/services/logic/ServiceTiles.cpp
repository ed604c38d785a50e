/*
 * A list model over a copy of ServiceSale::tiles, taken at construction and again on each refresh,
 * with a full model reset around the swap. Each row gives the name as both display text and
 * tooltip, and the id and the formatted tariff through the custom roles.
 */
#include "modules/services/logic/ServiceTiles.h"

#include "core/Format.h"
#include "modules/services/logic/ServiceSale.h"

namespace korivano {

ServiceTiles::ServiceTiles(ServiceSale& sale, QObject* parent)
    : QAbstractListModel(parent)
    , m_sale(sale) {
    refresh();
}

void ServiceTiles::refresh() {
    beginResetModel();
    m_items = m_sale.tiles();
    endResetModel();
}

const ServiceItem* ServiceTiles::at(int row) const {
    // Returns null for any row outside the copy, so data on an out-of-range index yields an empty
    // value.
    return row >= 0 && row < static_cast<int>(m_items.size()) ? &m_items[static_cast<size_t>(row)] : nullptr;
}

int ServiceTiles::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_items.size());
}

QVariant ServiceTiles::data(const QModelIndex& index, int role) const {
    const ServiceItem* item = index.isValid() ? at(index.row()) : nullptr;
    if (!item)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return item->name;
    case IdRole:
        return item->id;
    case PriceRole:
        return formatMoney(item->price);
    default:
        return {};
    }
}

} // namespace korivano
