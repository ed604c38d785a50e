// The record scanner that reads a media's title, category and language straight
// out of its stored text, against the database's own reading of the same
// fields: whenever the scanner answers, the database reads the record too and
// gives the same identity key.

#include "FuzzCheck.h"

#include "modules/media/logic/CatalogueKeys.h"
#include "store/Sqlite.h"
#include "store/queries/sqlite/Sqlite.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

using namespace korivano;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static SqliteDb db = [] {
        SqliteDb memory(QStringLiteral(":memory:"));
        memory.exec("CREATE TABLE medias (id INTEGER PRIMARY KEY, data TEXT NOT NULL)");
        return memory;
    }();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<QString> straight = storedIdentityKey(text);
    if (!straight)
        return 0; // such a record is read by the database itself
    SqliteStatement put(db, "INSERT OR REPLACE INTO medias (id, data) VALUES (1, ?)");
    put.bind(1, text);
    put.run();
    std::optional<QString> read;
    try {
        if (const std::optional<std::string> fields = queries::sqlite::mediaIdentityFields(db, 1))
            read = identityKeyOfFields(*fields);
    } catch (const std::exception&) {
        FUZZ_CHECK(false, "the scanner reads a record that the database refuses");
    }
    FUZZ_CHECK(read.has_value(), "the stored record is not found again");
    FUZZ_CHECK(*read == *straight, "the scanner reads another identity than the database");
    return 0;
}
