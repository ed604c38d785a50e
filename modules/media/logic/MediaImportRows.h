#pragma once

#include "modules/media/logic/XlsxReader.h"
#include "store/Records.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <variant>
#include <vector>

namespace korivano {

// The rules of a media-list import, from rows of cells to the media to add and
// the final message. Text files and workbooks both arrive here as rows.

// A value of a row record: a text, or a number from a spreadsheet cell.
using ImportValue = std::variant<QString, double>;

// One data row mapped by the header's names. Every record of one file shares the
// same list of columns: each header name once, where it first stands, holding
// the value of its last column with that name.
struct ImportRecord {
    QStringList columns;
    std::vector<ImportValue> values; // one per column
};

// The column names each meaning answers to, already folded.
namespace importColumns {
inline const QStringList title{QStringLiteral("titre"), QStringLiteral("title")};
inline const QStringList category{QStringLiteral("categorie"), QStringLiteral("category"),
                                  QStringLiteral("type")};
inline const QStringList language{QStringLiteral("langue"), QStringLiteral("language")};
inline const QStringList price{QStringLiteral("prix"), QStringLiteral("price")};
inline const QStringList rentalPrice{QStringLiteral("prix location"), QStringLiteral("prix de location"),
                                     QStringLiteral("rental price")};
inline const QStringList salePrice{QStringLiteral("prix vente"), QStringLiteral("prix de vente"),
                                   QStringLiteral("sale price")};
// Optional: a list without it imports as before.
inline const QStringList barcode{QStringLiteral("code-barres"), QStringLiteral("code barres"),
                                 QStringLiteral("barcode"), QStringLiteral("ean")};
} // namespace importColumns

// Cells of a whole text list (as many as the workbook reader keeps of a
// sheet), and values of all its records, far beyond any real list. Every
// record holds a value for each column of the header, so a wide header over
// many short rows would otherwise take gigabytes.
inline constexpr qint64 kMaxListCells = 8LL * 1024 * 1024;
inline constexpr qint64 kMaxRecordValues = 4LL * 1024 * 1024;

// Rows of a media list, its header left aside: twice the longest list the
// videoclub's benchmarks import, and a few MiB of records. Counted as the list
// is read, so that a list of a million short lines is refused at once.
inline constexpr qint64 kMaxListRows = 200000;

// A list refused for its size; what() says why, for the log.
class ListBeyondBounds : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// A list refused for its number of rows (beyond kMaxListRows).
class ListTooLong : public ListBeyondBounds {
public:
    using ListBeyondBounds::ListBeyondBounds;
};

// The first row is the header; rows blank once trimmed are left out; a short row
// reads the empty text for its missing cells, and cells beyond the header are
// ignored. Throws ListBeyondBounds when the records would hold more than
// kMaxRecordValues values, ListTooLong when they are more than kMaxListRows.
std::vector<ImportRecord> rowsToRecords(const std::vector<SheetRow>& rows);

// The value of the first column, left to right, whose folded name is one of the aliases.
std::optional<ImportValue> findColumn(const ImportRecord& record, const QStringList& aliases);

// A value as text: a number as its plain decimal digits, nothing as the empty text.
QString importText(const std::optional<ImportValue>& value);

// "Film", "Dessin Animé" or "Clip"; nothing for anything else.
std::optional<QString> recognizeCategory(const std::optional<ImportValue>& value);

// A number as typed in a list: every "." groups thousands and the first ","
// is the decimal mark (1.000,5 → 1000.5; 12.50 → 1250; 1,2,3 → 1.23); blanks and
// any character other than digits, "." and "-" are dropped; unreadable is 0.
double parseImportNumber(const std::optional<ImportValue>& value);

struct ImportValidation {
    std::vector<Media> media; // valid rows, in row order
    QStringList errors;       // one "Ligne {n} : …" per invalid row
    int codesTaken = 0;       // of those, the rows whose barcode came earlier in the list
};
// Checks each record; line numbers count the header as line 1 and skip blank rows.
ImportValidation validateImportRows(const std::vector<ImportRecord>& records);

struct DuplicateFilter {
    std::vector<Media> retained;
    int duplicates = 0;
};
// Keeps, in order, the media whose identity is neither among known (the
// catalogue's keys) nor earlier in the list. The identities kept join known,
// so that a long list can be filtered run by run.
DuplicateFilter filterDuplicateMedia(std::vector<Media> media, QSet<QString>& known);

// "Import terminé : …" then at most five error lines and the count of the others.
// codesTaken of the errors are barcodes already held (earlier in the list or in
// the store): counted apart from the invalid lines, and named only when there are some.
QString importSummaryMessage(int added, int duplicates, const QStringList& errors, int codesTaken = 0);

inline const QString kImportTemplateName = QStringLiteral("MODELE_IMPORT_FILMS.csv");
inline const QString kImportTemplateType = QStringLiteral("text/csv;charset=utf-8");
// The template list: a byte-order mark and four lines joined by a line feed, no final line break.
QByteArray importTemplateBytes();

} // namespace korivano
