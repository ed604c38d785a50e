// The dashboard's figures over 100,000 transactions: they are recomputed after
// every sale, so they must stay well under a frame.
#include "host/Clock.h"
#include "modules/accounting/logic/Dashboard.h"
#include "store/Records.h"
#include "store/Store.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace korivano;

namespace {

struct World {
    QTemporaryDir dir;
    Store store{dir.filePath(QStringLiteral("KorivanoDB.sqlite"))};
    const QDateTime now = QDateTime::currentDateTimeUtc();
    World();
};

World& world() {
    static World w;
    return w;
}

World::World() {
    const char* types[] = {"service", "boutique", "videoclub", "cyber"};
    std::vector<Record> records;
    records.reserve(100'000);
    for (int i = 0; i < 100'000; ++i) {
        Transaction t;
        t.type = QString::fromLatin1(types[i % 4]);
        t.description = QStringLiteral("Vente %1").arg(i);
        t.amount = 500 + i % 9000;
        t.date = toIsoUtc(now.addSecs(-60LL * (i * 7 % 600'000)));
        t.customerName = QStringLiteral("Client comptoir");
        records.push_back(t.toJson());
    }
    store.transaction([&] { store.addMany("transactions", std::move(records)); });
    for (int i = 0; i < 300; ++i)
        store.add("products", Record{{"name", "p"}, {"stock", i % 20}});
}

} // namespace

// Every figure read whole, as on opening.
static void BM_Dashboard100k(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        DashboardFigures f = computeDashboard(w.store, w.now);
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(BM_Dashboard100k)->Unit(benchmark::kMillisecond);

// After a sale, as the dashboard follows the store: the total of every
// receipt is brought up to date from the new record alone.
static void BM_DashboardAfterSale(benchmark::State& state) {
    World& w = world();
    RunningReceiptTotal running;
    computeDashboard(w.store, w.now, &running);
    Transaction t;
    t.type = QStringLiteral("service");
    t.description = QStringLiteral("Photocopie");
    t.amount = 200;
    t.customerName = QStringLiteral("Client comptoir");
    for (auto _ : state) {
        state.PauseTiming();
        t.date = toIsoUtc(w.now);
        w.store.add("transactions", t.toJson());
        state.ResumeTiming();
        DashboardFigures f = computeDashboard(w.store, w.now, &running);
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(BM_DashboardAfterSale)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
