#pragma once

#include <QString>
#include <Qt>

#include <functional>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace korivano {

class Store;

// What the journal lists give their views besides the description (Qt::DisplayRole).
namespace journalRoles {
enum Role {
    Subtitle = Qt::UserRole + 1, // "{date} · {module} · {customer}" or "{date} · {category}"
    Amount,                      // the amount in the money format
    Key,                         // the record's id
};
} // namespace journalRoles

// A stored instant as milliseconds since 1970: the stored form read directly,
// any other reading QDateTime accepts; nothing when unreadable.
std::optional<qint64> readInstant(std::string_view text);
// A table as last read whole: its highest key, its number of records, and
// the store's count of its rewrites.
struct TableExtent {
    qint64 highest = 0;
    qint64 count = 0;
    quint64 rewrites = 0;
};
// Answered without reading the records. table is one of the program's table names.
TableExtent readExtent(Store& store, std::string_view table);
// How many records were added since `known`, all of them under keys above
// known.highest; nothing when the table changed otherwise (a deletion, a
// restore, an import under the known keys) and must be read whole again.
std::optional<qint64> countNewer(Store& store, std::string_view table, const TableExtent& known);

// Keeps a running figure of a table up to date: its reading is called with
// nothing to read the table whole (the first time, and after any change
// other than additions), or with the highest key it knows to read only the
// records above it. A failed reading (StoreError) makes the next one whole.
class TableFollower {
public:
    void follow(Store& store, std::string_view table,
                const std::function<void(std::optional<qint64> above)>& read);

private:
    TableExtent m_extent;
    bool m_valid = false;
};

// What a list holding some records of a table must do to match the table after
// a commit, found without reading the records it already holds.
struct CatchUp {
    bool reload = false;         // unknown keys below the highest known one: read everything again
    std::vector<qint64> removed; // known keys no longer stored
    qint64 above = 0;            // then read the records whose key is above this one
};
// table is one of the program's table names; known holds the keys the list has,
// highest the largest of them (0 when none).
CatchUp planCatchUp(Store& store, std::string_view table, const std::unordered_set<qint64>& known,
                    qint64 highest);

} // namespace korivano
