// The program's start, from exec to the first paint of the login card, over a
// database of 100,000 transactions, 5,000 products and 10,000 media: the real
// executable, started as the desktop menu starts it, in a home of its own.
// Arg 0: a later start of the day; arg 1: the first one, which writes the
// daily backup.
#include "host/Clock.h"
#include "store/Records.h"
#include "store/Seed.h"
#include "store/Store.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

using namespace korivano;

namespace {

// KORIVANO_STARTUP_HOME names a folder to keep the home in, filled on the
// first run, for profiling the program by hand afterwards.
struct Home {
    QTemporaryDir temporary;
    QDir dir{qEnvironmentVariableIsSet("KORIVANO_STARTUP_HOME")
                 ? qEnvironmentVariable("KORIVANO_STARTUP_HOME")
                 : temporary.path()};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();

    Home() {
        const bool filled = dir.exists(QStringLiteral(".local"));
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral(".config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral(".local/share")));
        if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (!filled) {
            // The initial passwords, as an installation writes them.
            run(QStringLiteral(KORIVANO_SETUP_PROGRAM), env);
            fill();
        }
        start(); // the accounts are created and the day's backup written once, before any timing
    }

    void fill() {
        // The program's data folder, found the way the program finds it.
        qputenv("XDG_DATA_HOME", env.value(QStringLiteral("XDG_DATA_HOME")).toUtf8());
        QCoreApplication::setOrganizationName(QStringLiteral("KORIVANO"));
        QCoreApplication::setApplicationName(QStringLiteral("KORIVANO"));
        Store store(Store::defaultPath());
        const QDateTime now = QDateTime::currentDateTimeUtc();
        seedDefaults(store, now, now);
        store.transaction([&] {
            const QString types[] = {QStringLiteral("service"), QStringLiteral("boutique"),
                                     QStringLiteral("videoclub"), QStringLiteral("cyber")};
            std::vector<Record> sales;
            for (int i = 0; i < 100'000; ++i) {
                Transaction t;
                t.type = types[i % 4];
                t.category = t.type;
                t.description = QStringLiteral("Fournitures de bureau : 2 Pièce x Stylo bleu n° %1").arg(i);
                t.lines = {{QStringLiteral("Stylo bleu (Pièce)"), 2, 250}};
                t.amount = 500;
                t.date = toIsoUtc(now.addSecs(-900LL * i));
                t.customerName = QStringLiteral("Client comptoir");
                sales.push_back(t.toJson());
            }
            store.addMany("transactions", std::move(sales));
            std::vector<Record> products;
            for (int i = 0; i < 5'000; ++i) {
                Product p;
                p.name = QStringLiteral("Produit %1").arg(i);
                p.price = 100 + i;
                p.stock = i % 50;
                products.push_back(p.toJson());
            }
            store.addMany("products", std::move(products));
            std::vector<Record> medias;
            for (int i = 0; i < 10'000; ++i) {
                Media m;
                m.title = QStringLiteral("Film %1").arg(i);
                m.category = QStringLiteral("Film");
                m.rentalPrice = 1000;
                medias.push_back(m.toJson());
            }
            store.addMany("medias", std::move(medias));
        });
    }

    static void run(const QString& program, const QProcessEnvironment& environment,
                    QByteArray* out = nullptr) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setStandardInputFile(QProcess::nullDevice());
        process.start(program, {});
        if (!process.waitForFinished(120'000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                         process.readAllStandardError().constData());
            std::exit(1);
        }
        if (out)
            *out = process.readAllStandardOutput();
    }

    // Milliseconds from the start of the process to the first paint of the login card.
    double start() {
        QProcessEnvironment probed = env;
        probed.insert(QStringLiteral("KORIVANO_STARTUP_PROBE"), QStringLiteral("1"));
        const auto before = std::chrono::steady_clock::now().time_since_epoch();
        QByteArray out;
        run(QStringLiteral(KORIVANO_PROGRAM), probed, &out);
        const int at = out.indexOf("first-paint ");
        if (at < 0) {
            std::fprintf(stderr, "no first paint reported\n");
            std::exit(1);
        }
        const long long painted = out.mid(at + 12).trimmed().split('\n').front().toLongLong();
        return (painted - std::chrono::duration_cast<std::chrono::nanoseconds>(before).count()) / 1e6;
    }

    void forgetTodaysBackup() {
        QDirIterator it(dir.path(), {QStringLiteral("Sauvegarde_KORIVANO_*.json")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            QFile::remove(it.next());
    }
};

Home& home() {
    static Home h;
    return h;
}

void BM_StartToLoginCard(benchmark::State& state) {
    Home& h = home();
    for (auto _ : state) {
        if (state.range(0) == 1)
            h.forgetTodaysBackup();
        state.SetIterationTime(h.start() / 1000);
    }
}
BENCHMARK(BM_StartToLoginCard)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    home();
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
