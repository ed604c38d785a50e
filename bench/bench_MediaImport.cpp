// The media-list import, from the file on disk through the one batch insertion,
// into a catalogue that already holds 10,000 media: 10,000 rows from a CSV file
// and from an XLSX workbook, and 100,000 rows from a workbook with its peak memory;
// then the reading of the two workbooks alone.
#include "core/Accounts.h"
#include "core/AppContext.h"
#include "core/DialogService.h"
#include "core/InitialPasswords.h"
#include "host/Clock.h"
#include "host/HostServices.h"
#include "modules/media/logic/MediaImport.h"
#include "modules/media/logic/XlsxReader.h"
#include "store/Store.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstring>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>

using namespace korivano;

namespace {

struct SilentDialogs final : DialogService {
    QString last;
    void showMessage(const QString& message, const QString&) override { last = message; }
    bool askConfirmation(const QString&, const QString&) override { return true; }
};

struct NoDialogsHost final : PlatformHost {
    DialogResult saveDialog(const SaveDialogOptions&) override { return {}; }
    DialogResult openDialog(const OpenDialogOptions&) override { return {}; }
};

const char* const kCategories[] = {"Film", "Dessin Animé", "Clip"};
const char* const kLanguages[] = {"Français", "Malagasy", "Anglais"};

struct World {
    QTemporaryDir dir;
    Store store{dir.filePath("KorivanoDB.sqlite")};
    SilentDialogs dialogs;
    NoDialogsHost host;
    SystemClock clock;
    InitialPasswords initial = InitialPasswords::fromPasswords("owner-pass-1", "cashier-pass-1");
    Accounts accounts{store, clock, [this](QString*) { return std::optional(initial); }};
    AppContext context{store, dialogs, host, clock, accounts};

    World() {
        accounts.ensureDefaultAccounts();
        accounts.login("admin", "owner-pass-1");
        store.transaction([&] {
            for (int i = 0; i < 10000; ++i)
                store.add("medias", Media{{},
                                          QStringLiteral("Catalogue %1").arg(i),
                                          QString::fromUtf8(kCategories[i % 3]),
                                          QString::fromUtf8(kLanguages[i % 3]),
                                          500,
                                          1000,
                                          true,
                                          {},
                                          {}}
                                        .toJson());
        });
        writeCsv(10000);
        writeXlsx(10000);
        writeXlsx(100000);
    }
    QString csvPath(int rows) const { return dir.filePath(QStringLiteral("liste-%1.csv").arg(rows)); }
    QString xlsxPath(int rows) const { return dir.filePath(QStringLiteral("liste-%1.xlsx").arg(rows)); }

