#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace korivano {

// A cell of a worksheet grid: absent (an empty cell), a text or a number.
using SheetCell = std::variant<std::monostate, QString, double>;
// One row of cells from column A; a row ends at its last cell that holds a value.
using SheetRow = std::vector<SheetCell>;

struct XlsxLimits {
    // Bytes that the parts read may expand to, all parts together. A workbook
    // whose sheet inflates beyond this is refused rather than read (zip bomb).
    std::int64_t maxExpandedBytes = 256LL * 1024 * 1024;
    // The shared strings are kept whole in memory, so they get a tighter share.
    std::int64_t maxSharedStringBytes = 64LL * 1024 * 1024;
    // Bytes of one XML token (a text, a tag, a comment): the parser holds a
    // token whole, so one endless text must not grow until the limit above.
    std::int64_t maxTokenBytes = 16LL * 1024 * 1024;
    // Cells of the grid handed back, gaps included: a few valued cells placed at
    // the far corner of the sheet must not turn into gigabytes of empty cells.
    std::int64_t maxGridCells = 8LL * 1024 * 1024;
    // Rows of the grid, gaps included, counted as they are read: a list longer
    // than this is refused at the row that passes it, not once read whole.
    std::int64_t maxRows = 1048576;
    // False reads every part with QXmlStreamReader alone, which the scanner's
    // readings are checked against.
    bool useScanner = true;
};

struct XlsxSheet {
    std::vector<SheetRow> rows; // from row 1; empty rows inside stay as empty rows
    // Set when the workbook could not be read; a technical text for the log.
    std::optional<QString> error;
    // The failure was a sheet longer than the limits' maxRows.
    bool tooManyRows = false;

    bool ok() const { return !error.has_value(); }
};

// The grid of the first worksheet of an XLSX workbook given as bytes: the first
// sheet of the workbook's own list that is a worksheet, found through the
// package relations. Shared and inline strings come as texts (rich-text runs
// joined, phonetic hints left out), numeric cells as numbers, booleans as
// "TRUE"/"FALSE", errors as their code; empty cells are absent and cells stand
// at the place their reference names. Empty rows and columns at the end of the
// sheet are left out. The XML is streamed, never loaded whole.
XlsxSheet readXlsxFirstSheet(const QByteArray& bytes, const XlsxLimits& limits = {});

} // namespace korivano
