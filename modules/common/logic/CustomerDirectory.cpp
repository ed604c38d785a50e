/*
 * Holds the customers read from the store, the selected customer, the ticked ones and the add
 * form, and emits changed whenever any of them moves. An ObservedQuery on the customers table
 * calls reload, so changes made here or on other screens reach the list the same way. Adding and
 * deleting write to the store and leave the list to that reload. Store errors are logged and
 * shown, and the state stays as it was.
 */
#include "modules/common/logic/CustomerDirectory.h"

#include "core/DialogService.h"
#include "host/Clock.h"
#include "host/DiagnosticLog.h"
#include "modules/common/logic/ScreenRead.h"
#include "modules/common/logic/SearchText.h"
#include "store/Keys.h"
#include "store/ObservedQuery.h"
#include "store/Store.h"

namespace korivano {

CustomerDirectory::CustomerDirectory(const AppContext& context, CustomerPanelTexts texts, QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_texts(std::move(texts)) {
    // Every change to the customers table rereads the whole list, ordered by name.
    m_query = new ObservedQuery(
        m_context.store, {QLatin1String(table::kCustomers)}, [this] { reload(); }, this);
}

CustomerDirectory::~CustomerDirectory() = default;

void CustomerDirectory::reload() {
    std::vector<Customer> customers;
    // readForScreen returns false when the read fails.
    m_readFailed = !readForScreen(QStringLiteral("Lecture des clients impossible"), [&] {
        for (const Record& r : m_context.store.orderedBy(table::kCustomers, key::kName))
            customers.push_back(Customer::fromJson(r));
    });
    // A failed read leaves an empty list rather than a partial one.
    m_customers = m_readFailed ? std::vector<Customer>() : std::move(customers);
    // A selection or a tick whose customer is gone (deleted on another screen) is dropped.
    if (m_selected && !selectedCustomer())
        m_selected.reset();
    // Customers without an id are left out, so intersect removes any ticked id that is not among
    // the listed customers.
    QSet<qint64> present;
    for (const Customer& c : m_customers)
        if (c.id)
            present.insert(*c.id);
    m_ticked.intersect(present);
    Q_EMIT changed();
}

std::optional<Customer> CustomerDirectory::selectedCustomer() const {
    if (!m_selected)
        return std::nullopt;
    for (const Customer& c : m_customers)
        if (c.id == m_selected)
            return c;
    return std::nullopt;
}

void CustomerDirectory::select(std::optional<qint64> id) {
    // Selecting the id already selected, or none when none is selected, emits nothing.
    if (m_selected == id)
        return;
    m_selected = id;
    Q_EMIT changed();
}

bool CustomerDirectory::addCustomer() {
    // An incomplete form writes nothing and returns false.
    if (!formComplete())
        return false;
    Customer customer;
    customer.name = form.name;
    customer.companyName = form.companyName;
    customer.address = form.address;
    customer.phone = form.phone;
    // createdAt is the clock's current time as an ISO UTC string.
    customer.createdAt = toIsoUtc(m_context.clock.now());
    qint64 id = 0;
    try {
        // The store returns the new record's key, which becomes the id to select.
        id = m_context.store.add(table::kCustomers, customer.toJson()).get<qint64>();
    } catch (const StoreError& e) {
        diagnosticLog::write(QStringLiteral("Ajout du client impossible : ") + QString::fromUtf8(e.what()));
        m_context.dialogs.showMessage(storeWriteFailed(e));
        return false;
    }
    // The new customer is selected and the form emptied before either signal, so listeners already
    // see that state.
    m_selected = id;
    form = {};
    Q_EMIT changed();
    Q_EMIT customerAdded(id);
    m_context.dialogs.showMessage(m_texts.created);
    return true;
}

void CustomerDirectory::toggleTick(qint64 id) {
    // QSet::remove reports whether the id was there, so one call both tests and unticks; otherwise
    // the id is ticked.
    if (!m_ticked.remove(id))
        m_ticked.insert(id);
    Q_EMIT changed();
}

void CustomerDirectory::deleteCheckedCustomers() {
    if (m_ticked.isEmpty()) {
        m_context.dialogs.showMessage(QStringLiteral("Veuillez cocher au moins un client à supprimer."));
        return;
    }
    // For example, three ticked customers give "Supprimer 3 client(s) sélectionné(s) ?".
    if (!m_context.dialogs.askConfirmation(
            QStringLiteral("Supprimer %1 client(s) sélectionné(s) ?").arg(m_ticked.size())))
        return;
    std::vector<Json> keys;
    // std::as_const keeps the loop from detaching the shared QSet.
    for (qint64 id : std::as_const(m_ticked))
        keys.emplace_back(id);
    try {
        m_context.store.removeMany(table::kCustomers, keys);
    } catch (const StoreError& e) {
        diagnosticLog::write(QStringLiteral("Suppression des clients impossible : ") +
                             QString::fromUtf8(e.what()));
        m_context.dialogs.showMessage(storeWriteFailed(e));
        return;
    }
    // A deleted customer that was selected is unselected here, without waiting for the reload.
    if (m_selected && m_ticked.contains(*m_selected))
        m_selected.reset();
    // Ticks are cleared only after the write succeeds; on failure they stay as they were.
    m_ticked.clear();
    Q_EMIT changed();
    m_context.dialogs.showMessage(QStringLiteral("Client(s) supprimé(s) avec succès."));
}

} // namespace korivano
