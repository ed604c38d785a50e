#pragma once

#include "core/AppContext.h"
#include "store/Records.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace korivano {

class ObservedQuery;

// The texts that differ between the sale screens sharing the customer panel.
struct CustomerPanelTexts {
    QString explanation; // under the heading
    QString created;     // after a customer is saved
    QString heading = QStringLiteral("Client pour facture");
    QString formHeading = QStringLiteral("Nouveau client");         // none when empty
    QString emptyList = QStringLiteral("Aucun client enregistré."); // none when empty
};

// The customers of a sale screen: the picker's selection, the new-customer form
// and the ticked rows of the list. The list follows the store live, ordered by
// name (character codes).
class CustomerDirectory : public QObject {
    Q_OBJECT
public:
    struct Form {
        QString name;
        QString companyName;
        QString address;
        QString phone;
    };

    CustomerDirectory(const AppContext& context, CustomerPanelTexts texts, QObject* parent = nullptr);
    ~CustomerDirectory() override;

    const CustomerPanelTexts& texts() const { return m_texts; }
    const std::vector<Customer>& customers() const { return m_customers; }
    // The last read of the customers failed: the list is empty rather than partial.
    bool readFailed() const { return m_readFailed; }

    // The picker: none is the counter customer.
    std::optional<qint64> selectedId() const { return m_selected; }
    std::optional<Customer> selectedCustomer() const;
    void select(std::optional<qint64> id);

    Form form;
    // The required fields (name, address) are filled; blanks count as filled.
    bool formComplete() const { return !form.name.isEmpty() && !form.address.isEmpty(); }
    // Saves the form as a new customer and selects it. False when the form is
    // incomplete (nothing said: the form shows it) or the store failed.
    bool addCustomer();

    void toggleTick(qint64 id);
    bool isTicked(qint64 id) const { return m_ticked.contains(id); }
    int tickedCount() const { return static_cast<int>(m_ticked.size()); }
    void deleteCheckedCustomers();

Q_SIGNALS:
    // The list, the selection, the ticks or the form changed.
    void changed();
    // A customer was saved from the form (and selected), before the success message.
    void customerAdded(qint64 id);

private:
    void reload();

    AppContext m_context;
    CustomerPanelTexts m_texts;
    std::vector<Customer> m_customers;
    std::optional<qint64> m_selected;
    QSet<qint64> m_ticked;
    ObservedQuery* m_query = nullptr;
    bool m_readFailed = false;
};

} // namespace korivano
