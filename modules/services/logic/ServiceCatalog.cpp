/*
 * Keeps an in-memory list of counter services in step with the serviceItems table, and runs the
 * owner's add, edit and delete on it. An ObservedQuery calls reload when the table changes. reload
 * replaces the whole list, or empties it when the read fails, then emits changed. rows filters
 * that list for the catalogue search. Add, save and delete each pass the owner check first, write
 * straight to the store, and report a failure in the diagnostic log and a dialog. Editing needs
 * startEdit before saveServiceItem, which returns false when no row is being edited.
 */
#include "modules/services/logic/ServiceCatalog.h"

#include "core/Accounts.h"
#include "core/DialogService.h"
#include "host/Clock.h"
#include "host/DiagnosticLog.h"
#include "modules/common/logic/ScreenRead.h"
#include "modules/common/logic/SearchText.h"
#include "store/Keys.h"
#include "store/ObservedQuery.h"
#include "store/Store.h"

#include <cmath>

namespace korivano {

namespace {
const QString kOwnerOnly = QStringLiteral("Accès réservé au propriétaire.");
const QString kNameMissing = QStringLiteral("Veuillez saisir le nom du menu multiservice.");
} // namespace

// Any non-finite result, NaN or infinity, becomes 0, so the amount returned is always a finite
// number.
double typedAmount(const QString& text) {
    const double value = readNumber(toJson(text));
    return std::isfinite(value) ? value : 0;
}

ServiceCatalog::ServiceCatalog(const AppContext& context, QObject* parent)
    : QObject(parent)
    , m_context(context) {
    // The query is parented to this object, so it is destroyed with it; each change it reports on
    // the table calls reload.
    new ObservedQuery(
        m_context.store, {QLatin1String(table::kServiceItems)}, [this] { reload(); }, this);
}

void ServiceCatalog::reload() {
    std::vector<ServiceItem> services;
    // The services are collected inside the read callback; if the read fails partway, the rows
    // already pushed are dropped below, so the screen never lists part of the catalogue.
    m_readFailed = !readForScreen(QStringLiteral("Lecture des menus impossible"), [&] {
        for (const Record& r : m_context.store.orderedBy(table::kServiceItems, key::kName))
            services.push_back(ServiceItem::fromJson(r));
    });
    m_services = m_readFailed ? std::vector<ServiceItem>() : std::move(services);
    Q_EMIT changed();
}

std::vector<ServiceItem> ServiceCatalog::rows() const {
    // A service matches on its lowercased name or on its price written by plainDecimal, so typing
    // the digits of a tariff finds it.
    const QString query = searchQuery(search);
    std::vector<ServiceItem> out;
    for (const ServiceItem& s : m_services)
        if (query.isEmpty() || s.name.toLower().contains(query) || plainDecimal(s.price).contains(query))
            out.push_back(s);
    return out;
}

// Only the owner passes; anyone else gets the refusal message and false, and every caller returns
// at once on false.
bool ServiceCatalog::ownerOnly() {
    if (m_context.accounts.isOwner())
        return true;
    m_context.dialogs.showMessage(kOwnerOnly);
    return false;
}

bool ServiceCatalog::addServiceItem() {
    if (!ownerOnly())
        return false;
    if (newName.trimmed().isEmpty()) {
        m_context.dialogs.showMessage(kNameMissing);
        return false;
    }
    const QDateTime now = m_context.clock.now();
    ServiceItem item;
    // The id is built from the current time in milliseconds: "service-" followed by that count.
    item.id = QStringLiteral("service-%1").arg(now.toMSecsSinceEpoch());
    item.name = newName.trimmed();
    // An empty or unreadable tariff is stored as 0.
    item.price = typedAmount(newPrice);
    item.isActive = true;
    item.createdAt = toIsoUtc(now);
    try {
        m_context.store.put(table::kServiceItems, item.toJson());
    } catch (const StoreError& e) {
        diagnosticLog::write(QStringLiteral("Ajout du menu impossible : ") + QString::fromUtf8(e.what()));
        m_context.dialogs.showMessage(storeWriteFailed(e));
        return false;
    }
    // The form is cleared only after the write succeeded, so a failed add keeps what was typed.
    newName.clear();
    newPrice.clear();
    Q_EMIT changed();
    m_context.dialogs.showMessage(QStringLiteral("Menu multiservice ajouté avec succès."));
    return true;
}

void ServiceCatalog::startEdit(const QString& id) {
    for (const ServiceItem& s : m_services) {
        if (s.id == id) {
            m_editingId = id;
            editName = s.name;
            // A zero tariff leaves the field empty rather than showing 0; saving the empty field
            // writes 0 back, so the value is unchanged.
            editPrice = s.price == 0 ? QString() : plainDecimal(s.price);
            Q_EMIT changed();
            return;
        }
    }
}

void ServiceCatalog::cancelEdit() {
    m_editingId.reset();
    Q_EMIT changed();
}

bool ServiceCatalog::saveServiceItem() {
    if (!m_editingId || !ownerOnly())
        return false;
    // A service without a name would be a blank tile: refused as the add form
    // refuses it, the row staying in edit with what was typed.
    if (editName.trimmed().isEmpty()) {
        m_context.dialogs.showMessage(kNameMissing);
        return false;
    }
    try {
        // The record is read fresh from the store by id, not taken from m_services, which holds
        // the list as of the last reload.
        const std::optional<Record> stored = m_context.store.get(table::kServiceItems, toJson(*m_editingId));
        if (!stored) {
            m_editingId.reset();
            Q_EMIT changed();
            return false; // deleted meanwhile: nothing left to save
        }
        Record record = *stored; // every other stored field stays as it is
        record[key::kName] = toJson(editName.trimmed());
        record[key::kPrice] = numberJson(typedAmount(editPrice));
        m_context.store.put(table::kServiceItems, record);
    } catch (const StoreError& e) {
        diagnosticLog::write(QStringLiteral("Modification du menu impossible : ") +
                             QString::fromUtf8(e.what()));
        m_context.dialogs.showMessage(storeWriteFailed(e));
        return false;
    }
    // Edit mode ends only on success; after a failed write the row stays in edit with the typed
    // buffer.
    m_editingId.reset();
    Q_EMIT changed();
    m_context.dialogs.showMessage(QStringLiteral("Menu multiservice modifié avec succès."));
    return true;
}

bool ServiceCatalog::deleteServiceItem(const QString& id) {
    if (!ownerOnly())
        return false;
    // Both checks come before any write: a non-owner is refused before being asked, and a declined
    // confirmation changes nothing.
    if (!m_context.dialogs.askConfirmation(QStringLiteral("Supprimer ce menu multiservice ?")))
        return false;
    try {
        m_context.store.remove(table::kServiceItems, toJson(id));
    } catch (const StoreError& e) {
        diagnosticLog::write(QStringLiteral("Suppression du menu impossible : ") +
                             QString::fromUtf8(e.what()));
        m_context.dialogs.showMessage(storeWriteFailed(e));
        return false;
    }
    // Deleting the row being edited also ends edit mode, so the edit form does not stay open on a
    // removed service.
    if (m_editingId == id)
        m_editingId.reset();
    // Here serviceDeleted is emitted instead of changed; ServiceSale listens to it and drops the
    // line from the current invoice, while m_services keeps the row until reload runs.
    Q_EMIT serviceDeleted(id);
    m_context.dialogs.showMessage(QStringLiteral("Menu multiservice supprimé avec succès."));
    return true;
}

} // namespace korivano
