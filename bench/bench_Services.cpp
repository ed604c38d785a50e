// The services history over a long history: opening it, one keystroke of its
// search, and taking in one new sale.
#include "core/Accounts.h"
#include "core/AppContext.h"
#include "core/DialogService.h"
#include "core/InitialPasswords.h"
#include "frame/NativeHost.h"
#include "host/Clock.h"
#include "modules/common/logic/SalesHistory.h"
#include "store/Store.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <memory>

using namespace korivano;

namespace {

struct SilentDialogs final : DialogService {
    void showMessage(const QString&, const QString&) override {}
    bool askConfirmation(const QString&, const QString&) override { return true; }
};

struct World {
    QTemporaryDir dir;
    Store store{dir.filePath("KorivanoDB.sqlite")};
    SilentDialogs dialogs;
    NativeHost host;
    SystemClock clock;
    Accounts accounts{store, clock, [](QString*) { return std::optional<InitialPasswords>(); }};
    AppContext context{store, dialogs, host, clock, accounts};
    QDateTime start{QDate(2023, 1, 1), QTime(8, 0), Qt::UTC};
    int added = 0;

    explicit World(int sales) {
        store.transaction([&] {
            for (int i = 0; i < sales; ++i)
                addSale();
        });
    }
    void addSale() {
        store.add("transactions",
                  Json{{"type", "service"},
                       {"description", "Services Multiservice : 2x Photocopie N/B, 1x Reliure"},
                       {"amount", 2200 + (added % 9) * 100},
                       {"date", toIsoUtc(start.addSecs(static_cast<qint64>(added) * 600)).toStdString()},
                       {"customerName", added % 3 ? "Client comptoir" : "Papeterie Centrale - Rakoto"},
                       {"category", "Multiservice"}});
        ++added;
    }
};

World& world() {
    static World w(100000);
    return w;
}

const SalesHistoryTexts kTexts{};

void BM_OpenHistory100k(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        SalesHistory history(w.context, "service", kTexts);
        benchmark::DoNotOptimize(history.rowCount());
    }
}
BENCHMARK(BM_OpenHistory100k)->Unit(benchmark::kMillisecond);

void BM_SearchKeystroke100k(benchmark::State& state) {
    World& w = world();
    SalesHistory history(w.context, "service", kTexts);
    const QString queries[] = {"r", "ra", "rak", "2500", "04/03"};
    int i = 0;
    for (auto _ : state) {
        history.setSearch(queries[i++ % 5]);
        benchmark::DoNotOptimize(history.rowCount());
    }
}
BENCHMARK(BM_SearchKeystroke100k)->Unit(benchmark::kMillisecond);

// The first keystroke of a search, in a fresh history each time, as the
// cashier meets it: the search field took the focus a moment before (0 ms:
// typed at once, the reading ahead still running; 300 ms: a usual pause; -1:
// once the reading is over; the wait is not timed). The longest keystroke of each first search is reported.
void BM_FirstKeystroke100k(benchmark::State& state) {
    World& w = world();
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto history = std::make_unique<SalesHistory>(w.context, "service", kTexts);
        history->prepareSearch();
        const QDeadlineTimer pause(state.range(0));
        while (state.range(0) < 0 ? history->isPreparingSearch() : !pause.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.ResumeTiming();
        QElapsedTimer key;
        key.start();
        history->setSearch("r");
        longest = std::max(longest, key.nsecsElapsed() / 1e6);
        benchmark::DoNotOptimize(history->rowCount());
        state.PauseTiming();
        while (history->isPreparingSearch()) // the rest of the reading, untimed
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        history.reset();
        state.ResumeTiming();
    }
    state.counters["longest_ms"] = longest;
}
BENCHMARK(BM_FirstKeystroke100k)->Arg(0)->Arg(300)->Arg(-1)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_NewSaleShows100k(benchmark::State& state) {
    World& w = world();
    SalesHistory history(w.context, "service", kTexts);
    for (auto _ : state) {
        w.addSale(); // the history takes it in through the store's change signal
        benchmark::DoNotOptimize(history.rowCount());
    }
}
BENCHMARK(BM_NewSaleShows100k)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    world(); // the 100,000 sales are written before any timing starts
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
