#pragma once

#include "store/Records.h"

#include <QAbstractListModel>

#include <vector>

namespace korivano {

class ServiceSale;

// The tiles of the flash sale: the active services matching the sale search,
// in catalogue order, read again when the search or the catalogue changes.
class ServiceTiles : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        PriceRole // the tariff as shown, "2.000 Ar"
    };

    explicit ServiceTiles(ServiceSale& sale, QObject* parent = nullptr);

    void refresh();
    const ServiceItem* at(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    ServiceSale& m_sale;
    std::vector<ServiceItem> m_items;
};

} // namespace korivano
