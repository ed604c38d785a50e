#include "modules/accounting/logic/JournalRows.h"

#include "core/LocalDates.h"
#include "host/Clock.h"
#include "store/Json.h"
#include "store/Store.h"
#include "store/queries/Tables.h"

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

TableExtent readExtent(Store& store, std::string_view table) {
    TableExtent extent;
    extent.rewrites = store.rewrites(table);
    extent.highest = queries::highestKey(store, table).value_or(0);
    extent.count = queries::recordCount(store, table);
    return extent;
}

std::optional<qint64> countNewer(Store& store, std::string_view table, const TableExtent& known) {
    if (store.rewrites(table) != known.rewrites)
        return std::nullopt;
    // The whole count walks the smallest index; the keys above the known ones are a short range.
    const qint64 all = queries::recordCount(store, table);
    const qint64 newer = queries::countAbove(store, table, known.highest);
    if (all != known.count + newer)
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

CatchUp planCatchUp(Store& store, std::string_view table, const std::unordered_set<qint64>& known,
                    qint64 highest) {
    CatchUp plan;
    plan.above = highest;
    // The usual case after a sale or an expense: the known records are all
    // there and the new ones carry higher keys. One count tells.
    if (queries::countUpTo(store, table, highest) == static_cast<qint64>(known.size()))
        return plan;
    std::unordered_set<qint64> present;
    present.reserve(known.size());
    bool unknown = false;
    queries::keysUpTo(store, table, highest, [&](qint64 id) {
        if (!known.count(id)) {
            unknown = true; // a restore or an import wrote below the known keys
            return false;
        }
        present.insert(id);
        return true;
    });
    if (unknown) {
        plan.reload = true;
        return plan;
    }
    for (qint64 id : known)
        if (!present.count(id))
            plan.removed.push_back(id);
    return plan;
}

} // namespace korivano
