/*
 * Holds the invoice being prepared on the services screen. It keeps lines keyed by service id,
 * each with its own quantity and a unit price that can be changed for this sale only, plus the
 * flag asking for an invoice. The tiles are drawn from the catalogue's current list. The
 * constructor relays changes from the catalogue and the customer directory as this object's
 * changed signal, so one connection refreshes the screen. validateServiceSale turns the lines into
 * a Transaction, claims an "MS" invoice number when asked, stores the sale through saleRecording,
 * then empties the invoice.
 */
#include "modules/services/logic/ServiceSale.h"

#include "core/DialogService.h"
#include "core/Format.h"
#include "documents/Invoice.h"
#include "host/Clock.h"
#include "host/DiagnosticLog.h"
#include "modules/common/logic/CustomerDirectory.h"
#include "modules/common/logic/SaleRecording.h"
#include "modules/common/logic/SearchText.h"
#include "modules/services/logic/ServiceCatalog.h"
#include "store/Store.h"

#include <algorithm>

namespace korivano {

ServiceSale::ServiceSale(const AppContext& context, ServiceCatalog& catalog, CustomerDirectory& customers,
                         QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_catalog(catalog)
    , m_customers(customers) {
    // A deleted service leaves the invoice at once, through removeService.
    connect(&m_catalog, &ServiceCatalog::serviceDeleted, this, &ServiceSale::removeService);
    connect(&m_catalog, &ServiceCatalog::changed, this, &ServiceSale::changed);
    connect(&m_customers, &CustomerDirectory::changed, this, &ServiceSale::changed);
}

std::vector<ServiceItem> ServiceSale::tiles() const {
    const QString query = searchQuery(search);
    std::vector<ServiceItem> out;
    for (const ServiceItem& s : m_catalog.services()) {
        if (!s.isActive)
            continue;
        // The name and the plain price are joined with a space and matched as one lowercased
        // string, so a single query can cover both, such as a name followed by its tariff.
        if (query.isEmpty() || (s.name + QLatin1Char(' ') + plainDecimal(s.price)).toLower().contains(query))
            out.push_back(s);
    }
    return out;
}

double ServiceSale::total() const {
    double sum = 0;
    // The quantity is widened to double before multiplying: 3 of a 2500 tariff give 7500.
    for (const Line& l : m_lines)
        sum += static_cast<double>(l.quantity) * l.price;
    return sum;
}

void ServiceSale::addService(const ServiceItem& service) {
    // Adding a service already on the invoice raises that line's quantity instead of adding a
    // second line, and keeps the line's unit price even if it was edited.
    auto it = std::find_if(m_lines.begin(), m_lines.end(), [&](const Line& l) { return l.id == service.id; });
    if (it != m_lines.end())
        ++it->quantity;
    else
        m_lines.push_back({service.id, service.name, 1, service.price});
    Q_EMIT changed();
}

void ServiceSale::increment(const QString& id) {
    for (Line& l : m_lines)
        if (l.id == id)
            ++l.quantity;
    Q_EMIT changed();
}

// Lines that reach 0 are removed, so decrementing a quantity of 1 drops the line; an unknown id
// changes nothing but still emits changed.
void ServiceSale::decrement(const QString& id) {
    for (Line& l : m_lines)
        if (l.id == id)
            --l.quantity;
    m_lines.erase(
        std::remove_if(m_lines.begin(), m_lines.end(), [](const Line& l) { return l.quantity <= 0; }),
        m_lines.end());
    Q_EMIT changed();
}

void ServiceSale::setUnitPrice(const QString& id, const QString& typed) {
    // A negative amount is clamped to 0, so typing -500 stores 0; the price changes only this
    // sale's line, not the catalogue.
    const double value = typedAmount(typed);
    for (Line& l : m_lines)
        if (l.id == id)
            l.price = value < 0 ? 0 : value;
    Q_EMIT changed();
}

void ServiceSale::removeService(const QString& id) {
    const auto before = m_lines.size();
    m_lines.erase(std::remove_if(m_lines.begin(), m_lines.end(), [&](const Line& l) { return l.id == id; }),
                  m_lines.end());
    // changed is emitted only when a line was actually removed, so deleting a service that is not
    // on the invoice does not refresh the screen.
    if (m_lines.size() != before)
        Q_EMIT changed();
}

void ServiceSale::setInvoiceFlag(bool on) {
    // Setting the same value emits nothing.
    if (m_invoiceFlag == on)
        return;
    m_invoiceFlag = on;
    Q_EMIT changed();
}

bool ServiceSale::validateServiceSale() {
    DialogService& dialogs = m_context.dialogs;
    // The checks run before anything is written: first an empty invoice, then an invoice asked for
    // without a selected customer.
    if (m_lines.empty()) {
        dialogs.showMessage(QStringLiteral("Aucun service n’est ajouté dans la facture actuelle."));
        return false;
    }
    const std::optional<Customer> customer = m_customers.selectedCustomer();
    if (m_invoiceFlag && !customer) {
        dialogs.showMessage(QStringLiteral(
            "Veuillez sélectionner un client dans la section Facture actuelle avant d’éditer la facture."));
        return false;
    }
    // The flag is copied because it is reset below, while the copy still decides the invoice and
    // the final message.
    const bool withInvoice = m_invoiceFlag;
    Transaction sale;
    sale.type = QStringLiteral("service");
    QStringList detail;
    for (const Line& l : m_lines) {
        // Each line reads as quantity, "x", then name in the description, e.g. "2x" followed by
        // the service name; the transaction line keeps the quantity as a double with its unit
        // price.
        detail << QStringLiteral("%1x %2").arg(l.quantity).arg(l.name);
        sale.lines.push_back({l.name, static_cast<double>(l.quantity), l.price});
    }
    sale.description = QStringLiteral("Services Multiservice : ") + detail.join(QStringLiteral(", "));
    sale.amount = total();
    sale.date = toIsoUtc(m_context.clock.now());
    saleRecording::setCustomer(sale, customer);
    sale.category = QStringLiteral("Multiservice");
    if (withInvoice) {
        // The number is claimed before the sale is stored; if none can be claimed, the method
        // returns with the invoice untouched.
        sale.invoiceNumber = saleRecording::claimInvoiceNumber(m_context, m_pending, QStringLiteral("MS"));
        if (!sale.invoiceNumber)
            return false;
    }
    const saleRecording::SaleOutcome outcome = saleRecording::store(m_context, m_pending, sale);
    // AlreadyStored counts as success: the invoice is still emptied, and the already-stored
    // message is shown.
    if (outcome == saleRecording::SaleOutcome::Refused)
        return false;
    const std::optional<QString> saved =
        withInvoice ? saleRecording::issueInvoice(m_context, sale, customer) : std::nullopt;

    // m_pending is handed to both the number claim and the store, and is reset only here after a
    // stored sale, so a retry after a refusal reuses it; issueInvoice's result, whatever it is,
    // only chooses the message passed to tellDone.
    m_lines.clear();
    m_invoiceFlag = false;
    m_pending = {};
    Q_EMIT changed();
    if (outcome == saleRecording::SaleOutcome::AlreadyStored)
        saleRecording::tellDone(m_context, withInvoice, saved, saleRecording::kSaleAlreadyStored,
                                saleRecording::kSaleAlreadyStored);
    else
        saleRecording::tellDone(m_context, withInvoice, saved,
                                QStringLiteral("Encaissement validé et facture PDF générée avec succès."),
                                QStringLiteral("Encaissement validé avec succès sans édition de facture."));
    return true;
}

} // namespace korivano
