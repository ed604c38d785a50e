/*
 * Checks the pure steps of an import one at a time: splitting a delimited line, choosing its
 * delimiter, decoding bytes, and turning text or sheet rows into records keyed by their header. It
 * then covers finding columns by alias, reading categories and numbers, validating records into
 * media and error lines, filtering duplicates and composing the final message. The describe
 * helpers flatten records and media into strings so a whole result compares in one QCOMPARE. A #
 * marks a numeric value, so the number 1500 is told apart from the text 1500. No widget or store
 * is involved.
 */
#include "modules/media/logic/DelimitedText.h"
#include "modules/media/logic/MediaImportRows.h"

#include <QTest>

#include <cmath>

using namespace korivano;

namespace {

using Value = std::optional<ImportValue>;

// A record as "name=value" pairs, numbers marked with "#", to compare in one line.
QStringList describe(const ImportRecord& record) {
    QStringList out;
    for (qsizetype i = 0; i < record.columns.size(); ++i) {
        // columns and values run in parallel: value i belongs to header name i.
        const ImportValue& v = record.values[static_cast<size_t>(i)];
        out << record.columns[i] + QLatin1Char('=') +
                   (std::holds_alternative<double>(v)
                        ? QStringLiteral("#") + QString::number(std::get<double>(v))
                        : std::get<QString>(v));
    }
    return out;
}

QList<QStringList> describe(const std::vector<ImportRecord>& records) {
    QList<QStringList> out;
    for (const ImportRecord& r : records)
        out << describe(r);
    return out;
}

QString text(const char* s) {
    return QString::fromUtf8(s);
}

// title|category|language|rental|sale for each valid media.
QStringList describe(const std::vector<Media>& media) {
    QStringList out;
    for (const Media& m : media)
        out << QStringLiteral("%1|%2|%3|%4|%5")
                   .arg(m.title, m.category, m.language)
                   .arg(m.rentalPrice)
                   .arg(m.salePrice);
    return out;
}

// Prices are fixed at 500 and 1000, so only title, category and language can make two of these
// media differ.
Media media(const char* title, const char* category, const char* language) {
    Media m;
    m.title = text(title);
    m.category = text(category);
    m.language = text(language);
    m.rentalPrice = 500;
    m.salePrice = 1000;
    return m;
}

} // namespace

