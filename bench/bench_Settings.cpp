// Backup and restore of a large shop: 100,000 sales with two lines each and the
// other tables filled. Besides the time, each benchmark reports the file's size
// and the peak memory it took above what the process held before (from the
// kernel's high-water mark of the resident set, reset before each run).
#include "host/Clock.h"
#include "host/FileCommands.h"
#include "settings/Backup.h"
#include "store/Seed.h"
#include "store/Store.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <fstream>
#include <memory>
#include <string>

using namespace korivano;

namespace {

// Fixed UTC instant used as the seed times, as the first sale's date and as the time handed to
// backupText and applyBackupText; sales are spaced 300 s from it, so 100,000 of them span
// 30,000,000 s, about 347 days.
const QDateTime kStart(QDate(2024, 1, 1), QTime(8, 0), Qt::UTC);

// Returns the number after the first /proc/self/status line that starts with field (rfind at 0 is
// a prefix test); std::stol skips the spaces and stops at " kB", so "VmHWM:   81234 kB" gives
// 81234. Returns 0 when the file can't be read or no line matches.
long statusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    return 0;
}

// The resident set now, with the high-water mark brought down to it.
long resetPeakKb() {
    // Writing 5 to clear_refs brings VmHWM down to the current resident set, so VmHWM minus the
    // VmRSS returned here is the extra peak of what runs next; if the file can't be opened, the
    // old peak stays and inflates that difference.
    std::ofstream("/proc/self/clear_refs") << "5";
    return statusKb("VmRSS:");
}

// Everything goes in one store transaction, so the roughly 112,800 adds commit once instead of row
// by row.
void fill(Store& store) {
    const std::string at = toIsoUtc(kStart).toStdString();
    store.transaction([&] {
        seedDefaults(store, kStart, kStart);
        for (int i = 0; i < 300; ++i)
            store.add("customers", Json{{"name", "Client n° " + std::to_string(i)},
                                        {"companyName", "Société"},
                                        {"address", "Lot II"},
                                        {"phone", "034"},
                                        {"createdAt", at}});
        for (int i = 0; i < 500; ++i)
            store.add("products", Json{{"name", "Produit " + std::to_string(i)},
                                       {"category", "Fourniture"},
                                       {"purchasePrice", 350},
                                       {"price", 500.5},
                                       {"stock", i},
                                       {"detailUnit", "Pièce"},
                                       {"wholesaleUnit", "Paquet"},
                                       {"unitsPerWholesale", 12},
                                       {"wholesalePrice", 5400},
                                       {"createdAt", at},
                                       {"updatedAt", at}});
        for (int i = 0; i < 2000; ++i)
            store.add("medias", Json{{"title", "Film " + std::to_string(i)},
                                     {"category", "Film"},
                                     {"language", "Français"},
                                     {"rentalPrice", 500},
                                     {"salePrice", 1000},
                                     {"isAvailable", true},
                                     {"posterBase64", ""}});
        // mediaId and customerId cycle over 1..2000 and 1..300, the counts of media and customers
        // added above.
        for (int i = 0; i < 5000; ++i)
            store.add("rentals", Json{{"mediaId", i % 2000 + 1},
                                      {"customerId", i % 300 + 1},
                                      {"customerName", "Société - Client"},
                                      {"customerPhone", "034"},
                                      {"deliveryAddress", "Tana"},
                                      {"rentDate", at},
                                      {"expectedReturnDate", at},
                                      {"status", "returned"},
                                      {"returnDate", at}});
        for (int i = 0; i < 5000; ++i)
            store.add("expenses", Json{{"category", "Électricité"},
                                       {"description", "Facture Jirama"},
                                       {"amount", 45000},
                                       {"date", "2024-05-01T00:00:00.000Z"}});
        // Every third sale (i % 3 == 0, i.e. 33,334 of them) also gets a customerId and an invoice
        // number, so the backup holds both shapes of sale.
        for (int i = 0; i < 100000; ++i) {
            const std::string when = toIsoUtc(kStart.addSecs(static_cast<qint64>(i) * 300)).toStdString();
            Json sale{{"type", "service"},
                      {"description", "Services Multiservice : 2x Photocopie N/B, 1x Reliure"},
                      {"amount", 2200.5},
                      {"date", when},
                      {"customerName", "Client comptoir"},
                      {"category", "Multiservice"},
                      {"lines",
                       Json::array({Json{{"label", "Photocopie N/B"}, {"quantity", 2}, {"unitPrice", 100.25}},
                                    Json{{"label", "Reliure"}, {"quantity", 1}, {"unitPrice", 2000}}})}};
            if (i % 3 == 0) {
                sale["customerId"] = i % 300 + 1;
                sale["invoiceNumber"] = "MS-20240101-080000";
            }
            store.add("transactions", std::move(sale));
        }
    });
}

// Members are built in declaration order: dir must exist before store and file take paths inside
// it.
struct Shop {
    QTemporaryDir dir;
    Store store{dir.filePath("KorivanoDB.sqlite")};
    QString file = dir.filePath("Sauvegarde.json");
    Shop() { fill(store); }
};

