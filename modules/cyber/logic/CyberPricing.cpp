/*
 * Holds the cyber pricing read from record 1 of the cyberSettings table, together with the owner's
 * two text fields for editing it. An ObservedQuery reruns reload whenever that table changes;
 * reload refreshes both the pricing and the fields and then emits changed. The field checks are
 * static, so the form can apply them as text is typed. Saving runs the same checks, then the owner
 * check, then the price check, and only then writes the record.
 */
#include "modules/cyber/logic/CyberPricing.h"

#include "core/Accounts.h"
#include "core/DialogService.h"
#include "host/Clock.h"
#include "host/DiagnosticLog.h"
#include "modules/common/logic/SearchText.h"
#include "modules/cyber/logic/CyberBilling.h"
#include "store/Keys.h"
#include "store/ObservedQuery.h"
#include "store/Store.h"

#include <cmath>

namespace korivano {

namespace {

// A whole number typed in a field, or nothing when the text is not one.
std::optional<double> wholeNumber(const QString& text) {
    // Refused: a non-finite value, a fraction, or a magnitude of 1e15 or more. If the text reads
    // as 2.5 it gives nothing, and 3 gives 3.
    const double value = readNumber(toJson(text.trimmed()));
    if (!std::isfinite(value) || value != std::floor(value) || std::fabs(value) >= 1e15)
        return std::nullopt;
    return value;
}

QString fieldText(double value) {
    // A stored 0, or a missing record read as 0, shows as an empty field rather than "0".
    return value == 0 ? QString() : plainDecimal(value);
}

} // namespace

CyberPricing::CyberPricing(const AppContext& context, QObject* parent)
    : QObject(parent)
    , m_context(context) {
    new ObservedQuery(
        m_context.store, {QLatin1String(table::kCyberSettings)}, [this] { reload(); }, this);
}

void CyberPricing::reload() {
    std::optional<Record> record;
    try {
        // A read error leaves no record, so m_exists is false, the pricing is all zeros and
        // canStart() refuses to start machines.
        record = m_context.store.get(table::kCyberSettings, Json(1));
    } catch (const StoreError& e) {
        diagnosticLog::write(QStringLiteral("Lecture du tarif cyber impossible : ") +
                             QString::fromUtf8(e.what()));
    }
    m_exists = record.has_value();
    m_pricing = readCyberPricing(record);
    priceField = fieldText(m_pricing.pricePerMinute);
    minimumField = fieldText(m_pricing.minimumAmount);
    // CyberPost is connected to this signal and recomputes every bill when it fires.
    Q_EMIT changed();
}

bool CyberPricing::acceptablePrice(const QString& text) {
    // An empty price passes here; saveCyberPricing refuses it later with a message.
    if (text.trimmed().isEmpty())
        return true;
    const std::optional<double> value = wholeNumber(text);
    // "0" is refused, "1" passes and "1.5" is refused.
    return value && *value >= 1;
}

bool CyberPricing::acceptableMinimum(const QString& text) {
    if (text.trimmed().isEmpty())
        return true;
    const std::optional<double> value = wholeNumber(text);
    // "0" passes, because a minimum of 0 means there is no minimum. "-5" is refused.
    return value && *value >= 0;
}

CyberPricing::Field CyberPricing::refusedField() const {
    // The price is checked first, so when both fields are wrong only Price is reported.
    if (!acceptablePrice(priceField))
        return Field::Price;
    if (!acceptableMinimum(minimumField))
        return Field::Minimum;
    return Field::None;
}

bool CyberPricing::saveCyberPricing() {
    // The form itself stops a refused field, before any message.
    if (refusedField() != Field::None)
        return false;
    if (!m_context.accounts.isOwner()) {
        m_context.dialogs.showMessage(QStringLiteral("Accès réservé au propriétaire."));
        return false;
    }
    // An empty price field passes the checks above and arrives here as 0, which is refused with a
    // message.
    const double price = wholeNumber(priceField).value_or(0);
    if (!(price > 0)) {
        m_context.dialogs.showMessage(
            QStringLiteral("Veuillez saisir un montant par minute supérieur à zéro."));
        return false;
    }
    // An empty minimum field gives 0, so no minimum applies.
    const double minimum = std::max(0.0, wholeNumber(minimumField).value_or(0));
    CyberSettings record;
    record.pricePerMinute = price;
    record.minimumAmount = minimum;
    record.updatedAt = toIsoUtc(m_context.clock.now());
    try {
        // No local state is changed here; pricing() and the fields keep their old values until
        // reload() runs again.
        m_context.store.put(table::kCyberSettings, record.toJson());
    } catch (const StoreError& e) {
        diagnosticLog::write(QStringLiteral("Enregistrement du tarif cyber impossible : ") +
                             QString::fromUtf8(e.what()));
        m_context.dialogs.showMessage(storeWriteFailed(e));
        return false;
    }
    m_context.dialogs.showMessage(
        QStringLiteral("Tarif cyber enregistré avec succès. Le montant par minute est "
                       "maintenant affiché automatiquement en haut de l’écran de calcul."));
    return true;
}

} // namespace korivano
