#pragma once

#include "core/AppContext.h"
#include "modules/common/logic/SaleRecording.h"
#include "store/Records.h"

#include <QObject>
#include <QString>

#include <vector>

namespace korivano {

class CustomerDirectory;
class ServiceCatalog;

// The sale being prepared on the services screen and its cash collection.
class ServiceSale : public QObject {
    Q_OBJECT
public:
    struct Line {
        QString id; // the service's id
        QString name;
        qint64 quantity = 1;
        double price = 0; // may hold decimals
    };

    ServiceSale(const AppContext& context, ServiceCatalog& catalog, CustomerDirectory& customers,
                QObject* parent = nullptr);

    // The tiles: active services matching the sale search, in catalogue order.
    std::vector<ServiceItem> tiles() const;
    QString search;

    const std::vector<Line>& lines() const { return m_lines; }
    double total() const;
    void addService(const ServiceItem& service);
    void increment(const QString& id);
    void decrement(const QString& id);
    // The unit-price field: the number typed, 0 when empty, unreadable or negative.
    void setUnitPrice(const QString& id, const QString& typed);
    void removeService(const QString& id);

    bool invoiceFlag() const { return m_invoiceFlag; }
    void setInvoiceFlag(bool on);

    // Records the sale, issues the "MS" invoice when asked, empties the invoice.
    bool validateServiceSale();

Q_SIGNALS:
    void changed();

private:
    AppContext m_context;
    ServiceCatalog& m_catalog;
    CustomerDirectory& m_customers;
    std::vector<Line> m_lines;
    bool m_invoiceFlag = false;
    saleRecording::PendingSale m_pending; // kept until the sale is stored
};

} // namespace korivano
