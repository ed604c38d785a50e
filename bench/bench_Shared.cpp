// The shop on a shared PostgreSQL database (a throwaway local server, reached
// through its Unix socket): a confirmed sale of five lines from click to
// commit, and four counters, four processes, selling at once.
//
// BM_FourCounters runs this program four more times as counters (argument
// --counter) for KORIVANO_COUNTERS_SECONDS seconds (60 unless set), then
// checks that every sale was kept and every stock is its start minus the
// pieces sold.
#include "core/Accounts.h"
#include "core/AppContext.h"
#include "core/DialogService.h"
#include "core/InitialPasswords.h"
#include "frame/NativeHost.h"
#include "host/Clock.h"
#include "modules/common/logic/CustomerDirectory.h"
#include "modules/shop/logic/ProductCatalog.h"
#include "modules/shop/logic/ShopSale.h"
#include "store/Records.h"
#include "store/Store.h"
#include "store/pg/PgBackend.h"
#include "support/PgCluster.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <cstdio>
#include <cstring>

using namespace korivano;

namespace {

// Number of products seeded in the shared database; sellFive indexes the catalogue modulo this
// value, so the two must agree.
constexpr int kProducts = 500;
// The stock every product starts at; BM_FourCounters counts pieces sold as this value minus each
// current stock, so the seed and that check must use the same number.
constexpr qint64 kStartStock = 1000000;

// Shows nothing and answers yes to every confirmation, so a sale never waits on a person.
struct SilentDialogs final : DialogService {
    void showMessage(const QString&, const QString&) override {}
    bool askConfirmation(const QString&, const QString&) override { return true; }
};

// One counter: its own connection, and the shop's own sale.
struct Counter {
    // Declared first because the initializer list runs in declaration order and accounts and
    // context both take *store; moving it below them would hand them an unopened store.
    std::unique_ptr<Store> store;
    SilentDialogs dialogs;
    NativeHost host;
    SystemClock clock;
    // Must be declared before accounts: the lambda given to Accounts returns it, and login below
    // uses the owner password from it.
    InitialPasswords initial = InitialPasswords::fromPasswords("owner-pass-1", "cashier-pass-1");
    Accounts accounts;
    AppContext context;
    ProductCatalog catalog;
    CustomerDirectory customers;
    ShopSale sale;

    // Each Counter opens its own connection to the target, so two Counters, or two processes,
    // compete on the server like separate counters.
    explicit Counter(const PgTarget& target)
        : store(openSharedStore(target))
        , accounts(*store, clock, [this](QString*) { return std::optional(initial); })
        , context{*store, dialogs, host, clock, accounts}
        , catalog(context)
        , customers(context, CustomerPanelTexts{})
        , sale(context, catalog, customers) {
        // The accounts must exist before login; this runs in every Counter, including each of the
        // four counter processes on the same database.
        accounts.ensureDefaultAccounts();
        accounts.login("admin", "owner-pass-1");
    }

