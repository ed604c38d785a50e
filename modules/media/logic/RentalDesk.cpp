/*
 * Prepares a rental on the videoclub screen: a basket of picked media, a typed duration and a
 * renter chosen among the directory's customers. It then writes one rental record per media plus
 * one payment transaction. The duration text is read through rentalDaysFrom each time it is
 * needed, and plannedReturn turns it into a return instant. The constructor keeps the renter in
 * step with the customer directory. confirmRental refuses until the basket is non-empty and the
 * chosen renter still exists; after storing, it empties the basket and resets the duration but
 * keeps the renter.
 */
#include "modules/media/logic/RentalDesk.h"

#include "core/DialogService.h"
#include "core/Format.h"
#include "host/Clock.h"
#include "host/DiagnosticLog.h"
#include "modules/common/logic/CustomerDirectory.h"
#include "modules/common/logic/SearchText.h"
#include "modules/media/logic/MediaCatalog.h"
#include "store/Keys.h"
#include "store/Records.h"
#include "store/Store.h"

#include <algorithm>
#include <cmath>

namespace korivano {

// "2.5" gives 2.5, while "", "0", "0.5" and "abc" all give 1. The fraction is kept here and
// dropped only by plannedReturn.
double rentalDaysFrom(const QString& entry) {
    bool ok = false;
    const double value = entry.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 1)
        return 1;
    return value;
}

QDateTime plannedReturn(const QDateTime& rentalInstant, double rentalDays) {
    // The duration is floored after clamping to 1, so 2.5 days adds 2 calendar days and 0.3 adds
    // 1.
    const auto days = static_cast<qint64>(std::floor(std::max(1.0, rentalDays)));
    return rentalInstant.toLocalTime().addDays(days).toUTC();
}

