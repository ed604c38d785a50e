// The screens that read years of sales, opened on a shared PostgreSQL database
// of a million transactions (a throwaway local server): the accounting screen,
// the cash closing, the operations journal and a module's sales history.
#include "modules/accounting/AccountingScreen.h"
#include "modules/accounting/logic/ReceiptJournal.h"
#include "modules/closing/ClosingScreen.h"
#include "modules/closing/JournalScreen.h"
#include "modules/common/logic/SalesHistory.h"
#include "store/Store.h"
#include "support/SharedCounter.h"

#include "SharedMillion.h"

#include <benchmark/benchmark.h>

#include <QApplication>

using namespace korivano;

namespace {

// One counter on the shop's shared database, the owner logged in.
test::SharedCounter& counter() {
    static test::SharedCounter c(openSharedStore(bench::millionSales()), bench::kMillionNow);
    return c;
}

void BM_SharedOpenAccounting1M(benchmark::State& state) {
    test::SharedCounter& c = counter();
    for (auto _ : state) {
        AccountingScreen screen(c.context);
        benchmark::DoNotOptimize(screen.receipts().rowCount());
    }
}
BENCHMARK(BM_SharedOpenAccounting1M)->Unit(benchmark::kMillisecond);

void BM_SharedOpenClosing1M(benchmark::State& state) {
    test::SharedCounter& c = counter();
    for (auto _ : state) {
        ClosingScreen screen(c.context);
        benchmark::DoNotOptimize(screen.figures());
    }
}
BENCHMARK(BM_SharedOpenClosing1M)->Unit(benchmark::kMillisecond);

void BM_SharedOpenJournal1M(benchmark::State& state) {
    test::SharedCounter& c = counter();
    for (auto _ : state) {
        JournalScreen screen(c.context);
        benchmark::DoNotOptimize(screen.model().total());
    }
}
BENCHMARK(BM_SharedOpenJournal1M)->Unit(benchmark::kMillisecond);

void BM_SharedOpenShopHistory1M(benchmark::State& state) {
    test::SharedCounter& c = counter();
    for (auto _ : state) {
        SalesHistory history(c.context, QStringLiteral("boutique"), SalesHistoryTexts{});
        benchmark::DoNotOptimize(history.rowCount());
    }
}
BENCHMARK(BM_SharedOpenShopHistory1M)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
