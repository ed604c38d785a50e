#include "modules/accounting/logic/JournalRows.h"

#include "core/LocalDates.h"
#include "host/Clock.h"
#include "store/Json.h"
#include "store/Sqlite.h"
#include "store/Store.h"

#include <cmath>
#include <string>
#include <utility>

namespace korivano {

std::optional<qint64> readInstant(std::string_view text) {
    if (std::optional<qint64> ms = parseIsoUtcMs(text))
        return ms;
    const QDateTime parsed = fromIsoUtc(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    if (parsed.isValid())
        return parsed.toMSecsSinceEpoch();
    return std::nullopt;
}

QString textColumn(const SqliteStatement& st, int column) {
    if (st.columnType(column) != SQLITE_TEXT)
        return {};
    const std::string_view text = st.columnText(column);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

double amountColumn(const SqliteStatement& st, int column) {
    switch (st.columnType(column)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return st.columnDouble(column);
    case SQLITE_TEXT: {
        const double v = readNumber(Json(std::string(st.columnText(column))));
        return std::isnan(v) ? 0 : v;
    }
    default:
        return 0;
    }
}

TableExtent readExtent(Store& store, std::string_view table) {
    const std::string name = "\"" + std::string(table) + "\"";
    // Two statements: max(id) is the end of the key tree and a plain count(*)
    // walks the smallest index; asked together, SQLite would read every record.
    SqliteStatement highest = store.db().prepare("SELECT max(id) FROM " + name);
    SqliteStatement count = store.db().prepare("SELECT count(*) FROM " + name);
    TableExtent extent;
    extent.rewrites = store.rewrites(table);
    if (highest.step() && highest.columnType(0) != SQLITE_NULL)
        extent.highest = highest.columnInt(0);
    if (count.step())
        extent.count = count.columnInt(0);
    return extent;
}

std::optional<qint64> countNewer(Store& store, std::string_view table, const TableExtent& known) {
    if (store.rewrites(table) != known.rewrites)
        return std::nullopt;
    SqliteDb& db = store.db();
    const std::string name = "\"" + std::string(table) + "\"";
    // count(*) of a whole table walks its smallest index; the keys above the known ones are a short range.
    SqliteStatement all = db.prepare("SELECT count(*) FROM " + name);
    SqliteStatement above = db.prepare("SELECT count(*) FROM " + name + " WHERE id > ?");
    above.bind(1, static_cast<int64_t>(known.highest));
    if (!all.step() || !above.step())
        return std::nullopt;
    const qint64 newer = above.columnInt(0);
    if (all.columnInt(0) != known.count + newer)
        return std::nullopt;
    return newer;
}

void TableFollower::follow(Store& store, std::string_view table,
                           const std::function<void(std::optional<qint64> above)>& read) {
    const bool wasValid = std::exchange(m_valid, false); // until this reading is complete
    const std::optional<qint64> newer = wasValid ? countNewer(store, table, m_extent) : std::nullopt;
    if (newer && *newer == 0) {
        m_valid = true;
        return;
    }
    read(newer ? std::optional<qint64>(m_extent.highest) : std::nullopt);
    m_extent = readExtent(store, table);
    m_valid = true;
}

CatchUp planCatchUp(SqliteDb& db, std::string_view table, const std::unordered_set<qint64>& known,
                    qint64 highest) {
    CatchUp plan;
    plan.above = highest;
    const std::string name = "\"" + std::string(table) + "\"";
    // The usual case after a sale or an expense: the known records are all
    // there and the new ones carry higher keys. One count tells.
    SqliteStatement count = db.prepare("SELECT count(*) FROM " + name + " WHERE id <= ?");
    count.bind(1, static_cast<int64_t>(highest));
    if (count.step() && count.columnInt(0) == static_cast<int64_t>(known.size()))
        return plan;
    SqliteStatement ids = db.prepare("SELECT id FROM " + name + " WHERE id <= ?");
    ids.bind(1, static_cast<int64_t>(highest));
    std::unordered_set<qint64> present;
    present.reserve(known.size());
    while (ids.step()) {
        const qint64 id = ids.columnInt(0);
        if (!known.count(id)) {
            plan.reload = true; // a restore or an import wrote below the known keys
            return plan;
        }
        present.insert(id);
    }
    for (qint64 id : known)
        if (!present.count(id))
            plan.removed.push_back(id);
    return plan;
}

} // namespace korivano