RentalDesk::RentalDesk(const AppContext& context, MediaCatalog& catalog, CustomerDirectory& customers,
                       QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_catalog(catalog)
    , m_customers(customers) {
    // A customer saved from the panel becomes the renter too; a deleted one is no longer the renter.
    connect(&m_customers, &CustomerDirectory::customerAdded, this, [this](qint64 id) { chooseRenter(id); });
    // dropMissingRenter runs on every change of the directory and clears the renter once its id is
    // no longer listed.
    connect(&m_customers, &CustomerDirectory::changed, this, &RentalDesk::dropMissingRenter);
}

bool RentalDesk::contains(qint64 mediaId) const {
    return std::any_of(m_basket.begin(), m_basket.end(),
                       [mediaId](const Entry& e) { return e.id == mediaId; });
}

void RentalDesk::toggleMedia(const MediaRow& media) {
    // A media appears at most once in the basket; picking it again removes it instead of raising a
    // quantity.
    if (contains(media.id)) {
        removeMedia(media.id);
        return;
    }
    m_basket.push_back({media.id, media.title, media.category,
                        media.language.isEmpty() ? QStringLiteral("Non précisée") : media.language,
                        media.rentalPrice});
    Q_EMIT changed();
}

void RentalDesk::removeMedia(qint64 mediaId) {
    const auto before = m_basket.size();
    m_basket.erase(std::remove_if(m_basket.begin(), m_basket.end(),
                                  [mediaId](const Entry& e) { return e.id == mediaId; }),
                   m_basket.end());
    if (m_basket.size() != before)
        Q_EMIT changed();
}

void RentalDesk::setDaysEntry(const QString& entry) {
    if (entry == m_daysEntry)
        return;
    m_daysEntry = entry;
    Q_EMIT changed();
}

double RentalDesk::total() const {
    double sum = 0;
    // Each price is multiplied by the unrounded duration. Two media at 500 for "2.5" days total
    // 2500, while plannedReturn counts only 2 days.
    const double days = rentalDays();
    for (const Entry& e : m_basket)
        sum += e.rentalPrice * days;
    return sum;
}

void RentalDesk::chooseRenter(std::optional<qint64> id) {
    // Setting the same id again, or nullopt twice, emits nothing.
    if (m_renter == id)
        return;
    m_renter = id;
    Q_EMIT changed();
}

void RentalDesk::dropMissingRenter() {
    if (!m_renter)
        return;
    for (const Customer& c : m_customers.customers())
        if (c.id == m_renter)
            return;
    m_renter.reset();
    Q_EMIT changed();
}

bool RentalDesk::confirmRental() {
    DialogService& dialogs = m_context.dialogs;
    if (m_basket.empty()) {
        dialogs.showMessage(QStringLiteral("Veuillez ajouter au moins un média dans la location en cours."));
        return false;
    }
    std::optional<Customer> renter;
    // The renter is looked up again at confirmation, so an id no longer in the directory counts as
    // no renter.
    for (const Customer& c : m_customers.customers())
        if (m_renter && c.id == m_renter)
            renter = c;
    if (!renter) {
        dialogs.showMessage(QStringLiteral("Veuillez sélectionner le locataire."));
        return false;
    }
    // The clock is read once, so every rental record, the transaction and the planned return share
    // the same instant.
    const QDateTime now = m_context.clock.now();
    const double days = rentalDays();
    const QString rentDate = toIsoUtc(now);
    const QString returnDate = toIsoUtc(plannedReturn(now, days));
    const QString label = customerLabel(renter);

    std::vector<Record> rentals;
    Transaction rental;
    rental.type = QStringLiteral("videoclub");
    QStringList titles;
    for (const Entry& e : m_basket) {
        Rental r;
        r.mediaId = e.id;
        // Every media gets its own record, each with the same renter details, the same dates and
        // status "active".
        r.customerId = *renter->id;
        r.customerName = label;
        r.customerPhone = renter->phone;
        r.deliveryAddress = renter->address;
        r.rentDate = rentDate;
        r.expectedReturnDate = returnDate;
        r.status = QStringLiteral("active");
        rentals.push_back(r.toJson());
        titles << e.title;
        // Each transaction line uses the number of days as its quantity and the daily price as its
        // unit price.
        rental.lines.push_back({QStringLiteral("%1 (%2)").arg(e.title, e.language), days, e.rentalPrice});
    }
    // The plural follows the number: 1 day gives "jour", while 1.5 or 2 give "jours".
    rental.description = QStringLiteral("Location : %1 par %2 (%3 jour%4)")
                             .arg(titles.join(QStringLiteral(", ")), label, plainDecimal(days),
                                  days > 1 ? QStringLiteral("s") : QString());
    rental.amount = total();
    rental.date = rentDate;
    rental.customerId = renter->id;
    rental.customerName = label;
    rental.category = QStringLiteral("LOCATION FILMS, DESSINS ANIMÉS & CLIPS");
    // The rentals and the payment that covers them are stored together or not at all.
    const saleRecording::SaleOutcome outcome =
        saleRecording::storeGroup(m_context, m_pending, QStringLiteral("Enregistrement de la location"), [&] {
            m_context.store.addMany(table::kRentals, rentals);
            m_context.store.add(table::kTransactions, rental.toJson());
        });
    // On refusal the basket, the duration and m_pending stay as they were.
    if (outcome == saleRecording::SaleOutcome::Refused)
        return false;
    // The count is taken before the basket is cleared, for the success message.
    const size_t count = m_basket.size();
    m_basket.clear();
    // The renter is not reset, so it stays chosen for the next rental.
    m_daysEntry = QStringLiteral("1");
    m_pending = {};
    Q_EMIT changed();
    if (outcome == saleRecording::SaleOutcome::AlreadyStored) {
        dialogs.showMessage(QStringLiteral("La location a bien été enregistrée."));
        return true;
    }
    dialogs.showMessage(
        QStringLiteral("%1 média(s) loué(s) avec succès. Un même titre reste louable pour les autres copies.")
            .arg(count));
    return true;
}

} // namespace korivano
