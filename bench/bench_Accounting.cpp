// The accounting screen over 100,000 transactions and 10,000 expenses: opening
// it, taking in one new sale (totals, breakdowns, journal and grouped invoice
// table), and changing "Client à facturer".
#include "core/Accounts.h"
#include "core/AppContext.h"
#include "core/DialogService.h"
#include "core/InitialPasswords.h"
#include "frame/NativeHost.h"
#include "host/Clock.h"
#include "modules/accounting/AccountingScreen.h"
#include "modules/accounting/logic/GroupedInvoice.h"
#include "store/Records.h"
#include "store/Store.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTimeZone>

using namespace korivano;

namespace {

// Messages are dropped and every confirmation is answered yes, so no screen blocks on a dialog
// while being timed.
struct SilentDialogs final : DialogService {
    void showMessage(const QString&, const QString&) override {}
    bool askConfirmation(const QString&, const QString&) override { return true; }
};

// Members are built in declaration order: the folder before the store whose file lies in it, and
// the store before the accounts and context that are given it.
struct World {
    QTemporaryDir dir;
    Store store{dir.filePath("KorivanoDB.sqlite")};
    SilentDialogs dialogs;
    NativeHost host;
    SystemClock clock;
    // The reader never returns initial passwords to the accounts.
    Accounts accounts{store, clock, [](QString*) { return std::optional<InitialPasswords>(); }};
    AppContext context{store, dialogs, host, clock, accounts};
    QDateTime start{QDate(2022, 1, 1), QTime(8, 0), QTimeZone::utc()};
    int added = 0;

    World() {
        // All fixture writes run inside one store transaction.
        store.transaction([&] {
            for (int c = 0; c < 300; ++c)
                store.add(
                    "customers",
                    Customer{std::nullopt, QStringLiteral("Client %1").arg(c), {}, {}, {}, {}}.toJson());
            const QString types[] = {QStringLiteral("service"), QStringLiteral("boutique"),
                                     QStringLiteral("videoclub"), QStringLiteral("cyber")};
            std::vector<Record> sales;
            // Sales are 900 s apart, so sale 99,999 falls 89,999,100 s after the start, on
            // 2024-11-07 at 23:45 UTC.
            for (int i = 0; i < 100'000; ++i) {
                Transaction t;
                t.type = types[i % 4];
                t.category = t.type;
                t.description = QStringLiteral("Fournitures de bureau : 2 Pièce x Stylo bleu n° %1").arg(i);
                // One line of 2 units at 250 matches the amount of 500.
                t.lines = {{QStringLiteral("Stylo bleu (Pièce)"), 2, 250}};
                t.amount = 500;
                t.date = toIsoUtc(start.addSecs(i * 900LL));
                // Every third sale, 33,334 in all, carries a customer id from 1 to 300, paired
                // with the name "Client (i % 300)"; the rest are counter sales with no id.
                if (i % 3 == 0) {
                    t.customerId = 1 + i % 300;
                    t.customerName = QStringLiteral("Client %1").arg(i % 300);
                } else {
                    t.customerName = QStringLiteral("Client comptoir");
                }
                sales.push_back(t.toJson());
            }
            store.addMany("transactions", std::move(sales));
            std::vector<Record> expenses;
            for (int i = 0; i < 10'000; ++i) {
                Expense e;
                // Two expenses in three are rent. Since i stays below 50,000, amounts run from
                // 20,000 to 29,999, and ten expenses share each day over 1,000 days.
                e.category = i % 3 ? QStringLiteral("Loyer") : QStringLiteral("Électricité");
                e.description = QStringLiteral("Facture du mois %1").arg(i % 12 + 1);
                e.amount = 20000 + i % 50000;
                e.date = toIsoUtc(QDateTime(start.date().addDays(i / 10), QTime(0, 0), QTimeZone::utc()));
                expenses.push_back(e.toJson());
            }
            store.addMany("expenses", std::move(expenses));
        });
    }
    // Each call adds a sale dated now, so the store keeps growing across iterations and runs, and
    // added counts them.
    void addSale() {
        Transaction t;
        t.type = QStringLiteral("service");
        t.description = QStringLiteral("Services Multiservice : 2x Photocopie N/B");
        t.amount = 400;
        t.date = toIsoUtc(QDateTime::currentDateTimeUtc());
        t.customerName = QStringLiteral("Client comptoir");
        store.add("transactions", t.toJson());
        ++added;
    }
};

// The fixture is built on the first call only; later calls reuse the same records.
World& world() {
    static World w;
    return w;
}

void BM_OpenScreen(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        // A screen is built and destroyed on each iteration, and the row count is read so the
        // build cannot be optimized away.
        AccountingScreen screen(w.context);
        benchmark::DoNotOptimize(screen.receipts().rowCount());
    }
}
BENCHMARK(BM_OpenScreen)->Unit(benchmark::kMillisecond);

void BM_NewSaleShows(benchmark::State& state) {
    World& w = world();
    AccountingScreen screen(w.context);
    for (auto _ : state) {
        w.addSale(); // the screen takes it in through the store's change signal
        benchmark::DoNotOptimize(screen.receipts().rowCount());
    }
}
BENCHMARK(BM_NewSaleShows)->Unit(benchmark::kMillisecond);

void BM_ChangeCustomer(benchmark::State& state) {
    World& w = world();
    AccountingScreen screen(w.context);
    GroupedInvoice& invoice = screen.groupedInvoice();
    // Even i selects customer 1 + i % 300 and odd i selects everyone: i = 0 gives customer 1, i =
    // 1 gives every customer, and i = 2 gives customer 3.
    qint64 i = 0;
    for (auto _ : state) {
        // A customer, then every customer again: both directions are timed.
        invoice.setCustomer(i % 2 ? std::nullopt : std::optional<qint64>(1 + i % 300));
        benchmark::DoNotOptimize(invoice.rowCount());
        ++i;
    }
}
BENCHMARK(BM_ChangeCustomer)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The offscreen platform is used unless one is already set, so the widgets run without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    world(); // the records are written before any timing starts
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
