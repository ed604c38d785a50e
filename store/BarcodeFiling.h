#pragma once

#include "store/Backend.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korivano {
class Store;
}

namespace korivano::barcodeFiling {

// The barcode keys (store/BarcodeKeys.h) of the products and the media, filed
// by the store beside each record write, in the same group, in a table whose
// key the database keeps unique (schema version 10).

// The tables whose records carry a barcode.
bool holdsBarcodes(std::string_view table);

// What filing a record changed, to be put back when the record's own write fails.
struct Change {
    std::string_view table;
    int64_t id = 0;
    std::vector<std::string> filed, dropped;
};
// Files the keys of text's barcode under the item and drops those it no longer
// has. Throws BarcodeTakenError, changing nothing, when another item holds
// one; on a shared database a key filed by another counter's group not yet
// ended is waited for, and refused once that group commits. A freshly
// numbered item holds no keys yet.
Change file(Store& store, std::string_view table, int64_t id, std::string_view text, bool freshKey);
// Puts back what file() changed; never throws.
void undo(Store& store, const Change& change) noexcept;
// Drops the keys of one item, or of every item of the table.
void drop(Store& store, std::string_view table, std::optional<int64_t> id);

// The filing of the codes already stored, once, when a database gains its
// table of barcode keys (schema version 10). Older versions checked a new code
// by reading only, so a database may hold two items with the same code (or
// the same GTIN spelt twice). Every item is kept: the earliest holder (products
// first, then media, each in key order) keeps the code; each later one has
// its barcode field taken off, and a journal entry names the code, the item
// and the holder, so that the owner can give it its right code again.

struct Item {
    std::string table; // products or medias
    int64_t id = 0;
    std::string code; // as stored
    std::string name; // the product's name or the media's title
};

struct Plan {
    std::vector<std::pair<std::string, size_t>> keys; // key, index of its item
    struct SetAside {
        size_t item;
        size_t keptBy;
    };
    std::vector<SetAside> setAside;
};

// items in the order they are filed.
Plan plan(const std::vector<Item>& items);
// The journal line of a code set aside, stamped now.
JournalLine setAsideLine(const Item& item, const Item& keptBy);
// The record's text without its barcode member.
std::string withoutBarcode(const std::string& text);

inline constexpr std::string_view kSetAsideAction = "barcodeSetAside";

} // namespace korivano::barcodeFiling