// The rules of an import, from text and cells to media and the final message.
class TestMediaImportRows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A quote switches quoted mode wherever it stands and is dropped, two quotes inside quoted
    // text give one, delimiters split only outside quotes, and each cell is trimmed afterwards; in
    // ab"c;d"e;f the first quote opens before c, the ';' is kept, the second closes after d,
    // giving abc;de and f.
    void splitsLines_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QStringList>("cells");
        QTest::newRow("plain, trimmed") << " a ; b ;c "
                                        << ";" << QStringList{"a", "b", "c"};
        QTest::newRow("quoted delimiter") << "\"Tom, Jerry\",Clip"
                                          << "," << QStringList{"Tom, Jerry", "Clip"};
        QTest::newRow("doubled quote") << "\"Le \"\"Roi\"\" Lion\";Film"
                                       << ";" << QStringList{"Le \"Roi\" Lion", "Film"};
        QTest::newRow("quotes dropped mid-field") << "ab\"c;d\"e;f"
                                                  << ";" << QStringList{"abc;de", "f"};
        QTest::newRow("doubled quote outside quotes closes nothing") << "a\"\"b;c"
                                                                     << ";" << QStringList{"ab", "c"};
        QTest::newRow("unclosed quote runs to the end") << "\"a;b;c"
                                                        << ";" << QStringList{"a;b;c"};
        QTest::newRow("empty line gives one cell") << ""
                                                   << ";" << QStringList{""};
        QTest::newRow("empty fields") << ";;"
                                      << ";" << QStringList{"", "", ""};
        QTest::newRow("tab") << "a\tb;c"
                             << "\t" << QStringList{"a", "b;c"};
        QTest::newRow("quoted blanks trimmed") << "\"  x  \";y"
                                               << ";" << QStringList{"x", "y"};
    }
    void splitsLines() {
        QFETCH(QString, line);
        QFETCH(QString, delimiter);
        QFETCH(QStringList, cells);
        QCOMPARE(splitDelimitedLine(line, delimiter.at(0)), cells);
    }

    // The most frequent of ';', ',' and tab in the first line wins; ';' beats ',' on a tie, tab
    // beats ';' on a tie, and a line with none gives tab. Quotes are not parsed, so "a;b;c",d,e
    // counts three ';' to two ',' and picks ';'.
    void choosesDelimiter_data() {
        QTest::addColumn<QString>("firstLine");
        QTest::addColumn<QString>("delimiter");
        QTest::newRow("two ; and two , tie to ;") << "Titre;Catégorie,Langue;Prix,x"
                                                  << ";";
        QTest::newRow("more commas") << "Titre,Catégorie,Langue;Prix"
                                     << ",";
        QTest::newRow("tabs win their tie") << "Titre\tCatégorie;Langue"
                                            << "\t";
        QTest::newRow("none gives tab") << "Titre"
                                        << "\t";
        QTest::newRow("quotes not considered") << "\"a;b;c\",d,e"
                                               << ";";
    }
    void choosesDelimiter() {
        QFETCH(QString, firstLine);
        QFETCH(QString, delimiter);
        QCOMPARE(chooseDelimiter(firstLine), delimiter.at(0));
    }

    // The first non-blank line is the header; a leading BOM, CRLF endings and lines of blanks or
    // empty fields are dropped, a lone CR stays inside its cell, short rows get empty values,
    // cells past the header are lost, and a repeated header name keeps its first place with the
    // later value.
    void parsesText_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QList<QStringList>>("records");
        QTest::newRow("BOM, CRLF, blank lines, surrounding blanks")
            << text("\uFEFF\r\n  Titre;Prix\r\nA;1\r\n\r\n   \r\nB;2\r\n\n")
            << QList<QStringList>{{"Titre=A", "Prix=1"}, {"Titre=B", "Prix=2"}};
        QTest::newRow("lone CR stays in the line") << "T;P\nA\rB;1" << QList<QStringList>{{"T=A\rB", "P=1"}};
        QTest::newRow("short and long rows")
            << "a;b;c\n1\n1;2;3;4;5" << QList<QStringList>{{"a=1", "b=", "c="}, {"a=1", "b=2", "c=3"}};
        QTest::newRow("same header twice keeps the later value")
            << "Prix;Titre;Prix\n1;A;2" << QList<QStringList>{{"Prix=2", "Titre=A"}};
        QTest::newRow("row of empty fields is blank")
            << "T;P\n ; \nA;1" << QList<QStringList>{{"T=A", "P=1"}};
        QTest::newRow("header only") << "Titre;Prix\r\n" << QList<QStringList>{};
        QTest::newRow("nothing") << " \n\t\r\n" << QList<QStringList>{};
        QTest::newRow("comma file") << "Titre,Prix\n\"Tom, Jerry\",\"1,5\""
                                    << QList<QStringList>{{"Titre=Tom, Jerry", "Prix=1,5"}};
    }
    void parsesText() {
        QFETCH(QString, input);
        QFETCH(QList<QStringList>, records);
        QCOMPARE(describe(parseDelimitedText(input)), records);
    }

    // A line may hold as many cells as a worksheet has columns, and no more;
    // delimiters inside quotes do not count.
    void cellsOfALineAreBounded() {
        // kMaxLineCells - 1 delimiters make exactly kMaxLineCells empty cells, accepted but blank
        // so no record; one more delimiter throws ListBeyondBounds; the same delimiters inside
        // quotes form one cell, leaving a two-cell record.
        const QString widest = QString(kMaxLineCells - 1, u';');
        QCOMPARE(parseDelimitedText(QStringLiteral("T;P\n") + widest).size(), size_t(0));
        QVERIFY_THROWS_EXCEPTION(ListBeyondBounds, parseDelimitedText(QStringLiteral("T;P\n;") + widest));
        QCOMPARE(parseDelimitedText(QStringLiteral("T;P\n\"") + widest + QStringLiteral(";\";1")).size(),
                 size_t(1));
    }

    // Every record holds a value for each column of the header: a wide header
    // over many short rows is refused before any record is made.
    void valuesOfTheRecordsAreBounded() {
        std::vector<SheetRow> rows(1);
        for (int c = 0; c < 4096; ++c)
            rows[0].emplace_back(QStringLiteral("c%1").arg(c));
        // 1,025 records of 4,096 columns: one record beyond the bound.
        rows.resize(1026, SheetRow{QStringLiteral("x")});
        // 1,025 records of 4,096 columns hold 4,198,400 values, while 1,024 records, 4,194,304
        // values, would fit.
        QVERIFY_THROWS_EXCEPTION(ListBeyondBounds, rowsToRecords(rows));
        // Blank rows make no record and are not counted.
        rows.resize(101);
        rows.resize(5000, SheetRow{QStringLiteral(" ")});
        QCOMPARE(rowsToRecords(rows).size(), size_t(100));
    }

    void decodesBytes() {
        // Valid UTF-8, with or without its mark, is read as it is.
        QCOMPARE(decodeImportText(text("Français;Dessin Animé").toUtf8()), text("Français;Dessin Animé"));
        // The BOM survives decoding; parseDelimitedText is what drops it.
        QCOMPARE(decodeImportText(text("\uFEFFÉté").toUtf8()), text("\uFEFFÉté"));
        // A spreadsheet program's Windows-1252 keeps its accents instead of turning them into U+FFFD.
        const QByteArray cp1252("Fran\xE7"
                                "ais;C\x9C"
                                "ur \x80 \x93ok\x94;\x81");
        QCOMPARE(decodeImportText(cp1252), text("Français;Cœur € “ok”;\u0081"));
        QCOMPARE(decodeImportText({}), QString());
    }

    void rowsFromCells() {
        // Numbers stay numbers, absent cells read as the empty text, and a
        // row holding only blanks and absent cells is left out.
        const std::vector<SheetRow> rows{{QString(" Titre "), std::monostate{}, QString("Prix")},
                                         {QString("A"), QString("x"), 1500.0},
                                         {std::monostate{}, QString("  ")},
                                         {QString("B")},
                                         {std::monostate{}, std::monostate{}, 0.0}};
        // Header cells are trimmed and an absent one gives an empty column name; the row of an
        // absent cell and blanks is left out, while the last row stays because 0.0 is a number,
        // not a blank.
        QCOMPARE(describe(rowsToRecords(rows)), (QList<QStringList>{{"Titre=A", "=x", "Prix=#1500"},
                                                                    {"Titre=B", "=", "Prix="},
                                                                    {"Titre=", "=", "Prix=#0"}}));
        // A first row left empty gives an empty header.
        QCOMPARE(describe(rowsToRecords({{}, {QString("A"), 2.0}})), (QList<QStringList>{{}}));
        QVERIFY(rowsToRecords({}).empty());
    }

    // Header names are folded before they meet the alias lists, so case, accents, underscores and
    // hyphens do not matter but extra words do; the leftmost match wins, so in the last row Type
    // gives the category v0 ahead of Catégorie, and title gives v1 ahead of Titre.
    void findsColumns_data() {
        QTest::addColumn<QStringList>("header");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("rental");
        QTest::newRow("French with accents") << QStringList{"Titre", "Catégorie", "Prix de location"} << "v0"
                                             << "v1"
                                             << "v2";
        QTest::newRow("capitals and punctuation")
            << QStringList{"TITLE", "CATEGORY", "Prix_de-location"} << "v0"
            << "v1"
            << "v2";
        QTest::newRow("extra words not recognised")
            << QStringList{"Le titre", "Type", "Prix de location (Ar)"} << "-"
            << "v1"
            << "-";
        QTest::newRow("first match from the left")
            << QStringList{"Type", "title", "Catégorie", "Titre", "rental price"} << "v1"
            << "v0"
            << "v4";
    }
    void findsColumns() {
        QFETCH(QStringList, header);
        QFETCH(QString, title);
        QFETCH(QString, category);
        QFETCH(QString, rental);
        // Values are the texts v0, v1 and so on, so a found value tells which column index it came
        // from.
        ImportRecord record{header, {}};
        for (qsizetype i = 0; i < header.size(); ++i)
            record.values.emplace_back(QStringLiteral("v%1").arg(i));
        const auto found = [&](const QStringList& aliases) {
            const Value v = findColumn(record, aliases);
            return v ? std::get<QString>(*v) : QStringLiteral("-");
        };
        QCOMPARE(found(importColumns::title), title);
        QCOMPARE(found(importColumns::category), category);
        QCOMPARE(found(importColumns::rentalPrice), rental);
    }

    // After folding, film or films is Film, any value containing dessin is Dessin Animé, musique,
    // clip or clips is Clip, and anything else, Série and film d'action included, gives no
    // category.
    void recognisesCategories_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("category");
        QTest::newRow("Film") << " FILMS "
                              << "Film";
        QTest::newRow("film.") << "film."
                               << "Film";
        QTest::newRow("Dessins animés") << "Dessins animés"
                                        << "Dessin Animé";
        QTest::newRow("dessin anywhere") << "Vieux_DESSIN"
                                         << "Dessin Animé";
        QTest::newRow("Musique") << "Musique"
                                 << "Clip";
        QTest::newRow("CLIPS") << "CLIPS"
                               << "Clip";
        QTest::newRow("Série") << "Série"
                               << "";
        QTest::newRow("film d'action") << "Film d'action"
                                       << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void recognisesCategories() {
        QFETCH(QString, value);
        QFETCH(QString, category);
        QCOMPARE(recognizeCategory(ImportValue(value)).value_or(QString()), category);
    }

    // Every character but digits, a leading '-' and ',' is dropped, dots included, so 12.50 reads
    // 1250 and 1e3 reads 13; the first comma is the decimal mark and later ones vanish, so 1,2,3
    // reads 1.23; a '-' anywhere else makes the value 0, as does a value too large for a finite
    // double.
    void readsNumbers_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<double>("number");
        QTest::newRow("1.000,5") << "1.000,5" << 1000.5;
        QTest::newRow("1 000") << "1 000" << 1000.0;
        QTest::newRow("1,5") << "1,5" << 1.5;
        QTest::newRow("12.50") << "12.50" << 1250.0;
        QTest::newRow("2 500 Ar") << "2 500 Ar" << 2500.0;
        QTest::newRow("-300") << "-300" << -300.0;
        QTest::newRow("abc") << "abc" << 0.0;
        QTest::newRow("1,2,3") << "1,2,3" << 1.23;
        QTest::newRow("1.500") << "1.500" << 1500.0;
        QTest::newRow("2.5") << "2.5" << 25.0;
        QTest::newRow("no-break spaces") << text("1\u00A0500\u202F000") << 1500000.0;
        QTest::newRow("U+2212 is not a minus sign") << text("\u2212300") << 300.0;
        QTest::newRow("minus inside") << "12-5" << 0.0;
        QTest::newRow("two minus signs") << "--5" << 0.0;
        QTest::newRow("lone minus") << "-" << 0.0;
        QTest::newRow("lone comma") << "," << 0.0;
        QTest::newRow(",5") << ",5" << 0.5;
        QTest::newRow("5,") << "5," << 5.0;
        QTest::newRow("-,5") << "-,5" << -0.5;
        QTest::newRow("exponent letters dropped") << "1e3" << 13.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("lone dot") << "." << 0.0;
        QTest::newRow("dots only between digits") << "1.2.3" << 123.0;
        QTest::newRow("leading zeros") << "0012" << 12.0;
        QTest::newRow("15 digits") << "999999999999999" << 999999999999999.0;
        QTest::newRow("17 digits") << "12345678901234567" << 12345678901234567.0;
        QTest::newRow("too long for a double") << QString(400, u'9') << 0.0;
    }
    void readsNumbers() {
        QFETCH(QString, value);
        QFETCH(double, number);
        QCOMPARE(parseImportNumber(ImportValue(value)), number);
    }

    // Numeric cells pass through unchanged, except NaN and infinity, which read 0 like an absent
    // value.
    void readsNumericCellsUnchanged() {
        QCOMPARE(parseImportNumber(ImportValue(12.5)), 12.5);
        QCOMPARE(parseImportNumber(ImportValue(-3.0)), -3.0);
        QCOMPARE(parseImportNumber(ImportValue(std::nan(""))), 0.0);
        QCOMPARE(parseImportNumber(ImportValue(INFINITY)), 0.0);
        QCOMPARE(parseImportNumber(std::nullopt), 0.0);
    }

    // Rental and sale come from their own columns, and Prix fills whichever is absent or empty. A
    // row is refused for a blank title, category or language, an unknown category, or two prices
    // of zero or below. One positive price is enough, as A with 0 and 1500 or -5 beside 2,75
    // shows.
    void validatesRows_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("media");
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("template") << text("Titre;Catégorie;Langue;Prix\nExemple Film;Film;Français;1000\n"
                                          "Exemple Dessin Animé;Dessin Animé;Malagasy;800\n"
                                          "Exemple Clip;Clip;Anglais;500")
                                  << QStringList{text("Exemple Film|Film|Français|1000|1000"),
                                                 text("Exemple Dessin Animé|Dessin Animé|Malagasy|800|800"),
                                                 "Exemple Clip|Clip|Anglais|500|500"}
                                  << QStringList{};
        QTest::newRow("separate prices, no Prix column")
            << "Titre;Type;Langue;Prix location;Prix vente\nA;Film;fr;0;1500\nB;clip;en;300;abc"
            << QStringList{"A|Film|fr|0|1500", "B|Clip|en|300|0"} << QStringList{};
        QTest::newRow("Prix fills the missing one")
            << "Titre;Type;Langue;Prix;Prix de location\nA;Film;fr;1000;200\nB;Film;fr;1000;"
            << QStringList{"A|Film|fr|200|1000", "B|Film|fr|1000|1000"} << QStringList{};
        QTest::newRow("decimals and negatives kept")
            << "Titre;Type;Langue;rental price;sale price\nA;Film;fr;-5;2,75"
            << QStringList{"A|Film|fr|-5|2.75"} << QStringList{};
        // Line numbers follow records, not file lines: the first record is Ligne 2 though a blank
        // line precedes it, and the five faults are a blank title, Série, a blank language, price
        // 0 and price -1.
        QTest::newRow("each fault, line numbers skip blank lines")
            << "Titre;Type;Langue;Prix\n\n ;Film;fr;100\nB;Série;fr;100\n\n\nC;Film; ;100\nD;Film;fr;0\n"
               "E;Film;fr;-1\n  Ok  ;Film; fr ;100"
            << QStringList{"Ok|Film|fr|100|100"}
            << QStringList{text("Ligne 2 : titre, catégorie, langue ou prix invalide."),
                           text("Ligne 3 : titre, catégorie, langue ou prix invalide."),
                           text("Ligne 4 : titre, catégorie, langue ou prix invalide."),
                           text("Ligne 5 : titre, catégorie, langue ou prix invalide."),
                           text("Ligne 6 : titre, catégorie, langue ou prix invalide.")};
        QTest::newRow("no recognised column")
            << "Nom;Genre\nA;Film" << QStringList{}
            << QStringList{text("Ligne 2 : titre, catégorie, langue ou prix invalide.")};
    }
    void validatesRows() {
        QFETCH(QString, file);
        QFETCH(QStringList, media);
        QFETCH(QStringList, errors);
        const ImportValidation v = validateImportRows(parseDelimitedText(file));
        QCOMPARE(describe(v.media), media);
        QCOMPARE(v.errors, errors);
        for (const Media& m : v.media)
            QVERIFY(m.isAvailable && m.posterBase64.isEmpty() && !m.id);
    }

    void numericCellsAsText() {
        // A spreadsheet's numeric title or language reads as its plain digits.
        const std::vector<SheetRow> rows{
            {QString("Titre"), QString("Catégorie"), QString("Langue"), QString("Prix")},
            {2012.0, QString("Film"), 1.5, 2500.0}};
        // The numeric title 2012 and language 1.5 become their plain digits, and the Prix cell
        // 2500 fills both prices.
        QCOMPARE(describe(validateImportRows(rowsToRecords(rows)).media),
                 QStringList{"2012|Film|1.5|2500|2500"});
    }

    void filtersDuplicates() {
        // Case, accents and punctuation of title or language do not make a new
        // media; another category does; a media twice in the file is kept once.
        const QSet<QString> catalogue{QStringLiteral("le roi lion|Film|francais")};
        const std::vector<Media> list{
            media("LE ROI-LION", "Film", "Français"),  media("Le Roi Lion", "Dessin Animé", "Français"),
            media("Le roi lion", "Film", "FRANCAIS "), media("Shrek", "Film", "Anglais"),
            media("shrek!", "Film", "anglais"),        media("Le Roi Lion", "Film", "Malagasy")};
        const QStringList expected{text("Le Roi Lion|Dessin Animé|Français|500|1000"),
                                   "Shrek|Film|Anglais|500|1000", "Le Roi Lion|Film|Malagasy|500|1000"};
        // filterDuplicateMedia adds each retained key to known: the catalogue key plus Dessin
        // Animé, Shrek and Malagasy gives 4, and the other three, two matching the catalogue and
        // shrek! matching Shrek, count as duplicates.
        QSet<QString> known = catalogue;
        const DuplicateFilter kept = filterDuplicateMedia(list, known);
        QCOMPARE(describe(kept.retained), expected);
        QCOMPARE(kept.duplicates, 3);
        QCOMPARE(known.size(), 4);
        // Run by run, the same: the second run knows what the first kept.
        known = catalogue;
        // Splitting after four puts Shrek in the first run and shrek! in the second, which finds
        // the duplicate only through the shared known set.
        DuplicateFilter first = filterDuplicateMedia({list.begin(), list.begin() + 4}, known);
        const DuplicateFilter second = filterDuplicateMedia({list.begin() + 4, list.end()}, known);
        first.retained.insert(first.retained.end(), second.retained.begin(), second.retained.end());
        QCOMPARE(describe(first.retained), expected);
        QCOMPARE(first.duplicates + second.duplicates, 3);
    }

    // At most five error lines follow the head and the rest are counted in a closing line; taken
    // codes come off the invalid count, so 3 errors with 2 codes taken read 1 invalid line and 2
    // codes, with all three error lines still listed.
    void summaryMessage_data() {
        QTest::addColumn<int>("errorCount");
        QTest::addColumn<int>("codesTaken");
        QTest::addColumn<QString>("message");
        const QString head =
            text("Import terminé : 3 média(s) ajouté(s), 1 doublon(s) ignoré(s), %1 ligne(s) "
                 "invalide(s).");
        QTest::newRow("no errors") << 0 << 0 << head.arg(0);
        QTest::newRow("five listed") << 5 << 0 << head.arg(5) + "\nL2\nL3\nL4\nL5\nL6";
        QTest::newRow("seven: five and the rest")
            << 7 << 0 << head.arg(7) + text("\nL2\nL3\nL4\nL5\nL6\n… et 2 autre(s) erreur(s).");
        // Codes already held are counted apart, never as invalid lines.
        QTest::newRow("two codes taken of three")
            << 3 << 2
            << text("Import terminé : 3 média(s) ajouté(s), 1 doublon(s) ignoré(s), 1 ligne(s) invalide(s), "
                    "2 code(s)-barres déjà utilisé(s).\nL2\nL3\nL4");
    }
    void summaryMessage() {
        QFETCH(int, errorCount);
        QFETCH(int, codesTaken);
        QFETCH(QString, message);
        QStringList errors;
        for (int i = 0; i < errorCount; ++i)
            errors << QStringLiteral("L%1").arg(i + 2);
        QCOMPARE(importSummaryMessage(3, 1, errors, codesTaken), message);
    }

    // The expected bytes fix the template exactly: semicolons, LF endings, no newline after the
    // last row, and the three example media.
    void templateBytes() {
        QCOMPARE(importTemplateBytes(),
                 QByteArray("\xEF\xBB\xBFTitre;Cat\xC3\xA9gorie;Langue;Prix\nExemple Film;Film;Fran\xC3\xA7"
                            "ais;1000\nExemple Dessin Anim\xC3\xA9;Dessin Anim\xC3\xA9;Malagasy;800\n"
                            "Exemple Clip;Clip;Anglais;500"));
    }
};

// Runs on a QCoreApplication; none of these steps needs widgets.
QTEST_GUILESS_MAIN(TestMediaImportRows)
#include "tst_MediaImportRows.moc"
