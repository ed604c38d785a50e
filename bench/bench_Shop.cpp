// The office-supplies screen over 5,000 products and 100,000 sales: opening it,
// one search keystroke in the inventory and in the tiles, and a confirmed sale
// of five lines with every open list following the store.
#include "core/Accounts.h"
#include "core/AppContext.h"
#include "core/DialogService.h"
#include "core/InitialPasswords.h"
#include "frame/NativeHost.h"
#include "host/Clock.h"
#include "modules/common/logic/SalesHistory.h"
#include "modules/shop/ShopScreen.h"
#include "modules/shop/logic/InventoryTable.h"
#include "modules/shop/logic/ProductCatalog.h"
#include "modules/shop/logic/ProductTiles.h"
#include "modules/shop/logic/ShopSale.h"
#include "store/Store.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

using namespace korivano;

namespace {

// Shows nothing and confirms everything, so confirmShopSale never blocks on a dialog.
struct SilentDialogs final : DialogService {
    void showMessage(const QString&, const QString&) override {}
    bool askConfirmation(const QString&, const QString&) override { return true; }
};

// Members are built in declaration order: the temporary folder before the SQLite store inside it,
// initial before accounts, whose lambda returns it, and accounts before context.
struct World {
    QTemporaryDir dir;
    Store store{dir.filePath("KorivanoDB.sqlite")};
    SilentDialogs dialogs;
    NativeHost host;
    SystemClock clock;
    InitialPasswords initial = InitialPasswords::fromPasswords("owner-pass-1", "cashier-pass-1");
    Accounts accounts{store, clock, [this](QString*) { return std::optional(initial); }};
    AppContext context{store, dialogs, host, clock, accounts};

    // Seeds 5,000 products and 100,000 shop sales in one transaction, then logs the owner in.
    World() {
        // Fourteen words, chosen by i % 14: product 15 is "Stylo modèle 15".
        const char* words[] = {"Cahier",    "Stylo",   "Rame",     "Classeur", "Chemise",
                               "Enveloppe", "Crayon",  "Gomme",    "Règle",    "Agrafeuse",
                               "Cartouche", "Clé USB", "Marqueur", "Étiquette"};
        const QDateTime start(QDate(2023, 1, 1), QTime(8, 0), Qt::UTC);
        store.transaction([&] {
            for (int i = 0; i < 5000; ++i) {
                Product p;
                p.name = QStringLiteral("%1 modèle %2").arg(QString::fromUtf8(words[i % 14])).arg(i);
                // Every third product, with i a multiple of 3, is Bureautique; the rest are
                // Fourniture.
                p.category = i % 3 ? QStringLiteral("Fourniture") : QStringLiteral("Bureautique");
                p.purchasePrice = 100 + i % 50 * 10;
                // The sale price cycles every 50 products, from 200 to 935; the wholesale price is
                // eleven times it.
                p.price = 200 + i % 50 * 15;
                p.stock = 1000000000; // never runs out during the timed sales
                p.unitsPerWholesale = 12;
                p.wholesalePrice = p.price * 11;
                // Creation dates are spread over 400 days from the start.
                p.createdAt = toIsoUtc(start.addDays(i % 400));
                p.updatedAt = p.createdAt;
                store.add("products", p.toJson());
            }
            // Sales are ten minutes apart, so the last is about 694 days after the start. Amounts
            // cycle from 13,500 to 14,300, and every third sale names a customer.
            for (int i = 0; i < 100000; ++i)
                store.add("transactions",
                          Json{{"type", "boutique"},
                               {"description",
                                "Fournitures de bureau : 2 Paquet x Cahier modèle 14, 5 Pièce x Gomme"},
                               {"amount", 13500 + (i % 9) * 100},
                               {"date", toIsoUtc(start.addSecs(static_cast<qint64>(i) * 600)).toStdString()},
                               {"customerName", i % 3 ? "Client comptoir" : "Papeterie Centrale - Rakoto"},
                               {"category", "FOURNITURES DE BUREAU"}});
        });
        // The accounts must exist before the owner can log in.
        accounts.ensureDefaultAccounts();
        accounts.login("admin", "owner-pass-1");
    }
};

// Built once and shared by every benchmark; main calls it before any timing.
World& world() {
    static World w;
    return w;
}

// The screen opened again: the store's catalogue is already read. A first
// opening adds BM_OpenCatalog.
void BM_OpenScreen(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        // Each iteration builds the whole screen and then discards it.
        ShopScreen screen(w.context);
        benchmark::DoNotOptimize(screen.tiles().rowCount());
    }
}
BENCHMARK(BM_OpenScreen)->Unit(benchmark::kMillisecond);

