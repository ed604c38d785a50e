#include "modules/accounting/logic/Dashboard.h"

#include "host/Clock.h"
#include "modules/accounting/logic/PeriodFigures.h"
#include "modules/common/logic/ScreenRead.h"
#include "store/Keys.h"
#include "store/ObservedQuery.h"
#include "store/Store.h"

namespace korivano {

namespace {

double totalReceipts(SqliteDb& db) {
    // Ordered by date so that the (date, amount) index answers alone, without parsing every record.
    SqliteStatement st = db.prepare(
        joinText("SELECT TOTAL(amount) FROM (SELECT amount FROM ", table::kTransactions, " ORDER BY date)"));
    return st.step() ? st.columnDouble(0) : 0;
}

double sumAmounts(SqliteDb& db, std::optional<qint64> above) {
    if (!above)
        return totalReceipts(db);
    SqliteStatement st =
        db.prepare(joinText("SELECT TOTAL(amount) FROM ", table::kTransactions, " WHERE id > ?"));
    st.bind(1, static_cast<int64_t>(*above));
    return st.step() ? st.columnDouble(0) : 0;
}

double receiptsBetween(SqliteDb& db, const QDateTime& from, const QDateTime& to) {
    // Stored instants are UTC text of one width, so a text range is a time range.
    SqliteStatement st = db.prepare(
        joinText("SELECT TOTAL(amount) FROM ", table::kTransactions, " WHERE date >= ? AND date < ?"));
    st.bind(1, toIsoUtc(from).toStdString()).bind(2, toIsoUtc(to).toStdString());
    return st.step() ? st.columnDouble(0) : 0;
}

} // namespace

double RunningReceiptTotal::update(Store& store) {
    m_follower.follow(store, table::kTransactions, [&](std::optional<qint64> above) {
        const double sum = sumAmounts(store.db(), above);
        m_total = above ? m_total + sum : sum;
    });
    return m_total;
}

DashboardFigures computeDashboard(Store& store, const QDateTime& now, RunningReceiptTotal* running) {
    SqliteDb& db = store.db();
    DashboardFigures f;
    const QDate today = now.toLocalTime().date();
    // startOfDay, not 00:00: where summer time begins at midnight the day has no 00:00.
    f.todayReceipts =
        receiptsBetween(db, today.startOfDay(Qt::LocalTime), today.addDays(1).startOfDay(Qt::LocalTime));
    f.totalReceipts = running ? running->update(store) : totalReceipts(db);
    // An absent stock reads as 0 and a stock written as text counts by its value.
    f.lowStockAlerts = db.scalarInt(joinText("SELECT COUNT(*) FROM ", table::kProducts,
                                             " WHERE stock IS NULL OR stock < 5 OR "
                                             "(typeof(stock) = 'text' AND CAST(stock AS REAL) < 5)"));
    f.mediaCount = db.scalarInt(joinText("SELECT COUNT(*) FROM ", table::kMedias));
    f.runningMachines =
        db.scalarInt(joinText("SELECT COUNT(*) FROM ", table::kCyberMachines, " WHERE isRunning = 1"));
    // Planned back on a day before today: the instant is before today's local midnight.
    SqliteStatement overdue =
        db.prepare(joinText("SELECT COUNT(*) FROM ", table::kRentals, " WHERE status = 'active' AND ",
                            sql::extract(key::kExpectedReturnDate), " < ?"));
    overdue.bind(1, toIsoUtc(today.startOfDay(Qt::LocalTime)).toStdString());
    f.overdueRentals = overdue.step() ? overdue.columnInt(0) : 0;
    f.lastDays = dailyReceipts(store, today, DashboardFigures::kLastDays);

    SqliteStatement recent = db.prepare(
        joinText("SELECT id, data FROM ", table::kTransactions, " ORDER BY date DESC, id ASC LIMIT 10"));
    while (recent.step()) {
        const Json record = Json::parse(recent.columnText(1), nullptr, false);
        if (!record.is_object()) // a damaged record: no list rather than a blank row in it
            throw StoreError("unreadable transaction " + std::to_string(recent.columnInt(0)));
        Transaction t = Transaction::fromJson(record);
        t.id = recent.columnInt(0);
        f.recent.push_back(std::move(t));
    }
    return f;
}

Dashboard::Dashboard(Store& store, const Clock& clock, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_clock(clock) {
    m_query = new ObservedQuery(
        store,
        {QLatin1String(table::kTransactions), QLatin1String(table::kProducts), QLatin1String(table::kMedias),
         QLatin1String(table::kCyberMachines), QLatin1String(table::kRentals)},
        [this] {
            DashboardFigures figures;
            m_readFailed = !readForScreen(QStringLiteral("Lecture du tableau de bord impossible"), [&] {
                figures = computeDashboard(m_store, m_clock.now(), &m_total);
            });
            // Figures that could not be read are not shown, old or new.
            m_figures = m_readFailed ? DashboardFigures() : std::move(figures);
            Q_EMIT changed();
        },
        this);
}

} // namespace korivano
