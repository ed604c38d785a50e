#pragma once

#include "core/AppContext.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace korivano {

// "Loyer", "Électricité", "Internet", "Achat stock", "Salaire", "Transport",
// "Maintenance", "Autre", in this order.
const QStringList& expenseCategories();

// The form "Nouvelle dépense" of the accounting screen.
class ExpenseForm : public QObject {
    Q_OBJECT
public:
    explicit ExpenseForm(const AppContext& context, QObject* parent = nullptr);

    QString category;
    QString description; // as typed; blanks count as filled
    QString amount;      // as typed, a decimal comma read as a point
    QDate date;          // a calendar day; invalid when the field holds none

    // Category "Loyer", empty description and amount, today's date according to UTC.
    void reset();

    // The amount when it is a whole number above 0; nothing otherwise (empty
    // and 0 count as missing, fractions and negatives are refused).
    std::optional<qint64> amountValue() const;
    // Something typed that can never be saved (0, a fraction, a negative number).
    bool amountRefused() const;
    bool isComplete() const;

    // Adds the expense at 00:00 UTC of the chosen day, resets the form and says
    // so. An incomplete form is left as it is, without a message (it shows why);
    // a failed write shows the store failure and leaves the form unchanged.
    bool addExpense();

Q_SIGNALS:
    // The form was reset (after an expense was added).
    void changed();

private:
    AppContext m_context;
};

} // namespace korivano