// Built on first call, which happens before each benchmark's timed loop, and shared by backup and
// restore.
Shop& shop() {
    static Shop s;
    return s;
}

void BM_Backup100k(benchmark::State& state) {
    Shop& s = shop();
    long peak = 0;
    double size = 0;
    for (auto _ : state) {
        // The baseline is the resident set right after the reset, so the peak below excludes what
        // the process already held.
        const long before = resetPeakKb();
        // As createBackup does: the text, then save_backup_file with it.
        nlohmann::ordered_json args = nlohmann::ordered_json::object();
        args["path"] = s.file.toStdString();
        args["content"] = backupText(s.store, kStart);
        // The size counted is the backup text's length in bytes, taken before it is written.
        size = static_cast<double>(args["content"].get_ref<const std::string&>().size());
        if (!fileCommands::invoke(QStringLiteral("save_backup_file"), args).ok())
            state.SkipWithError("write failed");
        // The largest extra peak over the iterations is kept.
        peak = std::max(peak, statusKb("VmHWM:") - before);
    }
    state.counters["file_MB"] = size / 1e6;
    state.counters["peak_extra_MB"] = static_cast<double>(peak) / 1e3;
    // Peak bytes per file byte: 200,000 kB extra for a 100 MB file gives 200,000 × 1e3 / 1e8 = 2.
    state.counters["peak_per_file"] = static_cast<double>(peak) * 1e3 / size;
}
// A fixed count of three runs, as each one writes the whole backup.
BENCHMARK(BM_Backup100k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Restore100k(benchmark::State& state) {
    Shop& s = shop();
    // Writes the backup here when no earlier run left one, so this benchmark also runs alone.
    if (!QFile::exists(s.file)) {
        nlohmann::ordered_json args{{"path", s.file.toStdString()}, {"content", backupText(s.store, kStart)}};
        fileCommands::invoke(QStringLiteral("save_backup_file"), args);
    }
    const double size = static_cast<double>(QFile(s.file).size());
    long peak = 0;
    for (auto _ : state) {
        const long before = resetPeakKb();
        // As the native restore path does: read_backup_file, then parse and write in one transaction.
        const CommandResult read = fileCommands::invoke(
            QStringLiteral("read_backup_file"), nlohmann::ordered_json{{"path", s.file.toStdString()}});
        // Each iteration applies the same text to the store it was taken from, so every run
        // restores the same content.
        applyBackupText(s.store, read.value.get_ref<const std::string&>(), kStart);
        peak = std::max(peak, statusKb("VmHWM:") - before);
    }
    state.counters["file_MB"] = size / 1e6;
    state.counters["peak_extra_MB"] = static_cast<double>(peak) / 1e3;
    state.counters["peak_per_file"] = static_cast<double>(peak) * 1e3 / size;
}
BENCHMARK(BM_Restore100k)->Unit(benchmark::kMillisecond)->Iterations(3);

// A backup whose first customer of 301 has a 100 MiB field: the name (a
// lookup field with its index) or the address (neither).
void BM_RestoreHugeField(benchmark::State& state) {
    // Arg 0 puts the large value in name, Arg 1 in address.
    const char* field = state.range(0) == 0 ? "name" : "address";
    QTemporaryDir dir;
    const QString file = dir.filePath("Sauvegarde.json");
    {
        Store source(dir.filePath("source.sqlite"));
        seedDefaults(source, kStart, kStart);
        Json customer{{"name", "Rakoto"}, {"phone", "034"}, {"createdAt", toIsoUtc(kStart).toStdString()}};
        // 100 << 20 = 104,857,600 bytes of 'x'.
        customer[field] = std::string(size_t(100) << 20, 'x');
        source.add("customers", std::move(customer));
        for (int i = 0; i < 300; ++i) // inserted after it, through the same indexes
            source.add("customers", Json{{"name", "Client n° " + std::to_string(i)}, {"phone", "034"}});
        // The source store is destroyed at the end of this block; only the backup file is used
        // afterwards.
        nlohmann::ordered_json args{{"path", file.toStdString()}, {"content", backupText(source, kStart)}};
        fileCommands::invoke(QStringLiteral("save_backup_file"), args);
    }
    // The restore goes into a separate store, not into the source the file came from.
    Store store(dir.filePath("KorivanoDB.sqlite"));
    const double size = static_cast<double>(QFile(file).size());
    long peak = 0;
    for (auto _ : state) {
        const long before = resetPeakKb();
        const CommandResult read = fileCommands::invoke(QStringLiteral("read_backup_file"),
                                                        nlohmann::ordered_json{{"path", file.toStdString()}});
        applyBackupText(store, read.value.get_ref<const std::string&>(), kStart);
        peak = std::max(peak, statusKb("VmHWM:") - before);
    }
    state.SetLabel(field);
    state.counters["file_MB"] = size / 1e6;
    state.counters["peak_extra_MB"] = static_cast<double>(peak) / 1e3;
    state.counters["peak_per_file"] = static_cast<double>(peak) * 1e3 / size;
}
// Two runs per field, as each one reads and applies a file of over 100 MB.
BENCHMARK(BM_RestoreHugeField)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
