// The workbook reader with and without its XML scanner. The scanner only makes
// the reading faster: on every input both readings give the same grid, or the
// same refusal. The grid then goes through the import's checks.

#include "FuzzCheck.h"

#include "modules/media/logic/MediaImportRows.h"
#include "modules/media/logic/XlsxReader.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

using namespace korivano;

namespace {

bool sameCell(const SheetCell& a, const SheetCell& b) {
    if (a.index() != b.index())
        return false;
    if (const double* x = std::get_if<double>(&a)) {
        const double y = std::get<double>(b);
        return (std::isnan(*x) && std::isnan(y)) || *x == y;
    }
    return a == b;
}

bool sameRows(const std::vector<SheetRow>& a, const std::vector<SheetRow>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t r = 0; r < a.size(); ++r) {
        if (a[r].size() != b[r].size())
            return false;
        for (std::size_t c = 0; c < a[r].size(); ++c)
            if (!sameCell(a[r][c], b[r][c]))
                return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Smaller bounds than the application's, so that each input is read quickly.
    XlsxLimits limits;
    limits.maxExpandedBytes = 8 << 20;
    limits.maxSharedStringBytes = 4 << 20;
    limits.maxTokenBytes = 1 << 20;
    limits.maxGridCells = 1 << 16;
    const XlsxSheet scanned = readXlsxFirstSheet(bytes, limits);
    limits.useScanner = false;
    const XlsxSheet parsed = readXlsxFirstSheet(bytes, limits);
    FUZZ_CHECK(scanned.error == parsed.error, "the scanner refuses what the parser reads, or the reverse");
    FUZZ_CHECK(sameRows(scanned.rows, parsed.rows), "the scanner reads another grid than the parser");
    if (scanned.ok()) {
        try {
            const std::vector<ImportRecord> records = rowsToRecords(scanned.rows);
            const ImportValidation valid = validateImportRows(records);
            FUZZ_CHECK(valid.media.size() + static_cast<std::size_t>(valid.errors.size()) == records.size(),
                       "each record is a media or an error line");
        } catch (const ListBeyondBounds&) {
        }
    }
    return 0;
}
