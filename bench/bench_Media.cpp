// The videoclub screen over a large shop: 10,000 media of which 2,000 carry a
// 200 kB poster, 20,000 rentals and 100,000 transactions. Opening the screen,
// one search keystroke in each catalogue view, scrolling the whole rental
// catalogue (with the number of poster decodings), confirming a rental of three
// media, and the process's peak memory with the catalogue open.
#include "core/Accounts.h"
#include "core/AppContext.h"
#include "core/DialogService.h"
#include "core/InitialPasswords.h"
#include "frame/NativeHost.h"
#include "host/Clock.h"
#include "modules/common/logic/CustomerDirectory.h"
#include "modules/media/MediaScreen.h"
#include "modules/media/PosterCache.h"
#include "modules/media/logic/MediaCardModel.h"
#include "modules/media/logic/MediaCatalog.h"
#include "modules/media/logic/RentalDesk.h"
#include "store/Records.h"
#include "store/Seed.h"
#include "store/Store.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QListView>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>

using namespace korivano;

namespace {

struct SilentDialogs final : DialogService {
    void showMessage(const QString&, const QString&) override {}
    bool askConfirmation(const QString&, const QString&) override { return true; }
};

// A noisy photograph-like JPEG of about 200 kB, as a data URL.
QString poster(int seed) {
    // Each pixel takes its red from x and the seed, its green from y, and its blue at random
    // between 80 and 175. The generator is seeded, so a given seed always yields the same picture.
    QImage image(900, 1300, QImage::Format_RGB32);
    QRandomGenerator random(static_cast<quint32>(seed));
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb((x + seed) % 256, (y * 3) % 256, static_cast<int>(random.bounded(96)) + 80);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Saved at quality 50 and wrapped in base64 as a data URL, the form later stored in
    // posterBase64.
    image.save(&buffer, "JPEG", 50);
    return QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(bytes.toBase64());
}

// Reads the VmHWM line of /proc/self/status, the process's peak resident size in kilobytes: from
// "VmHWM:   123456 kB" it takes 123456. Returns 0 when the file or the line is absent, as on
// systems other than Linux.
long peakKilobytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

struct World {
    QTemporaryDir dir;
    Store store{dir.filePath("KorivanoDB.sqlite")};
    SilentDialogs dialogs;
    NativeHost host;
    SystemClock clock;
    InitialPasswords initial = InitialPasswords::fromPasswords("owner-pass-1", "cashier-pass-1");
    Accounts accounts{store, clock, [this](QString*) { return std::optional(initial); }};
    AppContext context{store, dialogs, host, clock, accounts};
    // The length of one poster's data URL, reported by BM_OpenScreen.
    qint64 posterBytes = 0;

