// The restore of a backup's text, which reads each record straight into the
// text the store keeps, against the general way: the text parsed whole into a
// JSON document, then restored record by record. On every input both store
// the same records under the same keys, or both refuse and change nothing.
//
// The straight reading refuses on purpose a few texts that a JSON parser takes
// (a byte-order mark, a table or the application's name given twice, nesting
// beyond what any record has) and one that the parser reads wrongly (a NUL
// byte, which it takes for the end): the general way is held to the same
// refusals.

#include "FuzzCheck.h"

#include "settings/Backup.h"
#include "store/Store.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

using namespace korivano;

namespace {

constexpr int kMaxDepth = 64; // as deep as the straight reading goes

// Every table's keys and stored texts, and the key counters.
std::string snapshot(Store& store) {
    std::string out;
    for (std::string_view table : backup::kTables) {
        SqliteStatement st =
            store.db().prepare("SELECT id, data FROM \"" + std::string(table) + "\" ORDER BY id");
        out.append(table) += '\n';
        while (st.step())
            out.append(st.columnText(0)).append("=").append(st.columnText(1)) += '\n';
    }
    SqliteStatement seq = store.db().prepare("SELECT name, seq FROM sqlite_sequence ORDER BY name");
    while (seq.step())
        out.append(seq.columnText(0)).append(":").append(std::to_string(seq.columnInt(1))) += '\n';
    return out;
}

// The text parsed whole, or nothing where the straight reading refuses it.
std::optional<Json> parsedWhole(std::string_view text) {
    // A NUL byte is no JSON, though the parser takes it for the end of the text.
    if (text.substr(0, 3) == "\xEF\xBB\xBF" || text.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::set<std::string> members;
    bool refused = false;
    Json parsed = Json::parse(
        text,
        [&](int depth, Json::parse_event_t event, Json& value) {
            if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
                depth + 1 > kMaxDepth)
                refused = true;
            if (event == Json::parse_event_t::key && depth == 1) {
                const std::string& name = value.get_ref<const std::string&>();
                const bool table =
                    std::find(backup::kTables.begin(), backup::kTables.end(), name) != backup::kTables.end();
                if ((table || name == "appName") && !members.insert(name).second)
                    refused = true;
            }
            return true;
        },
        false);
    if (refused || parsed.is_discarded())
        return std::nullopt;
    return parsed;
}

struct Stores {
    QTemporaryDir dir{QFileInfo::exists(QStringLiteral("/dev/shm"))
                          ? QStringLiteral("/dev/shm/fuzz-backup-XXXXXX")
                          : QDir::tempPath() + "/fuzz-backup-XXXXXX"};
    std::unique_ptr<Store> straight =
        std::make_unique<Store>(dir.filePath(QStringLiteral("straight.sqlite")));
    std::unique_ptr<Store> general = std::make_unique<Store>(dir.filePath(QStringLiteral("general.sqlite")));

    Stores() {
        // Nothing here has to outlive a crash: the fuzzer runs faster without waiting for the disk.
        for (Store* store : {straight.get(), general.get()})
            store->db().exec("PRAGMA synchronous = OFF");
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Stores stores;
    const QDateTime now(QDate(2025, 1, 2), QTime(3, 4), Qt::UTC);
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    bool straightDone = true;
    try {
        applyBackupText(*stores.straight, text, now);
    } catch (const std::exception&) {
        straightDone = false;
    }
    bool generalDone = false;
    if (const std::optional<Json> parsed = parsedWhole(text)) {
        try {
            applyBackup(*stores.general, *parsed, now);
            generalDone = true;
        } catch (const std::exception&) {
        }
    }
    FUZZ_CHECK(straightDone == generalDone, "one reading restores what the other refuses");
    // A refused restore rolls its one transaction back, which the tests check.
    if (straightDone)
        FUZZ_CHECK(snapshot(*stores.straight) == snapshot(*stores.general),
                   "the readings store other records");
    return 0;
}
