/*
 * Holds the basket of a flash sale of single media and packs, then records it as one transaction,
 * optionally with an invoice. Lines are keyed by kind and id, so adding the same item again raises
 * its quantity. increment, decrement and removeLine edit lines by key. confirmMediaSale checks the
 * basket and the selected customer and claims an invoice number when the flag is set. It then
 * stores the sale through saleRecording with m_pending, and clears the basket, the flag and that
 * pending state only when the outcome is not a refusal.
 */
#include "modules/media/logic/MediaSale.h"

#include "core/DialogService.h"
#include "core/Format.h"
#include "documents/Invoice.h"
#include "host/Clock.h"
#include "host/DiagnosticLog.h"
#include "modules/common/logic/CustomerDirectory.h"
#include "modules/common/logic/SaleRecording.h"
#include "modules/common/logic/SearchText.h"
#include "modules/media/logic/MediaCatalog.h"
#include "modules/media/logic/MediaPacks.h"
#include "store/Records.h"
#include "store/Store.h"

#include <algorithm>

namespace korivano {

MediaSale::MediaSale(const AppContext& context, MediaPacks& packs, CustomerDirectory& customers,
                     QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_customers(customers) {
    // Deleting a pack drops its line from the basket, using the same "pack-{id}" key that addPack
    // builds.
    connect(&packs, &MediaPacks::packDeleted, this,
            [this](qint64 id) { removeLine(QStringLiteral("pack-%1").arg(id)); });
}

void MediaSale::add(Line line) {
    for (Line& l : m_basket) {
        // A repeat adds exactly one unit, whatever quantity the new line carries.
        if (l.key == line.key) {
            ++l.quantity;
            Q_EMIT changed();
            return;
        }
    }
    m_basket.push_back(std::move(line));
    Q_EMIT changed();
}

void MediaSale::addMedia(const MediaRow& media) {
    add({QStringLiteral("media-%1").arg(media.id), QStringLiteral("media"), media.id, media.title,
         mediaDetail(media.category, media.language, QStringLiteral("Langue non précisée")), media.salePrice,
         1});
}

void MediaSale::addPack(const MediaPack& pack) {
    // A pack without an id is keyed "pack-0", so all such packs share one line.
    const qint64 id = pack.id.value_or(0);
    add({QStringLiteral("pack-%1").arg(id), QStringLiteral("pack"), id, pack.name, packDetail(pack),
         pack.price, 1});
}

void MediaSale::increment(const QString& key) {
    // An unknown key changes nothing, but changed is still emitted.
    for (Line& l : m_basket)
        if (l.key == key)
            ++l.quantity;
    Q_EMIT changed();
}

void MediaSale::decrement(const QString& key) {
    for (Line& l : m_basket)
        if (l.key == key)
            --l.quantity;
    // Every line at 0 or below is erased, so a line at quantity 1 disappears after one decrement.
    m_basket.erase(
        std::remove_if(m_basket.begin(), m_basket.end(), [](const Line& l) { return l.quantity <= 0; }),
        m_basket.end());
    Q_EMIT changed();
}

void MediaSale::removeLine(const QString& key) {
    const auto before = m_basket.size();
    m_basket.erase(
        std::remove_if(m_basket.begin(), m_basket.end(), [&key](const Line& l) { return l.key == key; }),
        m_basket.end());
    // changed fires only when a line was actually removed, so deleting a pack that is not in the
    // basket emits nothing.
    if (m_basket.size() != before)
        Q_EMIT changed();
}

double MediaSale::total() const {
    double sum = 0;
    for (const Line& l : m_basket)
        sum += l.unitPrice * static_cast<double>(l.quantity);
    return sum;
}

void MediaSale::setInvoiceFlag(bool on) {
    if (m_invoiceFlag == on)
        return;
    m_invoiceFlag = on;
    Q_EMIT changed();
}

bool MediaSale::confirmMediaSale() {
    DialogService& dialogs = m_context.dialogs;
    if (m_basket.empty()) {
        dialogs.showMessage(QStringLiteral("Veuillez ajouter au moins un film, dessin animé, clip ou pack."));
        return false;
    }
    const std::optional<Customer> customer = m_customers.selectedCustomer();
    const bool withInvoice = m_invoiceFlag;
    if (withInvoice && !customer) {
        dialogs.showMessage(QStringLiteral("Veuillez sélectionner un client avant de générer la facture."));
        return false;
    }
    Transaction sale;
    sale.type = QStringLiteral("videoclub");
    if (withInvoice) {
        // A missing number aborts before anything is written, leaving the basket and the flag as
        // they were.
        sale.invoiceNumber = saleRecording::claimInvoiceNumber(m_context, m_pending, QStringLiteral("FILM"));
        if (!sale.invoiceNumber)
            return false;
    }
    QStringList items;
    for (const Line& l : m_basket) {
        // Each transaction line joins label and detail with a dash and carries the quantity as a
        // decimal and the unit price. The description lists the items as "2x Titre, 1x Pack".
        sale.lines.push_back(
            {l.label + QStringLiteral(" — ") + l.detail, static_cast<double>(l.quantity), l.unitPrice});
        items << QStringLiteral("%1x %2").arg(l.quantity).arg(l.label);
    }
    sale.description = QStringLiteral("Vente : ") + items.join(QStringLiteral(", "));
    sale.amount = total();
    sale.date = toIsoUtc(m_context.clock.now());
    saleRecording::setCustomer(sale, customer);
    sale.category = QStringLiteral("VENTE FILMS, DESSINS ANIMÉS & CLIPS");
    const saleRecording::SaleOutcome outcome = saleRecording::store(m_context, m_pending, sale);
    // A refusal keeps the basket, the flag and m_pending, so a retry passes the same pending
    // state.
    if (outcome == saleRecording::SaleOutcome::Refused)
        return false;
    // The invoice is produced only after the sale is stored, from the same transaction and
    // customer.
    const std::optional<QString> saved =
        withInvoice ? saleRecording::issueInvoice(m_context, sale, customer) : std::nullopt;
    m_basket.clear();
    m_invoiceFlag = false;
    m_pending = {};
    Q_EMIT changed();
    // AlreadyStored still counts as success: the basket is cleared and the same fixed notice is
    // given whether or not an invoice was asked for.
    if (outcome == saleRecording::SaleOutcome::AlreadyStored)
        saleRecording::tellDone(m_context, withInvoice, saved, saleRecording::kSaleAlreadyStored,
                                saleRecording::kSaleAlreadyStored);
    else
        saleRecording::tellDone(m_context, withInvoice, saved,
                                QStringLiteral("Vente enregistrée et facture PDF générée."),
                                QStringLiteral("Vente enregistrée avec succès."));
    return true;
}

} // namespace korivano