    void writeCsv(int rows) const {
        std::ofstream out(csvPath(rows).toStdString(), std::ios::binary);
        out << "\xEF\xBB\xBFTitre;Catégorie;Langue;Prix location;Prix vente\r\n";
        for (int i = 0; i < rows; ++i)
            out << "Titre importé " << i << ";" << kCategories[i % 3] << ";" << kLanguages[i % 3] << ";"
                << 300 + (i % 10) * 100 << ";1.500\r\n";
    }
    // Through the tests' fixture program: libxlsxwriter and QuaZip cannot share a process.
    void writeXlsx(int rows) const {
        nlohmann::json sheet = nlohmann::json::array();
        sheet.push_back({"Titre", "Catégorie", "Langue", "Prix location", "Prix vente"});
        for (int i = 0; i < rows; ++i)
            sheet.push_back({"Titre importé " + std::to_string(i), kCategories[i % 3], kLanguages[i % 3],
                             300 + (i % 10) * 100, 1500});
        const nlohmann::json request{{"path", xlsxPath(rows).toStdString()},
                                     {"sheets", nlohmann::json::array({sheet})}};
        QProcess writer;
        writer.start(QStringLiteral(KORIVANO_XLSX_FIXTURE), {});
        writer.waitForStarted();
        writer.write(QByteArray::fromStdString(request.dump()));
        writer.closeWriteChannel();
        writer.waitForFinished(600000);
    }
    // Back to the 10,000 media of the catalogue.
    void dropImported() { store.db().exec("DELETE FROM medias WHERE id > 10000"); }
};

World& world() {
    static World w;
    return w;
}

// Peak resident memory, in MB, since the last reset (Linux).
double residentMb(const char* field) {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(static_cast<qsizetype>(std::strlen(field)))
                       .trimmed()
                       .split(' ')
                       .front()
                       .toDouble() /
                   1024;
    return 0;
}
void resetPeak() {
    QFile clear("/proc/self/clear_refs");
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

void runImport(benchmark::State& state, const QString& path, int rows) {
    World& w = world();
    // The peak from one untimed import, after what earlier runs freed went
    // back, so that it shows this import's own memory (the database's page
    // cache included); the timed ones run on a warm heap.
    w.dropImported();
    malloc_trim(0);
    const double before = residentMb("VmRSS:");
    resetPeak();
    const auto first = MediaImport(w.context).importChosenFile(path);
    const double peak = residentMb("VmHWM:");
    if (!first || first->added != rows) {
        state.SkipWithError(qPrintable(w.dialogs.last));
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        w.dropImported();
        state.ResumeTiming();
        const auto done = MediaImport(w.context).importChosenFile(path);
        state.PauseTiming();
        if (!done || done->added != rows)
            state.SkipWithError(qPrintable(w.dialogs.last));
        state.ResumeTiming();
    }
    state.counters["rss_before_MB"] = before;
    state.counters["peak_rss_MB"] = peak;
}

void BM_ImportCsv10k(benchmark::State& state) {
    runImport(state, world().csvPath(10000), 10000);
}
BENCHMARK(BM_ImportCsv10k)->Unit(benchmark::kMillisecond);

void BM_ImportXlsx10k(benchmark::State& state) {
    runImport(state, world().xlsxPath(10000), 10000);
}
BENCHMARK(BM_ImportXlsx10k)->Unit(benchmark::kMillisecond);

void BM_ImportXlsx100k(benchmark::State& state) {
    runImport(state, world().xlsxPath(100000), 100000);
}
BENCHMARK(BM_ImportXlsx100k)->Unit(benchmark::kMillisecond);

// The workbook's reading alone, without the checks and the storing: the file's
// bytes are in memory before the timing starts.
void runRead(benchmark::State& state, const QString& path, int rows) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("cannot open the workbook");
        return;
    }
    const QByteArray bytes = file.readAll();
    // The peak from one untimed reading, after what earlier runs freed went back,
    // so that it shows this reading's own memory; the timed ones run on a warm
    // heap, as the import's reading does.
    malloc_trim(0);
    const double before = residentMb("VmRSS:");
    resetPeak();
    double peak = 0;
    {
        const XlsxSheet sheet = readXlsxFirstSheet(bytes);
        peak = residentMb("VmHWM:");
        if (!sheet.ok() || sheet.rows.size() != static_cast<size_t>(rows) + 1) {
            state.SkipWithError(qPrintable(sheet.error.value_or(QStringLiteral("wrong row count"))));
            return;
        }
    }
    for (auto _ : state) {
        auto sheet = std::make_unique<XlsxSheet>(readXlsxFirstSheet(bytes));
        state.PauseTiming();
        if (!sheet->ok())
            state.SkipWithError(qPrintable(*sheet->error));
        sheet.reset(); // its freeing is not part of the reading
        state.ResumeTiming();
    }
    state.counters["rss_before_MB"] = before;
    state.counters["peak_rss_MB"] = peak;
}

void BM_ReadXlsx10k(benchmark::State& state) {
    runRead(state, world().xlsxPath(10000), 10000);
}
BENCHMARK(BM_ReadXlsx10k)->Unit(benchmark::kMillisecond);

void BM_ReadXlsx100k(benchmark::State& state) {
    runRead(state, world().xlsxPath(100000), 100000);
}
BENCHMARK(BM_ReadXlsx100k)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    world(); // the catalogue and the files are written before any timing starts
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
