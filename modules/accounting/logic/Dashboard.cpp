/*
 * Gathers the dashboard's figures from the store and keeps them current on a Qt object.
 * computeDashboard reads each figure through its own store query, taking the local calendar day of
 * the given instant as "today". RunningReceiptTotal keeps the all-time receipt total between
 * calls, so its TableFollower only has to sum transactions above the last known key. Dashboard
 * owns an ObservedQuery over the five tables it reads; each notification recomputes every figure
 * inside readForScreen and emits changed.
 */
#include "modules/accounting/logic/Dashboard.h"

#include "host/Clock.h"
#include "modules/accounting/logic/PeriodFigures.h"
#include "modules/common/logic/ScreenRead.h"
#include "store/Keys.h"
#include "store/ObservedQuery.h"
#include "store/Store.h"
#include "store/queries/Media.h"
#include "store/queries/Receipts.h"
#include "store/queries/Stock.h"
#include "store/queries/Tables.h"

namespace korivano {

double RunningReceiptTotal::update(Store& store) {
    m_follower.follow(store, table::kTransactions, [&](std::optional<qint64> above) {
        const double sum = queries::receiptTotal(store, above);
        // With `above`, only transactions keyed above the last known highest were summed, so they
        // add to the kept total; without it the whole table was summed and replaces it. Example:
        // kept 500, a new sale of 120 gives 620.
        m_total = above ? m_total + sum : sum;
    });
    return m_total;
}

DashboardFigures computeDashboard(Store& store, const QDateTime& now, RunningReceiptTotal* running) {
    DashboardFigures f;
    const QDate today = now.toLocalTime().date();
    // startOfDay, not 00:00: where summer time begins at midnight the day has no 00:00.
    f.todayReceipts = queries::receiptTotalBetween(store, today.startOfDay(Qt::LocalTime),
                                                   today.addDays(1).startOfDay(Qt::LocalTime));
    // Without a running total, every receipt is summed again on each call.
    f.totalReceipts = running ? running->update(store) : queries::receiptTotal(store);
    f.lowStockAlerts = queries::lowStockCount(store);
    f.mediaCount = queries::recordCount(store, table::kMedias);
    f.runningMachines = queries::runningMachineCount(store);
    // Planned back on a day before today: the instant is before today's local midnight.
    f.overdueRentals = queries::overdueRentalCount(store, today.startOfDay(Qt::LocalTime));
    f.lastDays = dailyReceipts(store, today, DashboardFigures::kLastDays);

    // A record that does not parse throws and ends computeDashboard, so the caller gets no figures
    // at all rather than a partial list.
    queries::newestReceipts(store, 10, [&](qint64 id, std::string_view text) {
        const Json record = Json::parse(text, nullptr, false);
        if (!record.is_object()) // a damaged record: no list rather than a blank row in it
            throw StoreError("unreadable transaction " + std::to_string(id));
        Transaction t = Transaction::fromJson(record);
        // The key comes from the query row, not from the record's JSON.
        t.id = id;
        f.recent.push_back(std::move(t));
    });
    return f;
}

Dashboard::Dashboard(Store& store, const Clock& clock, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_clock(clock) {
    // The callback runs after writes to any of these five tables and recomputes all figures, not
    // only those of the table written.
    m_query = new ObservedQuery(
        store,
        {QLatin1String(table::kTransactions), QLatin1String(table::kProducts), QLatin1String(table::kMedias),
         QLatin1String(table::kCyberMachines), QLatin1String(table::kRentals)},
        [this] {
            DashboardFigures figures;
            m_readFailed = !readForScreen(QStringLiteral("Lecture du tableau de bord impossible"), [&] {
                // Passing m_total lets repeated recomputations add only the transactions written
                // since the last one.
                figures = computeDashboard(m_store, m_clock.now(), &m_total);
            });
            // Figures that could not be read are not shown, old or new.
            m_figures = m_readFailed ? DashboardFigures() : std::move(figures);
            Q_EMIT changed();
        },
        this);
}

} // namespace korivano
