// Store speed: opening a new database, bulk writes, and the figures the
// dashboard reads from a large history.
#include "host/Clock.h"
#include "store/Seed.h"
#include "store/Store.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <QTimeZone>

#include <memory>

using namespace korivano;

namespace {

// A fixed UTC start, so every run builds the same dates; the sales and the seed both use it.
const QDateTime kStart(QDate(2024, 1, 1), QTime(8, 0), Qt::UTC);

Json makeSale(int i)
{
    // One sale about every 5 minutes over the year, as a busy counter would record them.
    const QDateTime when = kStart.addSecs(static_cast<qint64>(i) * 300);
    static const char* types[] = {"service", "boutique", "videoclub", "cyber"};
    return Json{{"type", types[i % 4]},
                {"description", "Services Multiservice : 2x Photocopie N/B, 1x Reliure"},
                {"amount", 2200 + (i % 7) * 100},
                {"date", toIsoUtc(when).toStdString()},
                {"customerName", "Client comptoir"},
                {"category", "Multiservice"},
                {"lines", Json::array({Json{{"label", "Photocopie N/B"}, {"quantity", 2}, {"unitPrice", 100}},
                                       Json{{"label", "Reliure"}, {"quantity", 1}, {"unitPrice", 2000}}})}};
}

// Every add runs inside one store.transaction call, so the whole fill shares one transaction
// instead of one per row.
void fill(Store& store, int count)
{
    store.transaction([&] {
        for (int i = 0; i < count; ++i)
            store.add("transactions", makeSale(i));
    });
}

// Only constructing the Store on a new path and seeding it are timed. Creating the temporary
// directory and tearing everything down run while timing is paused.
void BM_OpenUpgradeSeedFresh(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<QTemporaryDir>();
        state.ResumeTiming();
        auto store = std::make_unique<Store>(dir->filePath("KorivanoDB.sqlite"));
        seedDefaults(*store, kStart, kStart);
        // Reading a count keeps the seeding observable, so the work cannot be dropped.
        benchmark::DoNotOptimize(store->count("serviceItems"));
        state.PauseTiming();
        store.reset(); // closing and removing the file is not part of opening
        // The store is released before its directory, so the database file is closed before the
        // temporary directory removes it.
        dir.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenUpgradeSeedFresh)->Unit(benchmark::kMillisecond);

// Only addMany is timed. The 100k records and the empty store are built while timing is paused.
void BM_Add100kInOneGroup(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<QTemporaryDir>();
        auto store = std::make_unique<Store>(dir->filePath("KorivanoDB.sqlite"));
        std::vector<Record> records;
        records.reserve(100000);
        for (int i = 0; i < 100000; ++i)
            records.push_back(makeSale(i));
        state.ResumeTiming();
        store->addMany("transactions", std::move(records));
        state.PauseTiming();
        store.reset();
        dir.reset();
        state.ResumeTiming();
    }
}
// Three fixed iterations, since each one writes 100k rows.
BENCHMARK(BM_Add100kInOneGroup)->Unit(benchmark::kMillisecond)->Iterations(3);

// Member order matters. dir is built before store, so the path exists when the store opens it, and
// store is destroyed before dir.
struct Filled {
    QTemporaryDir dir;
    Store store{dir.filePath("KorivanoDB.sqlite")};
    Filled() { fill(store, 100000); }
};

Filled& filled()
{
    // The store is built and filled on first call and shared by both read benchmarks. The fill
    // happens before their timing loops begin.
    static Filled f;
    return f;
}

void BM_DaySumOutOf100k(benchmark::State& state)
{
    Store& store = filled().store;
    // One local day (UTC+3) in the middle of the history.
    const QDateTime dayStart(QDate(2024, 4, 15), QTime(0, 0), QTimeZone(3 * 3600));
    // 2024-04-15 00:00 at UTC+3 becomes 2024-04-14T21:00 UTC, and `to` is one day later. With one
    // sale every 300 s, about 288 rows fall in the half-open range [from, to).
    const std::string from = toIsoUtc(dayStart).toStdString();
    const std::string to = toIsoUtc(dayStart.addDays(1)).toStdString();
    for (auto _ : state) {
        // The statement is prepared in every iteration, so each figure covers preparing as well as
        // the scan.
        SqliteStatement st = store.db().prepare(
            "SELECT coalesce(sum(amount), 0), count(*) FROM transactions WHERE date >= ? AND date < ?");
        st.bind(1, from).bind(2, to);
        st.step();
        benchmark::DoNotOptimize(st.columnDouble(0));
    }
}
BENCHMARK(BM_DaySumOutOf100k)->Unit(benchmark::kMicrosecond);

void BM_TenNewestOutOf100k(benchmark::State& state)
{
    Store& store = filled().store;
    for (auto _ : state) {
        // The id breaks ties between equal dates; in this history every date is distinct.
        SqliteStatement st = store.db().prepare("SELECT data FROM transactions ORDER BY date DESC, id LIMIT 10");
        int rows = 0;
        while (st.step()) {
            // Each row's JSON is parsed, so the timing includes decoding the data column.
            Json record = Json::parse(st.columnText(0));
            benchmark::DoNotOptimize(record);
            ++rows;
        }
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_TenNewestOutOf100k)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
