// The figures by period and the dashboard's chart over 100,000 transactions
// spread over three years: a change of period with its charts drawn, and the
// dashboard taking in a new sale with its chart drawn.
#include "core/Accounts.h"
#include "core/AppContext.h"
#include "core/DialogService.h"
#include "core/InitialPasswords.h"
#include "frame/NativeHost.h"
#include "frame/Resources.h"
#include "host/Clock.h"
#include "modules/accounting/DashboardScreen.h"
#include "modules/accounting/PeriodSection.h"
#include "modules/accounting/logic/PeriodSelection.h"
#include "store/Records.h"
#include "store/Seed.h"
#include "store/Store.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QChartView>
#include <QTemporaryDir>
#include <QTimeZone>

using namespace korivano;

namespace {

struct SilentDialogs final : DialogService {
    void showMessage(const QString&, const QString&) override {}
    bool askConfirmation(const QString&, const QString&) override { return true; }
};

// The last day of the three years, at noon.
struct EndClock final : Clock {
    QDateTime at{QDate(2024, 12, 31), QTime(12, 0), QTimeZone::utc()};
    QDateTime now() const override { return at; }
};

struct World {
    QTemporaryDir dir;
    Store store{dir.filePath("KorivanoDB.sqlite")};
    SilentDialogs dialogs;
    NativeHost host;
    EndClock clock;
    InitialPasswords initial =
        InitialPasswords::fromPasswords(QStringLiteral("owner"), QStringLiteral("cashier"));
    Accounts accounts{store, clock, [this](QString*) { return std::optional(initial); }};
    AppContext context{store, dialogs, host, clock, accounts};

    World() {
        seedDefaults(store, clock.now(), clock.now());
        accounts.ensureDefaultAccounts();
        accounts.login(QStringLiteral("admin"), QStringLiteral("owner"));
        const QDateTime start(QDate(2022, 1, 1), QTime(6, 0), QTimeZone::utc());
        const qint64 apart = start.secsTo(clock.at) / 100'000;
        const QString types[] = {QStringLiteral("service"), QStringLiteral("boutique"),
                                 QStringLiteral("videoclub"), QStringLiteral("cyber")};
        std::vector<Record> sales;
        for (int i = 0; i < 100'000; ++i) {
            Transaction t;
            t.type = types[i % 4];
            t.description = QStringLiteral("Vente n° %1").arg(i);
            t.amount = 500 + (i * 37) % 25000;
            t.date = toIsoUtc(start.addSecs(i * apart));
            t.customerName = QStringLiteral("Client comptoir");
            sales.push_back(t.toJson());
        }
        std::vector<Record> expenses;
        for (QDate d = start.date(); d <= clock.at.date(); d = d.addDays(1)) {
            Expense e;
            e.category = QStringLiteral("Loyer");
            e.description = QStringLiteral("Dépense du jour");
            e.amount = 20000 + d.dayOfYear() * 10;
            e.date = toIsoUtc(QDateTime(d, QTime(0, 0), QTimeZone::utc()));
            expenses.push_back(e.toJson());
        }
        store.transaction([&] {
            store.addMany("transactions", std::move(sales));
            store.addMany("expenses", std::move(expenses));
        });
    }
};

World& world() {
    static World w;
    return w;
}

// Arg: the period kind. Each change reads the figures of the period and of the
// one before, rebuilds both charts and draws the section at 900 pixels.
void BM_PeriodChange(benchmark::State& state) {
    World& w = world();
    PeriodSection section(w.context);
    section.resize(860, 900);
    section.show();
    const auto kind = static_cast<PeriodKind>(state.range(0));
    const PeriodKind other = kind == PeriodKind::Today ? PeriodKind::Yesterday : PeriodKind::Today;
    for (auto _ : state) {
        state.PauseTiming();
        section.selection().choose(other);
        state.ResumeTiming();
        section.selection().choose(kind);
        QPixmap drawn = section.grab();
        benchmark::DoNotOptimize(drawn);
    }
    state.SetLabel(periodKindLabel(kind).toStdString());
}
BENCHMARK(BM_PeriodChange)
    ->Arg(int(PeriodKind::Today))
    ->Arg(int(PeriodKind::ThisWeek))
    ->Arg(int(PeriodKind::ThisMonth))
    ->Arg(int(PeriodKind::ThisYear))
    ->Unit(benchmark::kMillisecond);

// The year's figures alone, without the widgets; Arg 1 with a covering index
// (date, type, amount), the measure behind the choice of going without it.
void BM_YearFigures(benchmark::State& state) {
    World& w = world();
    const Period year = periodOf(PeriodKind::ThisYear, w.clock.at.date());
    if (state.range(0))
        w.store.db().exec(
            "CREATE INDEX IF NOT EXISTS probe_date_type_amount ON transactions (date, type, amount)");
    for (auto _ : state) {
        PeriodFigures f = computePeriodFigures(w.store, year, previousPeriod(year, PeriodKind::ThisYear));
        benchmark::DoNotOptimize(f);
    }
    if (state.range(0))
        w.store.db().exec("DROP INDEX probe_date_type_amount");
}
BENCHMARK(BM_YearFigures)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A sale stored: the dashboard reads its figures again, redraws its chart.
void BM_DashboardAfterSale(benchmark::State& state) {
    World& w = world();
    DashboardScreen screen(w.context);
    screen.resize(1180, 700);
    screen.show();
    auto* chart = screen.findChild<QChartView*>(QStringLiteral("dailyReceiptsChart"));
    for (auto _ : state) {
        Transaction t;
        t.type = QStringLiteral("service");
        t.description = QStringLiteral("Services Multiservice : 2x Photocopie N/B");
        t.amount = 400;
        t.date = toIsoUtc(w.clock.at);
        w.store.add("transactions", t.toJson());
        QPixmap drawn = chart->grab();
        benchmark::DoNotOptimize(drawn);
    }
}
BENCHMARK(BM_DashboardAfterSale)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setStyleSheet(resources::styleSheet());
    benchmark::Initialize(&argc, argv);
    world(); // the records are written before any timing starts
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