void BM_OpenCatalog(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        // Reads the full catalogue from the store again on each iteration.
        ProductCatalog catalog(w.context);
        benchmark::DoNotOptimize(catalog.products().size());
    }
}
BENCHMARK(BM_OpenCatalog)->Unit(benchmark::kMillisecond);

void BM_OpenHistory(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        // The history of the "boutique" type, which is the type of every seeded sale.
        SalesHistory history(w.context, "boutique", {});
        benchmark::DoNotOptimize(history.rowCount());
    }
}
BENCHMARK(BM_OpenHistory)->Unit(benchmark::kMillisecond);

void BM_InventorySearchKeystroke(benchmark::State& state) {
    World& w = world();
    // The catalogue is read once, outside the timing, so only the search itself is measured.
    ProductCatalog catalog(w.context);
    InventoryTable inventory(catalog);
    const QString queries[] = {"c", "ca", "cah", "1500", "04/03", "modèle 49"};
    // Iterations cycle through the six queries, so each timed step changes the search text.
    int i = 0;
    for (auto _ : state) {
        inventory.setSearch(queries[i++ % 6]);
        benchmark::DoNotOptimize(inventory.rowCount());
    }
}
BENCHMARK(BM_InventorySearchKeystroke)->Unit(benchmark::kMillisecond);

void BM_TileSearchKeystroke(benchmark::State& state) {
    World& w = world();
    ProductCatalog catalog(w.context);
    // The tiles follow a catalogue read once before timing.
    ProductTiles tiles(catalog);
    const QString queries[] = {"s", "st", "sty", "bureautique", "350", "modèle 49"};
    int i = 0;
    for (auto _ : state) {
        tiles.setSearch(queries[i++ % 6]);
        benchmark::DoNotOptimize(tiles.rowCount());
    }
}
BENCHMARK(BM_TileSearchKeystroke)->Unit(benchmark::kMillisecond);

// The whole screen is open, so that the tiles, the inventory, the history and
// the basket all take the sale in before the timing stops.
void BM_ConfirmSale5Lines(benchmark::State& state) {
    World& w = world();
    ShopScreen screen(w.context);
    // Both tabs are shown once before timing, so their views exist and follow the store during
    // each sale.
    screen.showTab("stock");
    screen.showTab("vente");
    // A reference into the screen's catalogue; the indices below assume 5,000 products.
    const auto& products = screen.catalog().products();
    int round = 0;
    for (auto _ : state) {
        for (int line = 0; line < 5; ++line) {
            // Line k sells product k*7 mod 5,000; since 7 and 5,000 share no factor, a product
            // repeats only after 1,000 rounds.
            const qint64 id = products[static_cast<size_t>((round * 5 + line) * 7 % 5000)].id();
            screen.sale().addToShopBasket(id, line % 2 ? "wholesale" : "detail");
        }
        ++round;
        if (!screen.sale().confirmShopSale())
            state.SkipWithError("sale refused");
        // What the event loop does next (layouts, the view's updates) belongs to the sale.
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_ConfirmSale5Lines)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Set before QApplication is built, so the screens need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    world(); // the records are written before any timing starts
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
