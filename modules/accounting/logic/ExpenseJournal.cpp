/*
 * A list model of every expense, kept current without rereading the table each time. An
 * ObservedQuery on the expenses table calls sync; the first call, or a plan asking for a reload,
 * reads everything, while otherwise only deleted rows are removed and records keyed above
 * m_highest are inserted at their sorted place. m_ids and m_highest record what the model holds
 * and feed planCatchUp. deleteExpense only writes to the store; m_rows changes in sync alone.
 */
#include "modules/accounting/logic/ExpenseJournal.h"

#include "core/DialogService.h"
#include "core/Format.h"
#include "host/DiagnosticLog.h"
#include "modules/accounting/logic/JournalRows.h"
#include "modules/common/logic/SearchText.h"
#include "store/Keys.h"
#include "store/ObservedQuery.h"
#include "store/Store.h"
#include "store/queries/Expenses.h"

#include <algorithm>

namespace korivano {

namespace {
// Later instant first, equal instants by ascending key; undated rows carry instant 0 and so sort
// after every expense dated from 1970 on.
bool newerFirst(const ExpenseRow& a, const ExpenseRow& b) {
    return a.instant != b.instant ? a.instant > b.instant : a.id < b.id;
}
} // namespace

ExpenseJournal::ExpenseJournal(const AppContext& context, QObject* parent)
    : QAbstractListModel(parent)
    , m_context(context) {
    new ObservedQuery(
        context.store, {QLatin1String(table::kExpenses)}, [this] { sync(); }, this);
}

std::vector<ExpenseRow> ExpenseJournal::load(std::optional<qint64> above) {
    std::vector<ExpenseRow> rows;
    const auto read = [&rows](const queries::ExpenseCells& cells) {
        ExpenseRow row;
        row.id = cells.id;
        // Only a text cell is parsed as a date; any other cell kind leaves the row undated with
        // instant 0.
        if (cells.date.kind == queries::Cell::Kind::Text) {
            const std::optional<qint64> instant = readInstant(cells.date.text);
            row.dated = instant.has_value();
            row.instant = instant.value_or(0);
        }
        row.category = queries::textOf(cells.category);
        row.description = queries::textOf(cells.description);
        row.amount = queries::amountOf(cells.amount);
        rows.push_back(std::move(row));
    };
    // With `above`, only records keyed above it are read, which are the new ones.
    if (above)
        queries::expensesAbove(m_context.store, *above, read);
    else
        queries::allExpenses(m_context.store, read);
    return rows;
}

void ExpenseJournal::reloadAll() {
    beginResetModel();
    m_rows = load(std::nullopt);
    std::stable_sort(m_rows.begin(), m_rows.end(), newerFirst);
    m_ids.clear();
    // Reset to 0 so that an empty table starts from 0 and the next catch-up reads every key above
    // it.
    m_highest = 0;
    for (const ExpenseRow& r : m_rows) {
        m_ids.insert(r.id);
        m_highest = std::max(m_highest, r.id);
    }
    m_loaded = true;
    endResetModel();
}

void ExpenseJournal::sync() {
    try {
        if (!m_loaded) {
            reloadAll();
            return;
        }
        // planCatchUp compares what the store holds up to m_highest with m_ids; a record below the
        // known keys that the model has never seen asks for a full reload.
        const CatchUp plan = planCatchUp(m_context.store, table::kExpenses, m_ids, m_highest);
        if (plan.reload) {
            reloadAll();
            return;
        }
        if (!plan.removed.empty()) {
            // Usually the one expense deleted here: its row goes, the others stay.
            for (qint64 id : plan.removed) {
                const auto it = std::find_if(m_rows.begin(), m_rows.end(),
                                             [id](const ExpenseRow& r) { return r.id == id; });
                // A key already absent from m_rows is skipped.
                if (it == m_rows.end())
                    continue;
                const int position = static_cast<int>(it - m_rows.begin());
                beginRemoveRows({}, position, position);
                m_rows.erase(it);
                m_ids.erase(id);
                endRemoveRows();
            }
        }
        std::vector<ExpenseRow> fresh = load(plan.above);
        for (ExpenseRow& row : fresh) {
            // m_rows stays sorted by newerFirst, so upper_bound gives each new row its place; each
            // row is inserted with its own begin/end pair so views keep their positions.
            const auto at = std::upper_bound(m_rows.begin(), m_rows.end(), row, newerFirst);
            const int position = static_cast<int>(at - m_rows.begin());
            m_ids.insert(row.id);
            m_highest = std::max(m_highest, row.id);
            beginInsertRows({}, position, position);
            m_rows.insert(at, std::move(row));
            endInsertRows();
        }
    } catch (const StoreError& e) {
        diagnosticLog::write(QStringLiteral("Lecture des dépenses impossible : ") +
                             QString::fromUtf8(e.what()));
    }
}

bool ExpenseJournal::deleteExpense(qint64 id) {
    DialogService& dialogs = m_context.dialogs;
    if (!dialogs.askConfirmation(QStringLiteral("Supprimer cette dépense ?")))
        return false;
    try {
        m_context.store.remove(table::kExpenses, Json(id));
    } catch (const StoreError& e) {
        diagnosticLog::write(QStringLiteral("Suppression de la dépense impossible : ") +
                             QString::fromUtf8(e.what()));
        dialogs.showMessage(storeWriteFailed(e));
        return false;
    }
    dialogs.showMessage(QStringLiteral("Dépense supprimée avec succès."));
    return true;
}

int ExpenseJournal::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant ExpenseJournal::data(const QModelIndex& index, int role) const {
    // Rows outside the list give an empty value.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ExpenseRow& row = m_rows[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return row.description;
    case journalRoles::Subtitle:
        // An undated row's subtitle starts directly with " · " and the category.
        return (row.dated ? m_dates.dateTime(row.instant) : QString()) + QStringLiteral(" · ") + row.category;
    case journalRoles::Amount:
        return formatMoney(row.amount);
    case journalRoles::Key:
        return row.id;
    default:
        return {};
    }
}

} // namespace korivano
