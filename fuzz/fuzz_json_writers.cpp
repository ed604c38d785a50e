// The JSON writers of the backup file and of the stored records: whatever they
// write reads back equal. A JSON input is written in the backup's layout, both
// from the document and straight from its stored text; any input is also
// written as a text and, eight bytes at a time, as numbers.

#include "FuzzCheck.h"

#include "settings/JsonLayout.h"
#include "store/Json.h"
#include "store/Utf8.h"

#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

using namespace korivano;

namespace {

Json readBack(const std::string& text) {
    Json value = Json::parse(text, nullptr, false);
    FUZZ_CHECK(!value.is_discarded(), "a writer wrote text that is not JSON");
    return value;
}

// As deep as the records of a backup go: the writers recurse into a document.
constexpr int kMaxDepth = 64;

void checkDocument(std::string_view input) {
    // The parser takes a NUL byte for the end of the text.
    if (input.find('\0') != std::string_view::npos)
        return;
    bool tooDeep = false;
    Json value = Json::parse(
        input,
        [&tooDeep](int depth, Json::parse_event_t event, Json&) {
            if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
                depth >= kMaxDepth)
                tooDeep = true;
            return !tooDeep;
        },
        false);
    if (value.is_discarded() || tooDeep)
        return;
    jsonLayout::normaliseNumbers(value);
    std::string laidOut;
    jsonLayout::appendValue(laidOut, value, 0);
    Json again = readBack(laidOut);
    jsonLayout::normaliseNumbers(again);
    FUZZ_CHECK(again == value, "the backup's layout does not read back equal");
    if (value.is_object()) {
        // A record as the store keeps it, written without building the document.
        std::string straight;
        FUZZ_CHECK(jsonLayout::appendStoredRecord(straight, value.dump(), 0), "a stored object is refused");
        FUZZ_CHECK(straight == laidOut, "a stored record is laid out otherwise than its document");
    }
    if (value.is_number()) {
        const std::string_view token = [&] {
            std::string_view t = input;
            while (!t.empty() && std::strchr(" \t\r\n", t.front()))
                t.remove_prefix(1);
            while (!t.empty() && std::strchr(" \t\r\n", t.back()))
                t.remove_suffix(1);
            return t;
        }();
        std::string stored;
        jsonLayout::appendStoredNumber(stored, token);
        FUZZ_CHECK(stored == value.dump(), "a number token is stored otherwise than the parser reads it");
        std::string fast;
        std::string general;
        jsonLayout::appendNumberToken(fast, token);
        jsonLayout::appendNumber(general, value.get<double>());
        FUZZ_CHECK(fast == general, "a number token is written otherwise than its value");
    }
}

void checkText(std::string_view input) {
    if (!isUtf8(input))
        return;
    std::string layout;
    jsonLayout::appendString(layout, input);
    FUZZ_CHECK(readBack(layout) == Json(std::string(input)),
               "a text in the backup's layout reads back changed");
    const QString text = QString::fromUtf8(input.data(), static_cast<qsizetype>(input.size()));
    std::string compact;
    appendJsonText(compact, text);
    FUZZ_CHECK(readBack(compact) == Json(text.toStdString()), "a stored text reads back changed");
}

void checkNumbers(std::string_view input) {
    for (std::size_t at = 0; at + 8 <= input.size() && at < 64; at += 8) {
        double value = 0;
        std::memcpy(&value, input.data() + at, 8);
        if (!std::isfinite(value))
            continue;
        std::string layout;
        jsonLayout::appendNumber(layout, value);
        FUZZ_CHECK(readBack(layout).get<double>() == value,
                   "a number in the backup's layout reads back changed");
        std::string compact;
        appendJsonNumber(compact, value);
        FUZZ_CHECK(readBack(compact) == numberJson(value), "a stored number reads back changed");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    checkDocument(input);
    checkText(input);
    checkNumbers(input);
    return 0;
}
