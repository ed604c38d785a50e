/*
 * Turns rows of sheet cells into the media an import adds and the message it ends with.
 * rowsToRecords maps each data row by the header's names after checking the list's size bounds;
 * validateImportRows reads title, category, language, prices and barcode from each record and
 * collects one error per refused row; filterDuplicateMedia then drops media whose identity key is
 * already known; importSummaryMessage counts the outcome. Records keep cell numbers as numbers
 * until a price or a text is needed, so a workbook's numeric cells skip text parsing.
 */
#include "modules/media/logic/MediaImportRows.h"

#include "core/Barcode.h"
#include "modules/common/logic/SearchText.h"
#include "modules/media/logic/MediaIdentity.h"

#include <QHash>
#include <QSet>

#include <charconv>
#include <cmath>
#include <string>

namespace korivano {

namespace {

// Header names go through here: a number cell becomes its plainDecimal text, and a cell holding
// neither text nor a number becomes the empty name.
QString cellText(const SheetCell& cell) {
    if (const QString* text = std::get_if<QString>(&cell))
        return *text;
    if (const double* number = std::get_if<double>(&cell))
        return plainDecimal(*number);
    return {};
}

// Numbers stay numbers so that parseImportNumber takes them as they are; any cell that is neither
// text nor a number reads as the empty text.
ImportValue cellValue(const SheetCell& cell) {
    if (const double* number = std::get_if<double>(&cell))
        return *number;
    if (const QString* text = std::get_if<QString>(&cell))
        return *text;
    return QString();
}

// A cell holding a number, even 0, makes the row non-blank; a row with no cells at all counts as
// blank.
bool blankRow(const SheetRow& row) {
    for (const SheetCell& cell : row) {
        if (std::holds_alternative<double>(cell))
            return false;
        if (const QString* text = std::get_if<QString>(&cell);
            text && !QStringView(*text).trimmed().isEmpty())
            return false;
    }
    return true;
}

// The position of the first column whose folded name is one of the aliases, or -1.
qsizetype columnIndex(const QStringList& columns, const QStringList& aliases) {
    // Only the header name is folded here, so every alias list must already be folded; the
    // leftmost match wins.
    for (qsizetype i = 0; i < columns.size(); ++i)
        if (aliases.contains(foldText(columns[i])))
            return i;
    return -1;
}

// A plain decimal number: an optional "-", digits with at most one ".", at least one digit.
std::optional<double> plainNumber(const std::string& text) {
    // Callers pass only digits, "." and "-", so every other character counts as a digit. Trace of
    // "-5.": i is 1, one digit, one dot, the body "5." becomes "5.0", reads 5 and returns -5; "-"
    // alone has no digit and "5-" meets a second minus, both giving nothing.
    size_t i = text.starts_with('-') ? 1 : 0;
    int digits = 0;
    int dots = 0;
    for (size_t k = i; k < text.size(); ++k) {
        if (text[k] == '.')
            ++dots;
        else if (text[k] == '-')
            return std::nullopt;
        else
            ++digits;
    }
    if (digits == 0 || dots > 1)
        return std::nullopt;
    // from_chars reads neither "5." nor ".5" whole everywhere: give it "5.0" and "0.5".
    std::string body = text.substr(i);
    if (body.starts_with('.'))
        body.insert(body.begin(), '0');
    if (body.ends_with('.'))
        body.push_back('0');
    double value = 0;
    const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
    if (ec != std::errc() || end != body.data() + body.size())
        return std::nullopt;
    // The sign is applied after reading, since the body never holds the leading minus.
    return i == 1 ? -value : value;
}

} // namespace

std::vector<ImportRecord> rowsToRecords(const std::vector<SheetRow>& rows) {
    std::vector<ImportRecord> records;
    if (rows.empty())
        return records;
    QStringList columns;
    std::vector<size_t> source;      // the header position whose cell each column takes
    QHash<QString, size_t> columnOf; // a header may be thousands of cells wide
    // Example header "Prix;Titre;Prix": columns become Prix, Titre with source positions 2 and 1,
    // so each record takes Prix from the third cell. Empty header cells all merge into one column
    // named with the empty text.
    for (size_t i = 0; i < rows.front().size(); ++i) {
        const QString name = cellText(rows.front()[i]).trimmed();
        const auto known = columnOf.constFind(name);
        if (known != columnOf.constEnd()) {
            source[*known] = i; // the later column's value is kept
        } else {
            columnOf.insert(name, source.size());
            columns << name;
            source.push_back(i);
        }
    }
    // Counted before any record is made, so that a refused list takes no memory.
    size_t dataRows = 0;
    // Blank rows are left out here exactly as in the building loop below, so the count matches the
    // records made.
    for (size_t r = 1; r < rows.size(); ++r)
        dataRows += blankRow(rows[r]) ? 0 : 1;
    // The row bound is tested first, so a list both too long and too wide is reported as
    // ListTooLong.
    if (static_cast<qint64>(dataRows) > kMaxListRows)
        throw ListTooLong(std::to_string(dataRows) + " records, beyond " + std::to_string(kMaxListRows));
    // The product is taken in qint64: 100000 rows of 50 columns make 5000000 values, beyond
    // 4194304, and are refused.
    if (static_cast<qint64>(dataRows) * static_cast<qint64>(source.size()) > kMaxRecordValues)
        throw ListBeyondBounds(std::to_string(dataRows) + " records of " + std::to_string(source.size()) +
                               " columns, beyond " + std::to_string(kMaxRecordValues) + " values");
    records.reserve(dataRows);
    for (size_t r = 1; r < rows.size(); ++r) {
        const SheetRow& row = rows[r];
        if (blankRow(row))
            continue;
        ImportRecord record{columns, {}};
        record.values.reserve(source.size());
        for (const size_t at : source)
            record.values.push_back(at < row.size() ? cellValue(row[at]) : ImportValue(QString()));
        records.push_back(std::move(record));
    }
    return records;
}

// An index past the values, possible only for a record built elsewhere, reads as no value rather
// than out of bounds.
std::optional<ImportValue> findColumn(const ImportRecord& record, const QStringList& aliases) {
    const qsizetype at = columnIndex(record.columns, aliases);
    if (at < 0 || static_cast<size_t>(at) >= record.values.size())
        return std::nullopt;
    return record.values[static_cast<size_t>(at)];
}

QString importText(const std::optional<ImportValue>& value) {
    if (!value)
        return {};
    if (const double* number = std::get_if<double>(&*value))
        return plainDecimal(*number);
    return std::get<QString>(*value);
}

// Film and Clip need an exact folded word, while any text containing "dessin" is a cartoon; that
// test comes before "musique", so a text with both words is Dessin Animé.
std::optional<QString> recognizeCategory(const std::optional<ImportValue>& value) {
    const QString folded = foldText(importText(value));
    if (folded == u"film" || folded == u"films")
        return QStringLiteral("Film");
    if (folded.contains(u"dessin"))
        return QStringLiteral("Dessin Animé");
    if (folded == u"clip" || folded == u"clips" || folded.contains(u"musique"))
        return QStringLiteral("Clip");
    return std::nullopt;
}

// A workbook number is taken as it is, and an infinite or NaN cell reads as 0.
double parseImportNumber(const std::optional<ImportValue>& value) {
    if (value) {
        if (const double* number = std::get_if<double>(&*value))
            return std::isfinite(*number) ? *number : 0;
        // The usual price, digits with dots between the thousands, reads as
        // the whole number its digits make, without the general reading.
        if (const QString* text = std::get_if<QString>(&*value); text && text->size() <= 20) {
            double whole = 0;
            int digits = 0;
            bool plain = true;
            for (const QChar c : *text) {
                const char16_t u = c.unicode();
                if (u >= u'0' && u <= u'9') {
                    whole = whole * 10 + (u - u'0');
                    ++digits;
                } else if (u != u'.') {
                    plain = false;
                    break;
                }
            }
            // At most 15 digits keep the whole number exact in a double: "12.500" returns 12500,
            // and the empty text returns 0. A comma or any other character sends the text on to
            // the general reading.
            if (plain && digits <= 15)
                return whole;
        }
    }
    // Blanks and dots go, the first comma becomes the decimal point, and only
    // digits, that point and minus signs stay.
    std::string kept;
    bool commaSeen = false;
    for (const QChar c : importText(value)) {
        const char16_t u = c.unicode();
        if ((u >= u'0' && u <= u'9') || u == u'-') {
            kept.push_back(static_cast<char>(u));
        } else if (u == u',' && !commaSeen) {
            kept.push_back('.');
            commaSeen = true;
        }
    }
    if (kept.empty())
        return 0;
    const std::optional<double> number = plainNumber(kept);
    // A run of digits too long for a double would be stored as nothing at all.
    return number && std::isfinite(*number) ? *number : 0;
}

ImportValidation validateImportRows(const std::vector<ImportRecord>& records) {
    ImportValidation out;
    out.media.reserve(records.size());
    // The records of one file share their columns: find each meaning once.
    const QString* knownColumns = nullptr;
    qsizetype title = -1, category = -1, language = -1, price = -1, rental = -1, sale = -1, barcode = -1;
    QHash<QString, std::optional<QString>> categories;
    QSet<QString> barcodes; // each code once in a list

    for (size_t i = 0; i < records.size(); ++i) {
        const ImportRecord& record = records[i];
        // Column positions are looked up again only when a record's column data lives at another
        // address than the last one seen, so records sharing one list reuse the first lookup.
        if (record.columns.constData() != knownColumns || knownColumns == nullptr) {
            knownColumns = record.columns.constData();
            title = columnIndex(record.columns, importColumns::title);
            category = columnIndex(record.columns, importColumns::category);
            language = columnIndex(record.columns, importColumns::language);
            price = columnIndex(record.columns, importColumns::price);
            rental = columnIndex(record.columns, importColumns::rentalPrice);
            sale = columnIndex(record.columns, importColumns::salePrice);
            barcode = columnIndex(record.columns, importColumns::barcode);
        }
        const auto at = [&record](qsizetype column) -> std::optional<ImportValue> {
            if (column < 0 || static_cast<size_t>(column) >= record.values.size())
                return std::nullopt;
            return record.values[static_cast<size_t>(column)];
        };

        Media media;
        media.title = importText(at(title)).trimmed();
        const std::optional<ImportValue> categoryValue = at(category);
        const QString categoryText = importText(categoryValue);
        // Each distinct category text is recognized once and its answer, known or not, cached for
        // the rows after.
        auto known = categories.constFind(categoryText);
        if (known == categories.constEnd())
            known = categories.insert(categoryText, recognizeCategory(categoryValue));
        media.language = importText(at(language)).trimmed();
        // The shared Prix column fills whichever price is 0: Prix 1000 with an empty Prix location
        // and Prix vente 600 gives rental 1000 and sale 600.
        const double both = parseImportNumber(at(price));
        media.rentalPrice = parseImportNumber(at(rental));
        if (media.rentalPrice == 0)
            media.rentalPrice = both;
        media.salePrice = parseImportNumber(at(sale));
        if (media.salePrice == 0)
            media.salePrice = both;

        // A row passes only with a title, a recognized category, a language and at least one price
        // above 0.
        if (media.title.isEmpty() || !known.value() || media.language.isEmpty() ||
            (media.rentalPrice <= 0 && media.salePrice <= 0)) {
            out.errors << QStringLiteral("Ligne %1 : titre, catégorie, langue ou prix invalide.").arg(i + 2);
            continue;
        }
        // Without a barcode column, or with an empty code, a row imports with no barcode and
        // nothing is checked.
        if (barcode >= 0) {
            // A code read as a number by the workbook comes back as its digits.
            media.barcode = normalizedBarcode(importText(at(barcode)));
            if (!media.barcode.isEmpty()) {
                if (const std::optional<QString> problem = barcodeProblem(media.barcode)) {
                    out.errors << QStringLiteral("Ligne %1 : %2").arg(i + 2).arg(*problem);
                    continue;
                }
                // Compared as the GTIN each code stands for, as the store does.
                const QSet<QString> keys = barcodeKeysOf(media.barcode);
                // A row refused earlier for any reason never added its code, so only accepted rows
                // make a later code a duplicate.
                if (barcodes.intersects(keys)) {
                    out.errors << QStringLiteral("Ligne %1 : code-barres %2 déjà présent dans la liste.")
                                      .arg(i + 2)
                                      .arg(media.barcode);
                    // A repeated code is both an error line and a codesTaken count, which
                    // importSummaryMessage subtracts from the invalid lines.
                    ++out.codesTaken;
                    continue;
                }
                barcodes.unite(keys);
            }
        }
        // The category is engaged here, since an unrecognized one was refused above.
        media.category = *known.value();
        media.isAvailable = true;
        media.posterBase64.clear();
        out.media.push_back(std::move(media));
    }
    return out;
}

// A medium is a duplicate when inserting its key leaves the set's size unchanged, which takes one
// hash insertion instead of a lookup then an insert.
DuplicateFilter filterDuplicateMedia(std::vector<Media> media, QSet<QString>& known) {
    DuplicateFilter out;
    out.retained.reserve(media.size());
    known.reserve(known.size() + static_cast<qsizetype>(media.size()));
    for (Media& m : media) {
        const qsizetype before = known.size();
        known.insert(mediaIdentityKey(m.title, m.category, m.language));
        if (known.size() == before) {
            ++out.duplicates;
            continue;
        }
        out.retained.push_back(std::move(m));
    }
    return out;
}

// Example: 7 errors of which 2 are codes taken give "5 ligne(s) invalide(s), 2 code(s)-barres déjà
// utilisé(s).", the first five errors, then "… et 2 autre(s) erreur(s).".
QString importSummaryMessage(int added, int duplicates, const QStringList& errors, int codesTaken) {
    QString message = QStringLiteral("Import terminé : %1 média(s) ajouté(s), %2 doublon(s) ignoré(s), "
                                     "%3 ligne(s) invalide(s)")
                          .arg(added)
                          .arg(duplicates)
                          .arg(errors.size() - codesTaken);
    // A code already held is no fault of its line: it gets a count of its own.
    if (codesTaken > 0)
        message += QStringLiteral(", %1 code(s)-barres déjà utilisé(s)").arg(codesTaken);
    message += QLatin1Char('.');
    if (errors.isEmpty())
        return message;
    message += QLatin1Char('\n') + errors.mid(0, 5).join(QLatin1Char('\n'));
    if (errors.size() > 5)
        message += QStringLiteral("\n… et %1 autre(s) erreur(s).").arg(errors.size() - 5);
    return message;
}

// Fields are separated by semicolons, and the byte-order mark becomes the three UTF-8 bytes at the
// start of the file.
QByteArray importTemplateBytes() {
    const QString text = QStringLiteral("\uFEFF"
                                        "Titre;Catégorie;Langue;Prix\n"
                                        "Exemple Film;Film;Français;1000\n"
                                        "Exemple Dessin Animé;Dessin Animé;Malagasy;800\n"
                                        "Exemple Clip;Clip;Anglais;500");
    return text.toUtf8();
}

} // namespace korivano