    World() {
        // Defaults are seeded and the owner signs in before the catalogue is filled.
        seedDefaults(store, clock.now(), clock.now());
        accounts.ensureDefaultAccounts();
        accounts.login("admin", "owner-pass-1");
        const char* categories[] = {"Film", "Dessin Animé", "Clip"};
        const char* languages[] = {"Français", "Malagasy", "Anglais", ""};
        // A few distinct pictures, so that no decoder cache hides the work.
        std::vector<std::string> posters;
        // Eight pictures are shared by 2,000 media. Media i with i % 5 == 0 gets picture (i / 5) %
        // 8, so i = 0 and i = 40 share picture 0, while i = 5 takes picture 1.
        for (int i = 0; i < 8; ++i)
            posters.push_back(poster(i).toStdString());
        posterBytes = static_cast<qint64>(posters[0].size());
        store.transaction([&] {
            for (int i = 0; i < 10000; ++i) {
                Media m;
                // The first number repeats every 97 media, so a query such as "titre 42" matches
                // many rows.
                m.title = QStringLiteral("Titre %1 %2").arg(i % 97).arg(i);
                m.category = QString::fromUtf8(categories[i % 3]);
                m.language = QString::fromUtf8(languages[i % 4]);
                m.rentalPrice = 300 + (i % 8) * 100;
                m.salePrice = 1000 + (i % 5) * 500;
                Json record = m.toJson();
                if (i % 5 == 0)
                    record["posterBase64"] = posters[size_t(i / 5) % posters.size()];
                store.add("medias", std::move(record));
            }
            for (int i = 0; i < 200; ++i)
                store.add("customers", Customer{std::nullopt,
                                                QStringLiteral("Client %1").arg(i),
                                                {},
                                                QStringLiteral("Lot %1").arg(i),
                                                {},
                                                toIsoUtc(clock.now())}
                                           .toJson());
            const QDateTime start(QDate(2022, 1, 1), QTime(9, 0), Qt::UTC);
            // Rentals are 3,000 seconds apart, each due back one day after it starts, and one in
            // ten stays active. 7 shares no factor with 10,000, so each media id from 1 to 10,000
            // is rented exactly twice; customers cycle from 1 to 200.
            for (int i = 0; i < 20000; ++i) {
                Rental r;
                r.mediaId = 1 + (i * 7) % 10000;
                r.customerId = 1 + i % 200;
                r.customerName = QStringLiteral("Client %1").arg(i % 200);
                r.rentDate = toIsoUtc(start.addSecs(i * 3000LL));
                r.expectedReturnDate = toIsoUtc(start.addSecs(i * 3000LL + 86400));
                r.status = i % 10 == 0 ? QStringLiteral("active") : QStringLiteral("returned");
                store.add("rentals", r.toJson());
            }
            // Transactions are ten minutes apart, and odd i are videoclub sales. The category is
            // the sale one when i % 4 == 1 and the rental one otherwise.
            for (int i = 0; i < 100000; ++i) {
                Transaction t;
                t.type = i % 2 ? QStringLiteral("videoclub") : QStringLiteral("service");
                t.category = i % 4 == 1 ? QStringLiteral("VENTE FILMS, DESSINS ANIMÉS & CLIPS")
                                        : QStringLiteral("LOCATION FILMS, DESSINS ANIMÉS & CLIPS");
                t.description = QStringLiteral("Vente : 1x Titre %1").arg(i % 97);
                t.amount = 1000 + (i % 7) * 500;
                t.date = toIsoUtc(start.addSecs(i * 600LL));
                t.customerName = QStringLiteral("Client comptoir");
                store.add("transactions", t.toJson());
            }
        });
    }
};

World& world() {
    static World w;
    return w;
}

// Lets the shown screen lay itself out and paint.
void settle() {
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// Each call opens a new screen at a fixed size, shown and laid out; the unique_ptr closes the
// screen when dropped.
std::unique_ptr<MediaScreen> openScreen() {
    auto screen = std::make_unique<MediaScreen>(world().context);
    screen->resize(1240, 900);
    screen->show();
    settle();
    return screen;
}

void BM_OpenScreen(benchmark::State& state) {
    world();
    for (auto _ : state) {
        auto screen = openScreen();
        benchmark::DoNotOptimize(screen.get());
    }
    state.counters["posterBytes"] = static_cast<double>(world().posterBytes);
}
// Five iterations only, each opening the full screen over the whole data set.
BENCHMARK(BM_OpenScreen)->Unit(benchmark::kMillisecond)->Iterations(5);

// One screen stays open; each iteration sets the next query of the cycle and lets the view lay out
// and paint.
void searchKeystroke(benchmark::State& state, const char* viewName, int subTab) {
    auto screen = openScreen();
    screen->showSubTab(subTab);
    settle();
    auto* view = screen->findChild<QListView*>(QString::fromLatin1(viewName));
    auto* model = qobject_cast<MediaCardModel*>(view->model());
    // The queries grow and shrink as typing does, and the empty one clears the search at the end
    // of every ten.
    const QString queries[] = {"t",       "ti",  "tit", "titre 4",  "titre 42",
                               "titre 4", "tit", "500", "malagasy", ""};
    int i = 0;
    for (auto _ : state) {
        model->setSearch(queries[i++ % 10]);
        settle(); // the view lays out and paints the new rows
        benchmark::DoNotOptimize(model->rowCount());
    }
}
void BM_SearchKeystrokeRental(benchmark::State& state) {
    searchKeystroke(state, "rentalCatalogue", 0);
}
void BM_SearchKeystrokeSale(benchmark::State& state) {
    searchKeystroke(state, "saleCatalogue", 1);
}
BENCHMARK(BM_SearchKeystrokeRental)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchKeystrokeSale)->Unit(benchmark::kMillisecond);

void BM_ScrollWholeRentalCatalogue(benchmark::State& state) {
    auto screen = openScreen();
    auto* view = screen->findChild<QListView*>(QStringLiteral("rentalCatalogue"));
    QScrollBar* bar = view->verticalScrollBar();
    int before = 0;
    int frames = 0;
    for (auto _ : state) {
        before = screen->posters().decodeCount();
        // The view moves half a viewport per frame from the top to the maximum and repaints at
        // once each time, so every row is painted during a pass.
        for (int y = 0; y <= bar->maximum(); y += view->viewport()->height() / 2) {
            bar->setValue(y);
            view->viewport()->repaint();
            ++frames;
        }
    }
    // frames adds up over all iterations, while decodes counts only the last pass, because before
    // is reset each iteration; with a single iteration, both describe one pass.
    state.counters["frames"] = frames;
    state.counters["decodes"] = screen->posters().decodeCount() - before;
    // 2,000 of the media carry a poster, every fifth of the 10,000.
    state.counters["posters"] = 2000;
    state.counters["peakMB"] = static_cast<double>(peakKilobytes()) / 1024.0;
}
BENCHMARK(BM_ScrollWholeRentalCatalogue)->Unit(benchmark::kMillisecond)->Iterations(1);

// The desk is built on its own catalogue and customer directory, with no screen, and renter 1 is
// chosen once.
void BM_ConfirmRentalOf3(benchmark::State& state) {
    World& w = world();
    MediaCatalog catalog(w.context);
    CustomerDirectory customers(w.context, {});
    RentalDesk desk(w.context, catalog, customers);
    desk.chooseRenter(1);
    for (auto _ : state) {
        state.PauseTiming();
        // Three media are selected outside the timing, so only the confirmation that follows is
        // measured.
        for (qint64 id : {11, 22, 33})
            desk.toggleMedia(*catalog.find(id));
        state.ResumeTiming();
        if (!desk.confirmRental())
            state.SkipWithError("rental refused");
    }
}
BENCHMARK(BM_ConfirmRentalOf3)->Unit(benchmark::kMillisecond);

// VmHWM is the peak of the whole process so far, so this figure also covers what earlier
// benchmarks in the same run allocated.
void BM_PeakMemoryWithCatalogueOpen(benchmark::State& state) {
    auto screen = openScreen();
    for (auto _ : state)
        benchmark::DoNotOptimize(screen.get());
    state.counters["peakMB"] = static_cast<double>(peakKilobytes()) / 1024.0;
}
BENCHMARK(BM_PeakMemoryWithCatalogueOpen)->Iterations(1);

} // namespace

// An existing QT_QPA_PLATFORM is kept, with offscreen as the default; it is set before
// QApplication is built.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
