#pragma once

#include "core/AppContext.h"
#include "core/LocalDates.h"

#include <QAbstractListModel>
#include <QString>

#include <optional>
#include <unordered_set>
#include <vector>

namespace korivano {

// One expense as the journal lists it.
struct ExpenseRow {
    qint64 id = 0;
    qint64 instant = 0; // ms since 1970, for the order; 0 when the stored date is unreadable
    bool dated = false;
    QString category;
    QString description;
    double amount = 0;
};

// Every expense, newest first (equal dates in key order): the journal's
// "Dépenses" list with its delete action. Like the receipts, it reads only the
// records it does not hold yet.
class ExpenseJournal : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ExpenseJournal(const AppContext& context, QObject* parent = nullptr);

    const std::vector<ExpenseRow>& rows() const { return m_rows; }

    // Asks "Supprimer cette dépense ?" and deletes it on yes. False when the
    // user said no or the store failed (its message shown).
    bool deleteExpense(qint64 id);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    void sync();
    void reloadAll();
    std::vector<ExpenseRow> load(std::optional<qint64> above);

    AppContext m_context;
    std::vector<ExpenseRow> m_rows;
    std::unordered_set<qint64> m_ids;
    qint64 m_highest = 0;
    bool m_loaded = false;
    mutable LocalDateFormatter m_dates;
};

} // namespace korivano
