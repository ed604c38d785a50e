// The cyber screen: one tick of its stopwatches with 60 PCs of which 40 run,
// and cashing in one connection with 100,000 transactions stored, the whole
// screen open (cards and history).
#include "core/Accounts.h"
#include "core/AppContext.h"
#include "core/DialogService.h"
#include "core/InitialPasswords.h"
#include "frame/NativeHost.h"
#include "frame/Resources.h"
#include "host/Clock.h"
#include "modules/cyber/CyberScreen.h"
#include "modules/cyber/logic/CyberPost.h"
#include "store/Seed.h"
#include "store/Store.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTimer>

using namespace korivano;

namespace {

// Dialogs that stay silent and confirm everything, so no modal window stops a timed loop.
struct SilentDialogs final : DialogService {
    void showMessage(const QString&, const QString&) override {}
    bool askConfirmation(const QString&, const QString&) override { return true; }
};

// A clock moved by hand, one second per tick.
struct ManualClock final : Clock {
    // The clock starts at a fixed instant, and only the benchmarks move it, so every elapsed time
    // is known in advance.
    QDateTime at{QDate(2024, 5, 1), QTime(8, 0), Qt::UTC};
    QDateTime now() const override { return at; }
};

struct World {
    QTemporaryDir dir;
    Store store{dir.filePath("KorivanoDB.sqlite")};
    SilentDialogs dialogs;
    NativeHost host;
    ManualClock clock;
    // No initial passwords are given here, and nobody signs in.
    Accounts accounts{store, clock, [](QString*) { return std::optional<InitialPasswords>(); }};
    AppContext context{store, dialogs, host, clock, accounts};

    World(int machines, int running, int transactions) {
        seedDefaults(store, clock.now(), clock.now());
        // Transactions are 900 seconds apart from this start, so 100,000 of them span about 1,042
        // days.
        const QDateTime start(QDate(2021, 1, 1), QTime(8, 0), Qt::UTC);
        store.transaction([&] {
            static const char* const types[] = {"service", "boutique", "videoclub", "cyber"};
            for (int i = 0; i < transactions; ++i)
                store.add("transactions",
                          Json{{"type", types[i % 4]},
                               {"description", "Connexion cyber PC 07 - 45:00 (45 minutes)"},
                               {"amount", 4500},
                               {"date", toIsoUtc(start.addSecs(static_cast<qint64>(i) * 900)).toStdString()},
                               {"customerName", "PC 07"},
                               {"category", "CYBER"}});
            // Machines with i below running are started 60 * i seconds before now. The others are
            // stopped with 30 * i seconds already counted; for example, PC 46 (i = 45) holds 1,350
            // seconds.
            for (int i = 0; i < machines; ++i) {
                const bool runs = i < running;
                store.add(
                    "cyberMachines",
                    Json{{"pcNumber",
                          QStringLiteral("PC %1").arg(i + 1, 2, 10, QLatin1Char('0')).toStdString()},
                         {"isRunning", runs},
                         {"startedAt", runs ? toIsoUtc(clock.now().addSecs(-60 * i)).toStdString() : ""},
                         {"elapsedSeconds", runs ? 0 : 30 * i},
                         {"createdAt", toIsoUtc(clock.now()).toStdString()},
                         {"updatedAt", toIsoUtc(clock.now()).toStdString()}});
            }
        });
    }
};

// Deferred deletions are flushed first, so widgets the screen removed are really gone before
// timing. Three rounds are used because handling events can post more of them.
void settle() {
    for (int i = 0; i < 3; ++i) {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
}

// The screen as the main window holds it: in a scroll area; tall enough to
// show every card when asked.
struct ShownScreen {
    // setWidget gives the area ownership of the screen, so destroying area also destroys the
    // screen.
    QScrollArea area;
    CyberScreen* screen;
    ShownScreen(World& world, QSize size)
        : screen(new CyberScreen(world.context)) {
        // The timer is stopped so ticks happen only where the loop calls them, once per iteration.
        screen->timer().stop(); // the benchmark ticks by hand
        // The screen takes the area's size, so a height of 6,000 pixels puts every card on screen
        // at once.
        area.setWidgetResizable(true);
        area.setWidget(screen);
        area.resize(size);
        area.show();
        settle();
    }
};

void tick(benchmark::State& state, QSize size) {
    // A new World is built for each benchmark, with no transactions, so only the 60 machines are
    // loaded.
    World world(60, 40, 0);
    ShownScreen shown(world, size);
    for (auto _ : state) {
        // The clock moves one second per iteration, before the post's tick reads it.
        world.clock.at = world.clock.at.addSecs(1);
        shown.screen->post().tick();
        QApplication::processEvents(); // the repaint of the labels that changed
    }
}

void BM_Tick60Pcs40Running(benchmark::State& state) {
    tick(state, {1280, 820});
}
BENCHMARK(BM_Tick60Pcs40Running)->Unit(benchmark::kMicrosecond);

void BM_Tick60Pcs40RunningAllCardsInView(benchmark::State& state) {
    tick(state, {1280, 6000});
}
BENCHMARK(BM_Tick60Pcs40RunningAllCardsInView)->Unit(benchmark::kMicrosecond);

void BM_CashIn100kTransactions(benchmark::State& state) {
    // Static, so the 100,000 transactions are inserted only once, even though the benchmark
    // library calls this function more than once.
    static World world(60, 40, 100000);
    ShownScreen shown(world, {1280, 820});
    CyberPost& post = shown.screen->post();
    // The first listed machine's id is read once, so every iteration cashes in the same PC.
    const qint64 id = *post.machines().front().id;
    for (auto _ : state) {
        state.PauseTiming();
        // The clock moves 300 seconds before the start and 600 after it, so each cashed connection
        // has lasted ten minutes; all of this stays outside the timing.
        world.clock.at = world.clock.at.addSecs(300);
        post.startMachine(id);
        world.clock.at = world.clock.at.addSecs(600);
        settle();
        state.ResumeTiming();
        post.cashInMachine(id); // the history and the cards take it in through the store's signal
        QApplication::processEvents();
    }
}
BENCHMARK(BM_CashIn100kTransactions)->Unit(benchmark::kMillisecond);

} // namespace

// An existing platform choice is kept, with offscreen as the default. The application stylesheet
// is set so the cards are painted with its styles.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setStyleSheet(resources::styleSheet());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
