#include "modules/accounting/logic/AccountingTotals.h"

#include "core/TransactionTypes.h"
#include "host/DiagnosticLog.h"
#include "modules/accounting/logic/JournalRows.h"
#include "store/Keys.h"
#include "store/ObservedQuery.h"
#include "store/Store.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace korivano {

namespace {

struct Group {
    QString title;
    qint64 firstKey = 0;
    double amount = 0;
};

// Stored numbers are summed by SQLite; the rare amounts stored as text come
// back as a JSON array and are read here as the record readers read them
// (SQLite would count "12abc" as 12, the readers as 0). Numbers sort before
// texts, so "< ''" keeps exactly the numbers.
double textAmounts(const SqliteStatement& st, int column) {
    if (st.columnType(column) != SQLITE_TEXT)
        return 0;
    const Json list = Json::parse(st.columnText(column), nullptr, false);
    double sum = 0;
    if (list.is_array())
        for (const Json& value : list) {
            const double v = readNumber(value);
            sum += std::isnan(v) ? 0 : v;
        }
    return sum;
}

// Merges groups by title, in order of each title's first key, and sums them.
std::vector<TitledAmount> byTitleInKeyOrder(std::map<QString, Group>& byTitle, double& total) {
    std::vector<Group> groups;
    for (auto& [name, g] : byTitle)
        groups.push_back(std::move(g));
    std::sort(groups.begin(), groups.end(),
              [](const Group& a, const Group& b) { return a.firstKey < b.firstKey; });
    std::vector<TitledAmount> rows;
    total = 0;
    for (const Group& g : groups) {
        rows.push_back({g.title, g.amount});
        total += g.amount;
    }
    return rows;
}

// Groups of one SQL result (key column 0: the grouped text, 1: first key,
// 2: sum of numbers, 3: texts) merged by title, in order of first key.
std::vector<TitledAmount> breakdown(SqliteStatement& st, double& total, QString (*title)(const QString&)) {
    std::map<QString, Group> byTitle;
    while (st.step()) {
        const QString name = title(textColumn(st, 0));
        const qint64 first = st.columnInt(1);
        const auto it = byTitle.try_emplace(name, Group{name, first, 0}).first;
        it->second.firstKey = std::min(it->second.firstKey, first);
        it->second.amount += st.columnDouble(2) + textAmounts(st, 3);
    }
    return byTitleInKeyOrder(byTitle, total);
}

QString asItself(const QString& text) {
    return text;
}

} // namespace

ReceiptTotals computeReceiptTotals(Store& store) {
    RunningReceiptTotals running;
    running.update(store);
    return running.totals();
}

void RunningReceiptTotals::add(SqliteDb& db, std::optional<qint64> above) {
    // Whole, the (type, amount) index answers alone; the new records are a short range of keys.
    SqliteStatement st =
        db.prepare(joinText("SELECT type, MIN(id), TOTAL(amount) FILTER (WHERE amount < ''), "
                            "json_group_array(amount) FILTER (WHERE amount >= '') FROM ",
                            table::kTransactions)
                       .str() +
                   (above ? " WHERE id > ?" : "") + " GROUP BY type");
    if (above)
        st.bind(1, static_cast<int64_t>(*above));
    while (st.step()) {
        const qint64 first = st.columnInt(1);
        const auto it = m_byType.try_emplace(textColumn(st, 0), TypeSum{first, 0}).first;
        it->second.firstKey = std::min(it->second.firstKey, first);
        it->second.amount += st.columnDouble(2) + textAmounts(st, 3);
    }
}

void RunningReceiptTotals::update(Store& store) {
    m_follower.follow(store, table::kTransactions, [&](std::optional<qint64> above) {
        if (!above)
            m_byType.clear();
        add(store.db(), above);
    });
}

ReceiptTotals RunningReceiptTotals::totals() const {
    // The videoclub's rentals and sales share their type, hence one row.
    std::map<QString, Group> byTitle;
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
    SqliteStatement st = store.db().prepare(joinText(
        "SELECT category, MIN(id), TOTAL(a) FILTER (WHERE a < ''), json_group_array(a) FILTER (WHERE a "
        ">= '') FROM (SELECT id, category, ",
        sql::extract(key::kAmount), " AS a FROM ", table::kExpenses, ") GROUP BY category"));
    ExpenseTotals totals;
    totals.byCategory = breakdown(st, totals.total, asItself);
    return totals;
}

AccountingTotals::AccountingTotals(Store& store, QObject* parent)
    : QObject(parent)
    , m_store(store) {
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
