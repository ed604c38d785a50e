// A counter runs all day with the dashboard's chart and the period section open,
// both following every sale. The resident memory over 10,000 sales, read from
// /proc after each thousand, shows whether anything grows with use: the figure
// to watch is the growth per thousand sales once the first two thousand have
// filled the caches.
#include "modules/accounting/AccountingScreen.h"
#include "modules/accounting/DashboardScreen.h"
#include "support/ScreenFixture.h"

#include <QApplication>
#include <QFile>

#include <benchmark/benchmark.h>

#include <unistd.h>

using namespace korivano;

namespace {

double residentMiB() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// Lets the screens hear the sale and redraw, as the window's event loop would.
void settle() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

void BM_ResidentOver10kSales(benchmark::State& state) {
    for (auto _ : state) {
        test::ScreenFixture f(roles::owner);
        DashboardScreen dashboard(f.context);
        AccountingScreen accounting(f.context);
        dashboard.resize(1280, 820);
        accounting.resize(1280, 820);
        dashboard.show();
        accounting.show();
        settle();
        double afterWarmUp = 0;
        const double start = residentMiB();
        for (int i = 1; i <= 10000; ++i) {
            f.clock.advance(20'000);
            f.addSale(i % 2 ? "service" : "boutique", 500 + i % 7 * 100, f.clock.now());
            settle();
            if (i == 2000)
                afterWarmUp = residentMiB();
        }
        const double end = residentMiB();
        state.counters["rss_start_MiB"] = start;
        state.counters["rss_2000_MiB"] = afterWarmUp;
        state.counters["rss_10000_MiB"] = end;
        state.counters["growth_KiB_per_1000_sales"] = (end - afterWarmUp) * 1024.0 / 8.0;
    }
}
BENCHMARK(BM_ResidentOver10kSales)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
