/*
 * Keeps the basket lines in memory, caps quantities against the catalogue's current stock while
 * the basket is edited, and emits changed() on every edit and whenever the catalogue or customers
 * change. confirmShopSale sums pieces per product across both modes, builds the Transaction and
 * claims an invoice number if one is wanted. Inside saleRecording::storeGroup it then re-reads
 * each product, aborts with Shortage when stock falls short, and writes the new stocks and the
 * sale record. Only after a stored sale does it issue the invoice, empty the basket and report.
 */
#include "modules/shop/logic/ShopSale.h"

#include "core/Barcode.h"
#include "core/DialogService.h"
#include "core/Format.h"
#include "documents/Invoice.h"
#include "host/Clock.h"
#include "host/DiagnosticLog.h"
#include "modules/common/logic/CustomerDirectory.h"
#include "modules/common/logic/SaleRecording.h"
#include "modules/common/logic/SearchText.h"
#include "modules/shop/logic/ProductCatalog.h"
#include "modules/shop/logic/ProductRules.h"
#include "store/Keys.h"
#include "store/Store.h"

#include <algorithm>
#include <map>

namespace korivano {

namespace {

// Any mode other than this string is treated as a sale by the piece.
const QString kWholesale = QStringLiteral("wholesale");

// A product of the basket that the stock cannot serve; thrown out of the store
// transaction so that nothing of the sale is written.
struct Shortage {
    QString name;
};

} // namespace

ShopSale::ShopSale(const AppContext& context, ProductCatalog& catalog, CustomerDirectory& customers,
                   QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_catalog(catalog)
    , m_customers(customers) {
    connect(&m_customers, &CustomerDirectory::changed, this, &ShopSale::changed);
    // Plus and minus depend on the live stock.
    connect(&m_catalog, &ProductCatalog::changed, this, &ShopSale::changed);
}

// Pack lines carry the pack price. Example: 2 packs at 6.0 plus 3 pieces at 0.5 gives 13.5, and an
// empty basket gives 0.
double ShopSale::total() const {
    double sum = 0;
    for (const Line& l : m_lines)
        sum += static_cast<double>(l.quantity) * l.price;
    return sum;
}

// Returns true once the barcode is found, even when addToShopBasket then refuses the piece with
// its own stock message.
bool ShopSale::addScannedProduct(const QString& code) {
    const ProductCatalog::Entry* e = m_catalog.findBarcode(code);
    if (!e)
        return false;
    addToShopBasket(e->id(), QStringLiteral("detail"));
    return true;
}

// An id missing from the catalogue is ignored without a message or a signal.
void ShopSale::addToShopBasket(qint64 productId, const QString& mode) {
    const ProductCatalog::Entry* e = m_catalog.find(productId);
    if (!e)
        return;
    const Product& p = e->product;
    const bool wholesale = mode == kWholesale;
    const qint64 per = wholesale ? piecesPerPack(p) : 1;
    // Units sellable in this mode. Example: stock 25 with 12 per pack allows 2 packs, and a
    // negative stock allows none.
    const qint64 available = p.stock > 0 ? p.stock / per : 0;
    if (available <= 0) {
        m_context.dialogs.showMessage(
            wholesale ? QStringLiteral("Stock insuffisant pour vendre un conditionnement en gros.")
                      : QStringLiteral("Produit en rupture de stock !"));
        return;
    }
    const QString modeId = wholesale ? kWholesale : QStringLiteral("detail");
    // Example: "42-wholesale". The piece and pack lines of one product are separate lines.
    const QString key = QStringLiteral("%1-%2").arg(productId).arg(modeId);
    auto it = std::find_if(m_lines.begin(), m_lines.end(), [&](const Line& l) { return l.key == key; });
    if (it != m_lines.end()) {
        // The cap counts this line alone; the pieces held by the product's other-mode line are
        // only added together at confirmation, which then refuses a combined shortage.
        if (it->quantity >= available)
            return;
        ++it->quantity;
    } else {
        Line line;
        line.key = key;
        line.id = productId;
        line.name = p.name;
        line.unitLabel = wholesale ? unitOr(e->wholesaleUnit, QStringLiteral("Paquet"))
                                   : unitOr(e->detailUnit, QStringLiteral("Pièce"));
        line.mode = modeId;
        line.quantity = 1;
        // Price and pieces per sale are copied now, so a later edit of the product does not change
        // lines already in the basket.
        line.price = wholesale ? effectiveWholesalePrice(p) : p.price;
        line.piecesPerSale = per;
        m_lines.push_back(line);
    }
    Q_EMIT changed();
}

// Example: a pack of 12 with stock 30 at quantity 2 is refused, since 3 × 12 = 36 > 30. A refusal
// or an unknown key emits nothing.
void ShopSale::increment(const QString& key) {
    auto it = std::find_if(m_lines.begin(), m_lines.end(), [&](const Line& l) { return l.key == key; });
    if (it == m_lines.end())
        return;
    // A line whose product is gone changes freely; the confirmation refuses it.
    if (const ProductCatalog::Entry* e = m_catalog.find(it->id))
        if ((it->quantity + 1) * it->piecesPerSale > e->product.stock)
            return;
    ++it->quantity;
    Q_EMIT changed();
}

void ShopSale::decrement(const QString& key) {
    // Minus is never held back: taking a line down can only bring it within the stock.
    auto it = std::find_if(m_lines.begin(), m_lines.end(), [&](const Line& l) { return l.key == key; });
    if (it == m_lines.end())
        return;
    // A line taken down to zero leaves the basket.
    if (--it->quantity <= 0)
        m_lines.erase(it);
    Q_EMIT changed();
}

// Removes both mode lines, and emits only when at least one was removed.
void ShopSale::removeProduct(qint64 productId) {
    const auto before = m_lines.size();
    m_lines.erase(
        std::remove_if(m_lines.begin(), m_lines.end(), [&](const Line& l) { return l.id == productId; }),
        m_lines.end());
    if (m_lines.size() != before)
        Q_EMIT changed();
}

void ShopSale::setInvoiceFlag(bool on) {
    if (m_invoiceFlag == on)
        return;
    m_invoiceFlag = on;
    Q_EMIT changed();
}

bool ShopSale::confirmShopSale() {
    DialogService& dialogs = m_context.dialogs;
    if (m_lines.empty()) {
        dialogs.showMessage(QStringLiteral("Aucun produit n’est ajouté dans la vente flash."));
        return false;
    }
    // The customer is read once and serves both the sale record and the invoice.
    const std::optional<Customer> customer = m_customers.selectedCustomer();
    if (m_invoiceFlag && !customer) {
        dialogs.showMessage(QStringLiteral(
            "Veuillez sélectionner un client dans la section Vente flash avant d’éditer la facture."));
        return false;
    }
    const bool withInvoice = m_invoiceFlag;

    // Pieces required per product, both modes together, in the order of each product's first line.
    std::vector<std::pair<qint64, qint64>> required;
    // Example: 2 packs of 12 and 3 pieces of product 42 give (42, 27). The order follows each
    // product's first line.
    for (const Line& l : m_lines) {
        auto it =
            std::find_if(required.begin(), required.end(), [&](const auto& r) { return r.first == l.id; });
        if (it == required.end())
            required.emplace_back(l.id, l.quantity * l.piecesPerSale);
        else
            it->second += l.quantity * l.piecesPerSale;
    }

    // One clock reading is both the sale's date and every product's updatedAt.
    const QDateTime now = m_context.clock.now();
    Transaction sale;
    sale.type = QStringLiteral("boutique");
    QStringList detail;
    for (const Line& l : m_lines) {
        // Example: "2 Paquet x Stylo", with the invoice line "Stylo (Paquet)" at quantity 2 and
        // the pack price.
        detail << QStringLiteral("%1 %2 x %3").arg(l.quantity).arg(l.unitLabel, l.name);
        sale.lines.push_back(
            {QStringLiteral("%1 (%2)").arg(l.name, l.unitLabel), static_cast<double>(l.quantity), l.price});
    }
    sale.description = QStringLiteral("Fournitures de bureau : ") + detail.join(QStringLiteral(", "));
    sale.amount = total();
    sale.date = toIsoUtc(now);
    saleRecording::setCustomer(sale, customer);
    sale.category = QStringLiteral("FOURNITURES DE BUREAU");
    if (withInvoice) {
        // Claimed before anything is written. When none comes back, the confirmation stops with
        // the basket and flag untouched.
        sale.invoiceNumber = saleRecording::claimInvoiceNumber(m_context, m_pending, QStringLiteral("FDB"));
        if (!sale.invoiceNumber)
            return false;
    }

    // The stock decrements and the sale's record are one store transaction: a
    // sale whose stock went down is never missing from the history, and a
    // refused or failed sale changes neither.
    Store& store = m_context.store;
    saleRecording::SaleOutcome outcome = saleRecording::SaleOutcome::Refused;
    try {
        outcome = saleRecording::storeGroup(
            m_context, m_pending, QStringLiteral("Enregistrement de la vente"), [&] {
                // Read (and, on a shared database, locked) in key order: two
                // counters selling the same products never wait on each other in
                // a circle. The stock is then checked in the basket's order.
                std::vector<qint64> keys;
                for (const auto& line : required)
                    keys.push_back(line.first);
                std::sort(keys.begin(), keys.end());
                // A std::map also keeps ascending ids, and each record is read exactly once even
                // if the basket names it twice.
                std::map<qint64, std::optional<Record>> records;
                for (qint64 id : keys)
                    records.emplace(id, store.get(table::kProducts, Json(id)));
                std::vector<std::pair<qint64, qint64>> remaining;
                // Checked in basket order, so the product named in a shortage is the first one in
                // the basket that lacks stock, not the lowest id.
                for (const auto& [id, pieces] : required) {
                    const std::optional<Record>& record = records.at(id);
                    if (!record)
                        throw Shortage{QStringLiteral("un produit")};
                    const Product fresh = Product::fromJson(*record);
                    // The check uses the stock just read from the store, not the catalogue's copy,
                    // so another counter's sale since the last reload is counted.
                    if (fresh.stock < pieces)
                        throw Shortage{fresh.name};
                    remaining.emplace_back(id, fresh.stock - pieces);
                }
                const Json updatedAt = toJson(sale.date);
                for (const auto& [id, stock] : remaining)
                    store.update(table::kProducts, Json(id),
                                 Json{{key::kStock, stock}, {key::kUpdatedAt, updatedAt}});
                // Added only after every stock update, within the same group.
                store.add(table::kTransactions, sale.toJson());
            });
    } catch (const Shortage& shortage) {
        // Caught outside the group, so the basket, flag and pending state stay as they were for
        // another attempt.
        dialogs.showMessage(QStringLiteral("Stock insuffisant pour %1. La vente n’a pas été enregistrée.")
                                .arg(shortage.name));
        return false;
    }
    // A refused store group also leaves the basket as it was.
    if (outcome == saleRecording::SaleOutcome::Refused)
        return false;

    // The invoice is made only for a stored sale. The basket is cleared below even when no invoice
    // file comes back.
    const std::optional<QString> saved =
        withInvoice ? saleRecording::issueInvoice(m_context, sale, customer) : std::nullopt;

    m_lines.clear();
    m_invoiceFlag = false;
    // Reset only now, once the sale is stored, as the pending state must last until then.
    m_pending = {};
    Q_EMIT changed();
    // A sale already stored gets the same message whether or not an invoice was asked for.
    if (outcome == saleRecording::SaleOutcome::AlreadyStored)
        saleRecording::tellDone(m_context, withInvoice, saved, saleRecording::kSaleAlreadyStored,
                                saleRecording::kSaleAlreadyStored);
    else
        saleRecording::tellDone(m_context, withInvoice, saved,
                                QStringLiteral("Vente confirmée et facture PDF générée avec succès."),
                                QStringLiteral("Vente confirmée avec succès sans édition de facture."));
    return true;
}

} // namespace korivano
