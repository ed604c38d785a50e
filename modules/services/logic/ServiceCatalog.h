#pragma once

#include "core/AppContext.h"
#include "store/Records.h"

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace korivano {

// The services offered at the counter (table serviceItems), ordered by name as
// character codes order it, with the owner's search, add form and in-row edit.
// The list follows the store live.
class ServiceCatalog : public QObject {
    Q_OBJECT
public:
    explicit ServiceCatalog(const AppContext& context, QObject* parent = nullptr);

    // Every service, inactive ones included.
    const std::vector<ServiceItem>& services() const { return m_services; }
    // The last read of the catalogue failed: no service is listed rather than a part of them.
    bool readFailed() const { return m_readFailed; }
    // The services matching the catalogue search: by name or by plain price.
    std::vector<ServiceItem> rows() const;
    QString search;

    // The add form; an empty tariff is 0.
    QString newName;
    QString newPrice;
    bool addServiceItem();

    // The row being edited and its buffer; a blank name is refused on save.
    std::optional<QString> editingId() const { return m_editingId; }
    QString editName;
    QString editPrice;
    void startEdit(const QString& id);
    void cancelEdit();
    bool saveServiceItem();

    bool deleteServiceItem(const QString& id);

Q_SIGNALS:
    void changed();
    // A service was deleted: the current invoice drops its line.
    void serviceDeleted(const QString& id);

private:
    void reload();
    bool ownerOnly();

    AppContext m_context;
    std::vector<ServiceItem> m_services;
    std::optional<QString> m_editingId;
    bool m_readFailed = false;
};

// A tariff or price typed in a field: a number, 0 when empty or unreadable.
double typedAmount(const QString& text);

} // namespace korivano
