// A scan at the counter over 5,000 products and 10,000 media, every item with
// a barcode: from the scanner's Enter to the line shown in the basket, and the
// same with the thirteen keystrokes the scanner types before it (each one a
// search of the tiles, as typing by hand). Both screens are open and shown.
#include "core/Accounts.h"
#include "core/AppContext.h"
#include "core/DialogService.h"
#include "core/InitialPasswords.h"
#include "frame/NativeHost.h"
#include "host/Clock.h"
#include "modules/media/MediaScreen.h"
#include "modules/media/logic/RentalDesk.h"
#include "modules/shop/logic/ShopSale.h"
#include "modules/shop/ShopScreen.h"
#include "store/Records.h"
#include "store/Store.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>

using namespace korivano;

namespace {

// Dialogs that show nothing and answer yes to every confirmation, so no message or question waits
// for a click inside a timed loop.
struct SilentDialogs final : DialogService {
    void showMessage(const QString&, const QString&) override {}
    bool askConfirmation(const QString&, const QString&) override { return true; }
};

// An EAN-13 of the given number, check digit included.
QString ean13(qint64 n) {
    // Twelve digits: the fixed "200", then n padded with zeros to nine places. The values of n
    // used here, 0 to 109,999, keep every code twelve digits long and distinct.
    QString digits = QStringLiteral("200%1").arg(n, 9, 10, QLatin1Char('0'));
    int sum = 0;
    // The EAN weights are 1 on even positions and 3 on odd ones, counted from the left over the
    // first twelve digits.
    for (int i = 0; i < 12; ++i)
        sum += (digits.at(i).unicode() - '0') * (i % 2 ? 3 : 1);
    // The check digit brings the weighted sum up to a multiple of ten. For n = 0 the digits sum to
    // 2, so the digit is (10 - 2) % 10 = 8, giving 2000000000008.
    return digits + QChar(u'0' + (10 - sum % 10) % 10);
}

// The database and context that both screens open. It is built once through world(), so its
// seeding is never timed.
struct World {
    QTemporaryDir dir;
    // dir is declared before store, so the folder exists when the database file is opened and is
    // removed only after the store is gone.
    Store store{dir.filePath("KorivanoDB.sqlite")};
    SilentDialogs dialogs;
    NativeHost host;
    SystemClock clock;
    InitialPasswords initial = InitialPasswords::fromPasswords("owner-pass-1", "cashier-pass-1");
    // The callback gives Accounts the fixed initial passwords; initial is declared above, so it is
    // built before accounts.
    Accounts accounts{store, clock, [this](QString*) { return std::optional(initial); }};
    AppContext context{store, dialogs, host, clock, accounts};

    World() {
        store.transaction([&] {
            for (int i = 0; i < 5000; ++i) {
                Product p;
                p.name = QStringLiteral("Article modèle %1").arg(i);
                p.price = 200 + i % 50 * 15;
                // The stock is large enough that repeated scans of the same products never run it
                // out.
                p.stock = 1000000000;
                p.unitsPerWholesale = 12;
                // Products take the codes for 0 to 4999 and media those for 100000 to 109999, so
                // no barcode is shared between the two tables.
                p.barcode = ean13(i);
                store.add("products", p.toJson());
            }
            for (int i = 0; i < 10000; ++i) {
                Media m;
                m.title = QStringLiteral("Film numéro %1").arg(i);
                m.category = QStringLiteral("Film");
                m.language = QStringLiteral("Français");
                m.rentalPrice = 500;
                m.salePrice = 1000;
                m.barcode = ean13(100000 + i);
                store.add("medias", m.toJson());
            }
        });
        // The default accounts are created first, then the owner signs in with the initial
        // password set above.
        accounts.ensureDefaultAccounts();
        accounts.login("admin", "owner-pass-1");
    }
};

// A function-local static, built on the first call; main makes that call before any benchmark
// runs.
World& world() {
    static World w;
    return w;
}

void BM_ShopScanEnterToLine(benchmark::State& state) {
    World& w = world();
    ShopScreen screen(w.context);
    screen.resize(1400, 1000);
    screen.show();
    QCoreApplication::processEvents();
    auto* search = screen.findChild<QLineEdit*>("tileSearch");
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Outside the timing, the basket is emptied once it holds 20 lines, so each scan adds to a
        // short basket. The lines are copied first because removeProduct changes the list being
        // walked.
        if (screen.sale().lines().size() >= 20)
            for (const ShopSale::Line& line : std::vector(screen.sale().lines()))
                screen.sale().removeProduct(line.id);
        QCoreApplication::processEvents();
        // 37 shares no factor with 5000, so i = 0, 1, 2 scan products 0, 37 and 74, and every
        // product comes once before any repeats.
        search->setText(ean13((i++ * 37) % 5000));
        // The screen reacts to the new text here, untimed, so only the Enter and what follows it
        // is measured.
        QCoreApplication::processEvents();
        state.ResumeTiming();
        Q_EMIT search->returnPressed();
        QCoreApplication::processEvents(); // the basket's line drawn
    }
    // The check takes an emptied search field as the sign that the last scan was taken; text left
    // there marks the run as failed.
    if (!search->text().isEmpty())
        state.SkipWithError("scan not taken");
}
BENCHMARK(BM_ShopScanEnterToLine)->Unit(benchmark::kMillisecond);

// Unlike the first benchmark, the timing here covers thirteen setText calls, each a longer prefix
// of the code, and then the Enter.
void BM_ShopScanTypedAndEnter(benchmark::State& state) {
    World& w = world();
    ShopScreen screen(w.context);
    screen.resize(1400, 1000);
    screen.show();
    QCoreApplication::processEvents();
    auto* search = screen.findChild<QLineEdit*>("tileSearch");
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (screen.sale().lines().size() >= 20)
            for (const ShopSale::Line& line : std::vector(screen.sale().lines()))
                screen.sale().removeProduct(line.id);
        QCoreApplication::processEvents();
        const QString code = ean13((i++ * 37) % 5000);
        state.ResumeTiming();
        // k runs from 1 to 13, so the field holds "2", "20", "200" and so on, up to the whole
        // code.
        for (qsizetype k = 1; k <= code.size(); ++k)
            search->setText(code.left(k));
        Q_EMIT search->returnPressed();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_ShopScanTypedAndEnter)->Unit(benchmark::kMillisecond);

// The same scan on the media screen's rental page, using the media codes 100000 + (i * 37) %
// 10000.
void BM_MediaScanEnterToLine(benchmark::State& state) {
    World& w = world();
    MediaScreen screen(w.context);
    screen.resize(1400, 1000);
    screen.show();
    screen.showTab(0); // the catalogue, its "Location" page
    screen.showSubTab(0);
    QCoreApplication::processEvents();
    auto* search = screen.findChild<QLineEdit*>("rentalSearch");
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (screen.rentalDesk().rentalBasket().size() >= 20)
            for (const auto& entry : std::vector(screen.rentalDesk().rentalBasket()))
                screen.rentalDesk().removeMedia(entry.id);
        search->setText(ean13(100000 + (i++ * 37) % 10000));
        QCoreApplication::processEvents();
        state.ResumeTiming();
        Q_EMIT search->returnPressed();
        QCoreApplication::processEvents();
    }
    if (!search->text().isEmpty())
        state.SkipWithError("scan not taken");
}
BENCHMARK(BM_MediaScanEnterToLine)->Unit(benchmark::kMillisecond);

} // namespace

// The offscreen platform must be set before QApplication exists, so the screens paint without a
// display; world() then seeds the database before the first timed loop.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    world();
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
