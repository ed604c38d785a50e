// The accounting figures over a million transactions on a shared PostgreSQL
// database (a throwaway local server): the dashboard read whole and after one
// sale, the receipt journal's first page, and a month's period figures.
#include "host/Clock.h"
#include "modules/accounting/logic/AccountingTotals.h"
#include "modules/accounting/logic/Dashboard.h"
#include "modules/accounting/logic/PeriodFigures.h"
#include "modules/accounting/logic/ReceiptJournal.h"
#include "store/Records.h"
#include "store/Store.h"
#include "store/pg/PgBackend.h"

#include "SharedMillion.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

using namespace korivano;

namespace {

const QDateTime kNow = bench::kMillionNow;

struct World {
    PgTarget target;
    std::unique_ptr<Store> store;
    World();
};

World& world() {
    static World w;
    return w;
}

World::World() {
    target = bench::millionSales();
    store = openSharedStore(target);
}

// Every figure read whole, as on opening.
void BM_SharedDashboard1M(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        DashboardFigures f = computeDashboard(*w.store, kNow);
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(BM_SharedDashboard1M)->Unit(benchmark::kMillisecond);

// After a sale, as the dashboard follows the store: the total of every
// receipt is brought up to date from the new record alone.
void BM_SharedDashboardAfterSale(benchmark::State& state) {
    World& w = world();
    RunningReceiptTotal running;
    computeDashboard(*w.store, kNow, &running);
    Transaction t;
    t.type = QStringLiteral("service");
    t.description = QStringLiteral("Photocopie");
    t.amount = 200;
    t.customerName = QStringLiteral("Client comptoir");
    t.date = toIsoUtc(kNow);
    for (auto _ : state) {
        state.PauseTiming();
        w.store->add("transactions", t.toJson());
        state.ResumeTiming();
        DashboardFigures f = computeDashboard(*w.store, kNow, &running);
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(BM_SharedDashboardAfterSale)->Unit(benchmark::kMillisecond);

// The "Recettes" journal opened: its newest page.
void BM_SharedReceiptJournalFirstPage(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        ReceiptJournal journal(*w.store);
        benchmark::DoNotOptimize(journal.rows().size());
    }
}
BENCHMARK(BM_SharedReceiptJournalFirstPage)->Unit(benchmark::kMillisecond);

// This month's figures and the previous month's totals.
void BM_SharedMonthFigures(benchmark::State& state) {
    World& w = world();
    const QDate today = kNow.toLocalTime().date();
    const Period month = periodOf(PeriodKind::ThisMonth, today);
    const Period previous = previousPeriod(month, PeriodKind::ThisMonth);
    for (auto _ : state) {
        PeriodFigures f = computePeriodFigures(*w.store, month, previous);
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(BM_SharedMonthFigures)->Unit(benchmark::kMillisecond);

// The accounting screen opened: the receipts by module over every sale.
void BM_SharedReceiptTotals1M(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        ReceiptTotals totals = computeReceiptTotals(*w.store);
        benchmark::DoNotOptimize(totals);
    }
}
BENCHMARK(BM_SharedReceiptTotals1M)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