    // Five lines of five products, one piece each; false when refused.
    bool sellFive(int round) {
        // The catalogue as read once at construction; the indices below assume it holds kProducts
        // entries.
        const auto& products = catalog.products();
        // Line k of the whole run sells product k*7 mod 500. Round 0 takes products 0, 7, 14, 21
        // and 28, and round 1 takes 35 to 63. Because 7 and 500 share no factor, 100 consecutive
        // rounds touch every product exactly once.
        for (int line = 0; line < 5; ++line)
            sale.addToShopBasket(products[static_cast<size_t>((round * 5 + line) * 7 % kProducts)].id(),
                                 QStringLiteral("detail"));
        // The basket's five lines are committed as one sale; the result is false when the sale is
        // refused.
        return sale.confirmShopSale();
    }
};

// A function-local static, so the database is created and seeded only on the first call. Every
// benchmark in this process then shares it, while counter processes receive its coordinates on
// their command line instead.
PgTarget& shop() {
    static PgTarget target = [] {
        PgTarget t = test::PgCluster::shared().freshDatabase();
        const std::unique_ptr<Store> store = openSharedStore(t);
        // All 500 inserts in a single transaction.
        store->transaction([&] {
            for (int i = 0; i < kProducts; ++i)
                store->add("products", Json{{"name", "Cahier " + std::to_string(i)},
                                            {"category", "Fourniture"},
                                            {"price", 200 + i % 50 * 15},
                                            {"purchasePrice", 100},
                                            {"stock", kStartStock},
                                            {"unitsPerWholesale", 12},
                                            {"wholesalePrice", 2000}});
        });
        // The seeding connection closes when the lambda returns; only the target is kept.
        return t;
    }();
    return target;
}

// One counter, one complete five-line sale per iteration; round advances so successive sales take
// different products.
void BM_SharedShopSale5Lines(benchmark::State& state) {
    Counter counter(shop());
    int round = 0;
    for (auto _ : state) {
        if (!counter.sellFive(round++))
            state.SkipWithError("sale refused");
        // Events queued by the sale are handled inside the timed iteration.
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_SharedShopSale5Lines)->Unit(benchmark::kMillisecond);

// From one counter's sale to the other counter's store telling its screens:
// the commit's notice crossing the server (target: within a second).
void BM_OtherCounterHearsTheSale(benchmark::State& state) {
    // Two connections to the same database: the seller commits, and the other only listens.
    Counter seller(shop());
    const std::unique_ptr<Store> other = openSharedStore(shop());
    bool heard = false;
    // heard latches true once any change set naming transactions arrives; the lambda runs on the
    // other store's changed signal while events are processed below.
    QObject::connect(other.get(), &Store::changed, other.get(), [&](const QSet<QString>& tables) {
        heard = heard || tables.contains(QStringLiteral("transactions"));
    });
    int round = 0;
    for (auto _ : state) {
        // Reset before each sale, so the wait below times this sale's notice.
        heard = false;
        if (!seller.sellFive(round++))
            state.SkipWithError("sale refused");
        QElapsedTimer waited;
        waited.start();
        // Waits at most 5 s; each processEvents call blocks up to 50 ms for events instead of
        // spinning.
        while (!heard && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (!heard)
            state.SkipWithError("the other counter heard nothing within 5 s");
    }
}
// Real time, because the iteration is mostly spent waiting on the server, not on the CPU.
BENCHMARK(BM_OtherCounterHearsTheSale)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FourCounters(benchmark::State& state) {
    const PgTarget& target = shop();
    // Run length for the counter processes, 60 s when the variable is unset.
    const int seconds = qEnvironmentVariableIsSet("KORIVANO_COUNTERS_SECONDS")
                            ? qEnvironmentVariableIntValue("KORIVANO_COUNTERS_SECONDS")
                            : 60;
    for (auto _ : state) {
        const std::unique_ptr<Store> store = openSharedStore(target);
        // The shared database may already hold sales from the other benchmarks in this process, so
        // both checks compare differences from this starting point.
        const int64_t salesBefore = store->count("transactions");
        // Sums start minus current stock over all products: a product left at 999,990 adds 10.
        auto piecesSold = [&] {
            qint64 pieces = 0;
            for (const Record& p : store->all("products"))
                pieces += kStartStock - static_cast<qint64>(numberField(p, "stock"));
            return pieces;
        };
        const qint64 piecesBefore = piecesSold();
        std::vector<std::unique_ptr<QProcess>> counters;
        for (int i = 0; i < 4; ++i) {
            auto p = std::make_unique<QProcess>();
            // Starts this same executable in counter mode; the argument order must match the argv
            // indices runCounter reads, and i becomes the counter's round offset.
            p->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--counter"), target.host, QString::number(target.port), target.database,
                      target.user, QString::number(seconds), QString::number(i)});
            counters.push_back(std::move(p));
        }
        qint64 sold = 0, refused = 0;
        for (auto& p : counters) {
            // No timeout: each counter stops on its own after the given seconds.
            p->waitForFinished(-1);
            // Counter output is "sold refused", split on the space.
            const QStringList out = QString::fromUtf8(p->readAllStandardOutput()).split(u' ');
            // A crashed counter or short output ends the benchmark at once, without checking the
            // totals.
            if (p->exitCode() != 0 || out.size() < 2) {
                state.SkipWithError("a counter failed");
                return;
            }
            sold += out[0].toLongLong();
            refused += out[1].toLongLong();
        }
        // Rows actually added while the counters ran.
        const int64_t kept = store->count("transactions") - salesBefore;
        const qint64 pieces = piecesSold() - piecesBefore;
        state.counters["sales"] = static_cast<double>(sold);
        state.counters["refused"] = static_cast<double>(refused);
        // Divided by the configured duration, not by the measured wall time.
        state.counters["sales_per_s"] = static_cast<double>(sold) / seconds;
        // Sales a counter reported as confirmed that have no row in the database.
        state.counters["lost"] = static_cast<double>(sold - kept);
        if (kept != sold)
            state.SkipWithError("a sale was lost");
        // Every sale is five pieces.
        state.counters["stock_matches"] = pieces == 5 * kept ? 1 : 0;
        if (pieces != 5 * kept)
            state.SkipWithError("a stock is not its start minus the pieces sold");
    }
}
// One iteration: a single run of the whole four-counter experiment.
BENCHMARK(BM_FourCounters)->Unit(benchmark::kSecond)->Iterations(1);

// A counter process: sells for the given seconds and prints "sold refused".
int runCounter(char** argv) {
    // argv[1] is --counter; argv[2] to argv[7] follow the order in which BM_FourCounters passes
    // them.
    PgTarget target;
    target.host = QString::fromLocal8Bit(argv[2]);
    target.port = std::atoi(argv[3]);
    target.database = QString::fromLocal8Bit(argv[4]);
    target.user = QString::fromLocal8Bit(argv[5]);
    // The throwaway cluster's Unix socket: no TLS to verify or bind to.
    target.sslmode = QStringLiteral("disable");
    target.channelBinding = QStringLiteral("disable");
    // Seconds to sell, then the round offset that shifts this counter's starting round by 1,000
    // per counter.
    const int seconds = std::atoi(argv[6]);
    const int offset = std::atoi(argv[7]);
    Counter counter(target);
    qint64 sold = 0, refused = 0;
    QElapsedTimer clock;
    clock.start();
    // Sells back to back until the time is up; the elapsed time is checked only between sales, so
    // the last sale may run past the limit.
    for (int round = offset * 1000; clock.elapsed() < seconds * 1000; ++round)
        (counter.sellFive(round) ? sold : refused)++;
    // No newline is written; the parent splits the output on the single space.
    std::printf("%lld %lld", static_cast<long long>(sold), static_cast<long long>(refused));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Set before QApplication is built, so no display is needed; the counter processes started
    // later inherit this environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Eight arguments: the program, --counter and six values. Counter mode never reaches the
    // benchmark library.
    if (argc == 8 && std::strcmp(argv[1], "--counter") == 0)
        return runCounter(argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
