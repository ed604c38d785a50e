// The dashboard's figures over 100,000 transactions: they are recomputed after
// every sale, so they must stay well under a frame.
#include "host/Clock.h"
#include "modules/accounting/logic/Dashboard.h"
#include "store/Records.h"
#include "store/Store.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace korivano;

static void BM_Dashboard100k(benchmark::State& state) {
    QTemporaryDir dir;
    Store store(dir.filePath(QStringLiteral("KorivanoDB.sqlite")));
    const QDateTime now = QDateTime::currentDateTimeUtc();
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

    for (auto _ : state) {
        DashboardFigures f = computeDashboard(store, now);
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(BM_Dashboard100k)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
