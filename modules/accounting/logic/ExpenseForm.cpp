/*
 * Holds the fields of the new-expense form as typed, checks them and writes one Expense record to
 * the store. amountValue turns the typed amount into a whole number, and amountRefused and
 * isComplete build on it. addExpense requires isComplete, stores the record at midnight UTC of the
 * chosen day, and only after a successful write resets the form, emits changed and announces
 * success.
 */
#include "modules/accounting/logic/ExpenseForm.h"

#include "core/DialogService.h"
#include "host/Clock.h"
#include "host/DiagnosticLog.h"
#include "modules/common/logic/SearchText.h"
#include "store/Keys.h"
#include "store/Records.h"
#include "store/Store.h"

#include <QTimeZone>

#include <cmath>

namespace korivano {

namespace {
// Larger whole numbers would no longer be stored exactly.
constexpr double kLargestAmount = 9.007199254740992e15;
} // namespace

// Built once on first call; isComplete accepts only these names, and reset picks the first one.
const QStringList& expenseCategories() {
    static const QStringList categories{QStringLiteral("Loyer"),       QStringLiteral("Électricité"),
                                        QStringLiteral("Internet"),    QStringLiteral("Achat stock"),
                                        QStringLiteral("Salaire"),     QStringLiteral("Transport"),
                                        QStringLiteral("Maintenance"), QStringLiteral("Autre")};
    return categories;
}

ExpenseForm::ExpenseForm(const AppContext& context, QObject* parent)
    : QObject(parent)
    , m_context(context) {
    reset();
}

void ExpenseForm::reset() {
    category = expenseCategories().front();
    description.clear();
    amount.clear();
    // The day of UTC, not of the shop: between midnight and 03:00 at UTC+3 it is still yesterday.
    date = m_context.clock.now().toUTC().date();
}

std::optional<qint64> ExpenseForm::amountValue() const {
    // A decimal comma becomes a point before parsing: "2500,00" reads as 2500 and is accepted,
    // while "12,5" reads as 12.5 and is refused as a fraction.
    const QString typed = QString(amount).replace(QLatin1Char(','), QLatin1Char('.')).trimmed();
    bool ok = false;
    const double value = typed.toDouble(&ok);
    // !(value > 0) also rejects NaN; the upper bound keeps the value within the doubles that hold
    // every whole number exactly.
    if (!ok || !(value > 0) || value != std::floor(value) || value >= kLargestAmount)
        return std::nullopt;
    return static_cast<qint64>(value);
}

bool ExpenseForm::amountRefused() const {
    // Empty input counts as missing, not refused, so a blank field shows no refusal.
    return !amount.trimmed().isEmpty() && !amountValue();
}

bool ExpenseForm::isComplete() const {
    return expenseCategories().contains(category) && !description.isEmpty() && amountValue() &&
           date.isValid();
}

bool ExpenseForm::addExpense() {
    if (!isComplete())
        return false;
    Expense expense;
    expense.category = category;
    expense.description = description;
    expense.amount = static_cast<double>(*amountValue());
    // Midnight UTC of the chosen day, matching the UTC day reset puts in the date field.
    expense.date = toIsoUtc(QDateTime(date, QTime(0, 0), QTimeZone::utc()));
    // On failure the form is not reset, so the typed values stay for another try.
    try {
        m_context.store.add(table::kExpenses, expense.toJson());
    } catch (const StoreError& e) {
        diagnosticLog::write(QStringLiteral("Enregistrement de la dépense impossible : ") +
                             QString::fromUtf8(e.what()));
        m_context.dialogs.showMessage(storeWriteFailed(e));
        return false;
    }
    reset();
    Q_EMIT changed();
    m_context.dialogs.showMessage(QStringLiteral("Dépense ajoutée avec succès."));
    return true;
}

} // namespace korivano
