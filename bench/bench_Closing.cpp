// The closing and journal screens over 100,000 transactions and 200,000
// journal entries, and what the journal adds to a deletion.
#include "modules/closing/ClosingScreen.h"
#include "modules/closing/JournalScreen.h"
#include "store/Records.h"
#include "support/ScreenFixture.h"

#include <QApplication>
#include <QComboBox>

#include <benchmark/benchmark.h>

using namespace korivano;

namespace {

// One shop's data, built once for every benchmark.
test::ScreenFixture& shop() {
    // Built once by an immediately called lambda and never freed, so every benchmark, and every
    // run of it, shares the same data and any changes made to it.
    static test::ScreenFixture* f = [] {
        auto* fixture = new test::ScreenFixture(roles::owner);
        Store& store = *fixture->store;
        const QDateTime now = fixture->clock.now();
        const char* types[] = {"service", "boutique", "videoclub", "cyber"};
        std::vector<Record> records;
        // The 100,000 records are built in memory first and then inserted by one addMany call.
        records.reserve(100'000);
        for (int i = 0; i < 100'000; ++i) {
            Transaction t;
            t.type = QString::fromLatin1(types[i % 4]);
            t.description = QStringLiteral("Vente %1").arg(i);
            t.amount = 500 + i % 9000;
            // Each date goes back (i * 7 % 600,000) minutes from now, spreading the sales over
            // about 416 days. For example, i = 1 lands 7 minutes ago, and the product wraps past
            // 600,000 from i = 85,715.
            t.date = toIsoUtc(now.addSecs(-60LL * (i * 7 % 600'000)));
            t.customerName = QStringLiteral("Client comptoir");
            records.push_back(t.toJson());
        }
        store.addMany("transactions", std::move(records));
        // One closing per day, going back from yesterday; each one with i % 3 == 0 carries a
        // difference of -500.
        for (int i = 0; i < 400; ++i)
            store.add("closings",
                      Json{{"closedAt", toIsoUtc(now.addDays(-i - 1)).toStdString()},
                           {"day", now.addDays(-i - 1).date().toString(Qt::ISODate).toStdString()},
                           {"userName", "Rasoa Hélène"},
                           {"countedCash", 10000},
                           {"difference", i % 3 ? 0 : -500}});
        // Deletions of sales, with their records, and logins: two years of a busy counter.
        store.db().exec(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000) "
            "INSERT INTO journal (at, day, userId, userName, action, tableName, recordKey, summary, record) "
            "SELECT strftime('%Y-%m-%dT%H:%M:%fZ', '2024-05-01T08:00:00', '-' || (i * 5) || ' minutes'), "
            "date('2024-05-01', '-' || (i / 288) || ' days'), 2 - i % 2, "
            "CASE i % 2 WHEN 0 THEN 'Rasoa Hélène' ELSE 'Hery Rakoto' END, "
            "CASE i % 4 WHEN 0 THEN 'login' ELSE 'deletion' END, 'transactions', i, '', "
            "'{\"id\":' || i || ',\"type\":\"service\",\"description\":\"Services Multiservice : 2x "
            "Reliure\","
            "\"amount\":' || (i % 9000) || ',\"customerName\":\"Client ' || i || '\"}' FROM n");
        return fixture;
    }();
    return *f;
}

// Each iteration builds and destroys a whole screen; reading figures() keeps the compiler from
// dropping that work.
void BM_OpenClosingScreen(benchmark::State& state) {
    test::ScreenFixture& f = shop();
    for (auto _ : state) {
        ClosingScreen screen(f.context);
        benchmark::DoNotOptimize(screen.figures());
    }
}
BENCHMARK(BM_OpenClosingScreen)->Unit(benchmark::kMillisecond);

void BM_OpenJournalScreen(benchmark::State& state) {
    test::ScreenFixture& f = shop();
    for (auto _ : state) {
        JournalScreen screen(f.context);
        benchmark::DoNotOptimize(screen.model().total());
    }
}
BENCHMARK(BM_OpenJournalScreen)->Unit(benchmark::kMillisecond);

// One screen stays open, and only the two filter combos change between iterations.
void BM_JournalFilterChange(benchmark::State& state) {
    test::ScreenFixture& f = shop();
    JournalScreen screen(f.context);
    auto* action = screen.findChild<QComboBox*>(QStringLiteral("journalAction"));
    auto* user = screen.findChild<QComboBox*>(QStringLiteral("journalUser"));
    // i starts at 0. Odd i set the action combo to i / 2 % count, and even i set the user combo: i
    // = 1 sets action 0, i = 2 sets user 1, i = 3 sets action 1.
    int i = 0;
    for (auto _ : state) {
        // Every action, then every user, in turn.
        if (++i % 2)
            action->setCurrentIndex(i / 2 % action->count());
        else
            user->setCurrentIndex(i / 2 % user->count());
        benchmark::DoNotOptimize(screen.model().total());
    }
}
BENCHMARK(BM_JournalFilterChange)->Unit(benchmark::kMillisecond);

// A sale deleted from a history, with (1) or without (0) a signed-in user, so
// with or without its journal entry.
void BM_DeleteSale(benchmark::State& state) {
    test::ScreenFixture& f = shop();
    Store& store = *f.store;
    // The current journal user is saved so the loop's end can put it back; otherwise the shared
    // fixture would keep no user for later runs.
    const std::optional<JournalUser> user = store.journalUser();
    if (state.range(0) == 0)
        store.setJournalUser(std::nullopt);
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh sale is added per iteration, outside the timing, so only the removal and its
        // journal entry are measured.
        const Json key = f.addSale("service", 2000, f.clock.now());
        state.ResumeTiming();
        benchmark::DoNotOptimize(store.remove("transactions", key));
    }
    store.setJournalUser(user);
}
// Arg(0) removes the sale with no journal user; Arg(1) removes it with the fixture's user.
BENCHMARK(BM_DeleteSale)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

// The offscreen platform is set before QApplication, so the screens build without a display.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
