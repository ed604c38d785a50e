// The accounting report over a database of many transactions: time, and the
// peak memory the build adds to the process.

#include "host/Clock.h"
#include "modules/accounting/logic/AccountingReport.h"
#include "store/Records.h"
#include "store/Store.h"
#include "tools/SampleHistory.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <fstream>
#include <map>
#include <memory>
#include <string>

using namespace korivano;

namespace {

const QDateTime kNow(QDate(2025, 12, 14), QTime(9, 5), QTimeZone::utc());

// Resident-set figures of this process from /proc, in bytes.
long long procStatus(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0)
            return std::stoll(line.substr(prefix.size())) * 1024;
    return 0;
}

// Resets the process's peak resident size to its current size.
void resetPeak() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
}

struct Database {
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
};

// One database per size, built once: transactions shaped like the modules' own,
// and one expense for every twenty of them.
Store& database(int transactions) {
    static std::map<int, std::unique_ptr<Database>> cache;
    auto& db = cache[transactions];
    if (db)
        return *db->store;
    db = std::make_unique<Database>();
    db->store = std::make_unique<Store>(db->dir.filePath(QStringLiteral("KorivanoDB.sqlite")));
    sample::fillHistory(*db->store, transactions, QDateTime(QDate(2020, 1, 1), QTime(8, 0), QTimeZone::utc()),
                        900);
    return *db->store;
}

void BM_AccountingReport(benchmark::State& state) {
    Store& store = database(static_cast<int>(state.range(0)));
    long long peak = 0;
    size_t bytes = 0;
    int pages = 0;
    for (auto _ : state) {
        resetPeak();
        const long long before = procStatus("VmRSS");
        const QByteArray pdf = buildAccountingReportPdf(store, kNow);
        peak = std::max(peak, procStatus("VmHWM") - before);
        bytes = static_cast<size_t>(pdf.size());
        pages = static_cast<int>(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r"));
        benchmark::DoNotOptimize(pdf.constData());
    }
    state.counters["peak_extra_MB"] = static_cast<double>(peak) / (1024 * 1024);
    state.counters["pdf_MB"] = static_cast<double>(bytes) / (1024 * 1024);
    state.counters["pages"] = pages;
}
BENCHMARK(BM_AccountingReport)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
