/*
 * Computes the accounting screen's receipt totals by module title and expense totals by category,
 * each list ordered by its first record's key and summed. RunningReceiptTotals keeps receipt sums
 * per stored type. Through its TableFollower it either adds only the newer transactions or clears
 * them and reads them all again, and totals() merges the types into module titles.
 * AccountingTotals holds both results, recomputes each one when its own table is written through
 * an ObservedQuery, then emits changed.
 */
#include "modules/accounting/logic/AccountingTotals.h"

#include "core/TransactionTypes.h"
#include "host/DiagnosticLog.h"
#include "modules/accounting/logic/JournalRows.h"
#include "store/Keys.h"
#include "store/ObservedQuery.h"
#include "store/Store.h"
#include "store/queries/Expenses.h"
#include "store/queries/Receipts.h"

#include <algorithm>
#include <map>

namespace korivano {

namespace {

struct Group {
    QString title;
    qint64 firstKey = 0;
    double amount = 0;
};

// Merges groups by title, in order of each title's first key, and sums them.
std::vector<TitledAmount> byTitleInKeyOrder(std::map<QString, Group>& byTitle, double& total) {
    // Groups are moved out of the map, so byTitle is left with moved-from entries and is not read
    // again.
    std::vector<Group> groups;
    for (auto& [name, g] : byTitle)
        groups.push_back(std::move(g));
    // Example: A first at key 7 with 10 and B first at key 3 with 5 give rows B then A, with a
    // total of 15.
    std::sort(groups.begin(), groups.end(),
              [](const Group& a, const Group& b) { return a.firstKey < b.firstKey; });
    std::vector<TitledAmount> rows;
    // The total is reset here, so the out-parameter need not start at 0.
    total = 0;
    for (const Group& g : groups) {
        rows.push_back({g.title, g.amount});
        total += g.amount;
    }
    return rows;
}

} // namespace

ReceiptTotals computeReceiptTotals(Store& store) {
    RunningReceiptTotals running;
    running.update(store);
    return running.totals();
}

void RunningReceiptTotals::add(Store& store, std::optional<qint64> above) {
    queries::receiptsByType(store, above, [&](const queries::TypeSums& sums) {
        // try_emplace keeps an existing sum, and the min keeps the earliest key when a type comes
        // back in a later batch.
        const auto it = m_byType.try_emplace(queries::textOf(sums.type), TypeSum{sums.firstKey, 0}).first;
        it->second.firstKey = std::min(it->second.firstKey, sums.firstKey);
        it->second.amount += sums.amount;
    });
}

void RunningReceiptTotals::update(Store& store) {
    m_follower.follow(store, table::kTransactions, [&](std::optional<qint64> above) {
        // No key means everything is read again, so the old sums are cleared first; with a key,
        // only records above it are added.
        if (!above)
            m_byType.clear();
        add(store, above);
    });
}

ReceiptTotals RunningReceiptTotals::totals() const {
    // The videoclub's rentals and sales share their type, hence one row.
    std::map<QString, Group> byTitle;
    // Several types can share one title; they are summed into one row that keeps the earliest
    // first key.
    for (const auto& [type, sum] : m_byType) {
        const QString title = transactionTypeTitle(type);
        const auto it = byTitle.try_emplace(title, Group{title, sum.firstKey, 0}).first;
        it->second.firstKey = std::min(it->second.firstKey, sum.firstKey);
        it->second.amount += sum.amount;
    }
    ReceiptTotals totals;
    totals.byModule = byTitleInKeyOrder(byTitle, totals.total);
    return totals;
}

ExpenseTotals computeExpenseTotals(Store& store) {
    std::map<QString, Group> byTitle;
    queries::expensesByCategory(store, [&](const queries::Cell& category, qint64 first, double amount) {
        const QString name = queries::textOf(category);
        const auto it = byTitle.try_emplace(name, Group{name, first, 0}).first;
        it->second.firstKey = std::min(it->second.firstKey, first);
        it->second.amount += amount;
    });
    ExpenseTotals totals;
    totals.byCategory = byTitleInKeyOrder(byTitle, totals.total);
    return totals;
}

AccountingTotals::AccountingTotals(Store& store, QObject* parent)
    : QObject(parent)
    , m_store(store) {
    // Each ObservedQuery is parented to this object and watches only its own table.
    new ObservedQuery(
        store, {QLatin1String(table::kTransactions)},
        [this] {
            try {
                m_running.update(m_store);
                m_receipts = m_running.totals();
            } catch (const StoreError& e) {
                diagnosticLog::write(QStringLiteral("Totaux des recettes : ") + QString::fromUtf8(e.what()));
            }
            Q_EMIT changed();
        },
        this);
    new ObservedQuery(
        store, {QLatin1String(table::kExpenses)},
        [this] {
            try {
                m_expenses = computeExpenseTotals(m_store);
            } catch (const StoreError& e) {
                diagnosticLog::write(QStringLiteral("Totaux des dépenses : ") + QString::fromUtf8(e.what()));
            }
            Q_EMIT changed();
        },
        this);
}

} // namespace korivano
