#pragma once

#include "core/AppContext.h"
#include "store/Records.h"

#include <QObject>
#include <QString>

namespace korivano {

// The pricing of the cyber post (table cyberSettings, record 1) and the owner's
// form "Tarif cyber". The form's fields follow the stored record whenever it changes.
class CyberPricing : public QObject {
    Q_OBJECT
public:
    explicit CyberPricing(const AppContext& context, QObject* parent = nullptr);

    // The record as read, zeros standing for a missing record or unreadable fields.
    const CyberSettings& pricing() const { return m_pricing; }
    // Démarrer needs a record with a price per minute above 0.
    bool canStart() const { return m_exists && m_pricing.pricePerMinute > 0; }

    // The form: "Montant par minute" and "Montant minimal de connexion (facultatif)",
    // each empty when the stored value is 0.
    QString priceField;
    QString minimumField;
    enum class Field { None, Price, Minimum };
    // The field that the form refuses in place (decimals, negative, a price below 1).
    Field refusedField() const;
    bool saveCyberPricing();

    // The in-place rules of the two fields; an empty field passes them.
    static bool acceptablePrice(const QString& text);
    static bool acceptableMinimum(const QString& text);

Q_SIGNALS:
    void changed();

private:
    void reload();

    AppContext m_context;
    CyberSettings m_pricing;
    bool m_exists = false;
};

} // namespace korivano
