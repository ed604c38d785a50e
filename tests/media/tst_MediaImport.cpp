/*
 * Drives the owner's media import end to end: the template download, the open dialog, text and
 * workbook reading, duplicate checks against the stored catalogue, the size and row bounds, the
 * progress dialog and the rollback of a refused batch. Each slot builds its own ScreenFixture. Its
 * host records downloads and open dialogs and plays back a chosen path or a cancel, and its
 * dialogs record every message shown. Checks read the final message and the stored medias, which
 * stored flattens into one string per record. initTestCase must run first so the diagnostic log
 * lands in a temporary folder whose growth shows whether a failure was logged.
 */
#include "media/XlsxFiles.h"
#include "modules/media/ImportProgress.h"
#include "modules/media/MediaScreen.h"
#include "modules/media/logic/MediaImport.h"
#include "support/ScreenFixture.h"

#include "host/DiagnosticLog.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

using namespace korivano;
using namespace korivano::test;

namespace {

const QString kReadFailed = mediaImportMessages::readFailed;

// Builds the first line of the final message from the three counts; summary(3, 0, 7), for example,
// announces three added media, no duplicate and seven invalid lines, and error lines are appended
// after it.
QString summary(int added, int duplicates, int invalid) {
    return QStringLiteral("Import terminé : %1 média(s) ajouté(s), %2 doublon(s) ignoré(s), %3 ligne(s) "
                          "invalide(s).")
        .arg(added)
        .arg(duplicates)
        .arg(invalid);
}

// title|category|language|rental|sale|available|poster of every stored media, in key order.
QStringList stored(Store& store) {
    // A record without posterBase64 prints "absent" and an empty one prints nothing, so expected
    // strings ending in "|" mean the import stored an empty poster; isAvailable prints as 1.
    QStringList out;
    for (const Record& r : store.all("medias")) {
        const Media m = Media::fromJson(r);
        out << QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                   .arg(m.title, m.category, m.language)
                   .arg(m.rentalPrice)
                   .arg(m.salePrice)
                   .arg(m.isAvailable)
                   .arg(r.value("posterBase64", std::string("absent")).c_str());
    }
    return out;
}

int mediaCount(Store& store) {
    return static_cast<int>(store.count("medias"));
}

// True only when the file opens and every byte is written; opening WriteOnly truncates an existing
// file first.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Seven bad rows among three good ones, the same in a text file and a workbook.
const QList<QList<QVariant>> kSevenBad{
    {"Titre", "Catégorie", "Langue", "Prix"},
    {"Bon 1", "Film", "Français", 1000.0},
    {"", "Film", "Français", 1000.0},
    {"Mauvais 2", "Série", "Français", 1000.0},
    {"Mauvais 3", "Film", "", 1000.0},
    {"Mauvais 4", "Film", "Anglais", 0.0},
    {"Bon 2", "Clip", "Anglais", 500.0},
    {"Mauvais 5", "Documentaire", "Anglais", 500.0},
    {"Mauvais 6", "Clip", "Anglais", -500.0},
    {"Mauvais 7", "", "Anglais", 500.0},
    {"Bon 3", "Dessins animés", "Malagasy", 800.0},
};
QString sevenBadMessage() {
    QString m = summary(3, 0, 7);
    for (int line : {3, 4, 5, 6, 8})
        m += QStringLiteral("\nLigne %1 : titre, catégorie, langue ou prix invalide.").arg(line);
    return m + QStringLiteral("\n… et 2 autre(s) erreur(s).");
}

} // namespace

// The two owner actions: the template download and the import through the open dialog.
class TestMediaImport : public QObject {
    Q_OBJECT
    QTemporaryDir m_logDir;
    // Reads the whole log as UTF-8; slots compare its size before and after an import to learn
    // whether the import logged anything.
    QString logText() const { return QString::fromUtf8(readBytes(m_logDir.filePath("korivano.log"))); }

private Q_SLOTS:
    // Points the diagnostic log into the temporary folder before any slot runs, so logText reads
    // the log these slots write.
    void initTestCase() { diagnosticLog::setPath(m_logDir.filePath("korivano.log")); }

    // Downloading writes the template straight to the host's downloads, with no save dialog and no
    // message; importing that file yields the three example media, and importing it once more adds
    // nothing.
    void templateImportedTwice() {
        ScreenFixture f;
        MediaImport import(f.context);
        QVERIFY(import.downloadImportTemplate());
        QCOMPARE(f.host.downloads.size(), 1);
        QCOMPARE(QFileInfo(f.host.downloads[0]).fileName(), QStringLiteral("MODELE_IMPORT_FILMS.csv"));
        QCOMPARE(readBytes(f.host.downloads[0]), importTemplateBytes());
        QVERIFY(f.dialogs.requests().isEmpty());
        QVERIFY(f.host.saveDialogs.isEmpty() && f.host.openDialogs.isEmpty());

        f.host.chooseOpenPath(f.host.downloads[0]);
        const auto first = import.importMediaFile();
        QVERIFY(first);
        QCOMPARE(f.dialogs.texts(), QStringList{summary(3, 0, 0)});
        // Each single Prix fills both the rental and the sale price, every media starts available,
        // the trailing empty field is the empty poster, and the rows keep the file's order.
        QCOMPARE(stored(*f.store), (QStringList{"Exemple Film|Film|Français|1000|1000|1|",
                                                "Exemple Dessin Animé|Dessin Animé|Malagasy|800|800|1|",
                                                "Exemple Clip|Clip|Anglais|500|500|1|"}));
        // Recorded options of the first open dialog: one file at a time, one filter, and the
        // extensions the import accepts.
        const OpenDialogOptions& options = f.host.openDialogs.at(0);
        QVERIFY(!options.multiple);
        QCOMPARE(options.filters.size(), size_t(1));
        QCOMPARE(options.filters[0].extensions, (QStringList{"txt", "csv", "xlsx"}));

        // The same file again: a new dialog, and every media is a duplicate.
        f.host.chooseOpenPath(f.host.downloads[0]);
        const auto second = import.importMediaFile();
        // A run that finds only duplicates still returns a result, with added 0 and duplicates 3,
        // and the store keeps its three media.
        QVERIFY(second && second->added == 0 && second->duplicates == 3);
        QCOMPARE(f.dialogs.lastText(), summary(0, 3, 0));
        QCOMPARE(mediaCount(*f.store), 3);
        QCOMPARE(f.host.openDialogs.size(), 2);
    }

    // The owner's two buttons beside the tabs reach the same actions; a cashier never sees them.
    void screenButtons() {
        ScreenFixture f;
        MediaScreen screen(f.context);
        auto* templateButton = screen.findChild<QPushButton*>("importTemplateButton");
        auto* importButton = screen.findChild<QPushButton*>("importFileButton");
        QVERIFY(templateButton && importButton);
        QCOMPARE(templateButton->text(), QStringLiteral("Modèle import"));
        QCOMPARE(importButton->text(), QStringLiteral("Importer TXT / Excel"));
        templateButton->click();
        QCOMPARE(f.host.downloads.size(), 1);
        f.host.chooseOpenPath(f.host.downloads[0]);
        importButton->click();
        QCOMPARE(f.dialogs.texts(), QStringList{summary(3, 0, 0)});
        QCOMPARE(mediaCount(*f.store), 3);

        ScreenFixture cashier(roles::cashier);
        MediaScreen cashierScreen(cashier.context);
        // Shown first because isVisible is false for any widget whose window is hidden; without
        // show() the loop below would pass even if the buttons were meant to appear.
        cashierScreen.show();
        for (const char* name : {"importTemplateButton", "importFileButton", "addMediaButton"})
            QVERIFY(!cashierScreen.findChild<QPushButton*>(name)->isVisible());
    }

    // Both entry points refuse a cashier: no open dialog appears, and importChosenFile answers the
    // path any.csv, which does not exist, with the owner-only message rather than a read failure,
    // once per refusal.
    void cashierNeverReachesTheFile() {
        ScreenFixture f(roles::cashier);
        MediaImport import(f.context);
        QVERIFY(!import.importMediaFile());
        QVERIFY(f.host.openDialogs.isEmpty());
        QVERIFY(!import.importChosenFile(f.files.filePath("any.csv")));
        QCOMPARE(f.dialogs.texts(),
                 (QStringList{"Accès réservé au propriétaire.", "Accès réservé au propriétaire."}));
        QCOMPARE(mediaCount(*f.store), 0);
    }

    // Cancelling the open dialog returns no result and, unlike a failed read, shows no message at
    // all.
    void cancelDoesNothing() {
        ScreenFixture f;
        MediaImport import(f.context);
        f.host.cancelOpen();
        QVERIFY(!import.importMediaFile());
        QVERIFY(f.dialogs.requests().isEmpty());
    }

    // The extension is compared without regard to case and only after the last dot: liste.xls and
    // liste.csv.bak hold valid semicolon text yet are refused as unsupported, as is a name without
    // a dot.
    void extensions_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow(".CSV") << "LISTE.CSV" << summary(1, 0, 0);
        QTest::newRow(".Txt") << "liste.Txt" << summary(1, 0, 0);
        QTest::newRow(".XLSX") << "LISTE.XLSX" << summary(1, 0, 0);
        QTest::newRow(".xls") << "liste.xls" << mediaImportMessages::unsupported;
        QTest::newRow("no extension") << "liste" << mediaImportMessages::unsupported;
        QTest::newRow("last dot counts") << "liste.csv.bak" << mediaImportMessages::unsupported;
    }
    void extensions() {
        QFETCH(QString, name);
        QFETCH(QString, message);
        ScreenFixture f;
        const QString path = f.files.filePath(name);
        // Only a name ending in XLSX gets a real workbook; every other name holds the same text,
        // whose Type header and language fr are accepted as category and language.
        if (name.endsWith("XLSX"))
            QVERIFY(writeXlsx(
                path, {XlsxSheetRows{{"Titre", "Type", "Langue", "Prix"}, {"A", "Film", "fr", 900.0}}}));
        else
            QVERIFY(writeFile(path, "Titre;Type;Langue;Prix\nA;Film;fr;900"));
        f.host.chooseOpenPath(path);
        MediaImport(f.context).importMediaFile();
        QCOMPARE(f.dialogs.texts(), QStringList{message});
        QCOMPARE(mediaCount(*f.store), message == mediaImportMessages::unsupported ? 0 : 1);
    }

    // The same ten rows as a workbook and as semicolon text with CRLF endings must give the same
    // message and the same three media, so the two readers apply one set of rules.
    void sevenBadRows() {
        ScreenFixture f;
        MediaImport import(f.context);
        QVERIFY(writeXlsx(f.files.filePath("liste.xlsx"), {kSevenBad}));
        QByteArray csv;
        // Each QVariant becomes its text, so 1000.0 is written as 1000 and -500.0 as -500, and the
        // empty title stays an empty cell.
        for (const auto& row : kSevenBad) {
            QStringList cells;
            for (const QVariant& v : row)
                cells << v.toString();
            csv += cells.join(';').toUtf8() + "\r\n";
        }
        QVERIFY(writeFile(f.files.filePath("liste.csv"), csv));

        QVERIFY(import.importChosenFile(f.files.filePath("liste.xlsx")));
        QCOMPARE(f.dialogs.lastText(), sevenBadMessage());
        // Dessins animés in the last row is stored as the category Dessin Animé.
        QCOMPARE(stored(*f.store),
                 (QStringList{"Bon 1|Film|Français|1000|1000|1|", "Bon 2|Clip|Anglais|500|500|1|",
                              "Bon 3|Dessin Animé|Malagasy|800|800|1|"}));
        // Emptied between the two imports; otherwise the text import would find three duplicates
        // and its message would differ from sevenBadMessage.
        f.store->clear("medias");
        QVERIFY(import.importChosenFile(f.files.filePath("liste.csv")));
        QCOMPARE(f.dialogs.lastText(), sevenBadMessage());
        QCOMPARE(mediaCount(*f.store), 3);
    }

    // Against the stored Le Roi Lion Film Français, the first row is a duplicate because title and
    // language fold alike and films reads as Film; the second row is a new Dessin Animé; the
    // third, DESSIN with francais, repeats the second inside the file, hence 1 added and 2
    // duplicates.
    void duplicatesAgainstTheCatalogue() {
        ScreenFixture f;
        f.store->add("medias", Json{{"title", "Le Roi Lion "},
                                    {"category", "Film"},
                                    {"language", "Français"},
                                    {"rentalPrice", 500},
                                    {"salePrice", 1000},
                                    {"isAvailable", true},
                                    {"posterBase64", "data:image/png;base64,AAAA"}});
        QVERIFY(writeFile(f.files.filePath("l.txt"), "Title\tCategory\tLanguage\tPrice\n"
                                                     "le roi-lion\tfilms\tFRANCAIS\t700\n"
                                                     "Le Roi Lion\tDessin animé\tFrançais\t700\n"
                                                     "Le Roi Lion\tDESSIN\tfrancais\t700\n"));
        const auto done = MediaImport(f.context).importChosenFile(f.files.filePath("l.txt"));
        QVERIFY(done);
        QCOMPARE(f.dialogs.lastText(), summary(1, 2, 0));
        QCOMPARE(stored(*f.store).last(), QStringLiteral("Le Roi Lion|Dessin Animé|Français|700|700|1|"));
    }

    void uncommittedCatalogueCountsInsideAGroup() {
        // Inside a group the media added so far are not yet visible to another
        // connection: the import must still count them.
        ScreenFixture f;
        QVERIFY(writeFile(f.files.filePath("l.csv"), "Titre;Catégorie;Langue;Prix\nNouveau;Film;VF;700\n"));
        // The record is added inside the same transaction as the import and not yet committed; the
        // identical file row must still be a duplicate, giving 0 added, 1 duplicate and one media
        // in all.
        f.store->transaction([&] {
            f.store->add("medias", Media{{}, "Nouveau", "Film", "VF", 1, 1, true, {}, {}}.toJson());
            QVERIFY(MediaImport(f.context).importChosenFile(f.files.filePath("l.csv")));
        });
        QCOMPARE(f.dialogs.lastText(), summary(0, 1, 0));
        QCOMPARE(mediaCount(*f.store), 1);
    }

    void catalogueRecordsReadAsStored() {
        // The identity of a stored media comes from its fields as stored: a
        // numeric title by its digits, a title escaped in the JSON text, a
        // title that is an object by its JSON text, a numeric category as no
        // category at all, a flag as 1, whatever the order of the members,
        // the blanks between them or what the other members hold.
        ScreenFixture f;
        const char* const records[] = {
            R"({"title":2012,"category":"Film","language":"Anglais","rentalPrice":500})",
            R"({"title":"L\u2019\u00c9t\u00e9","category":"Film","language":"Fran\u00e7ais","rentalPrice":500})",
            R"({"title":{"a":1},"category":"Clip","language":"Malagasy","rentalPrice":500})",
            R"({"title":"Shrek","category":7,"language":"Anglais","rentalPrice":500})",
            R"({"title":true,"category":"Clip","language":"Anglais"})",
            "{\"posterBase64\":\"a\\\"b\\\\\",\"x\":[1,{\"title\":\"Leurre\"}],\"language\":\"Anglais\","
            "\"category\":\"Film\",\"title\":1.5e3}",
            " { \"title\" : \"Zoo \\ud83e\\udd81 Lion\" , \"category\" : \"Film\" , \"language\" : "
            "\"Anglais\" } ",
            R"({"ti\u0074le":"Faux titre","title":"Vrai titre","category":"Film","language":"Anglais"})",
        };
        // Raw SQL stores each JSON text exactly as written, so numbers, escapes, member order and
        // spacing reach the import unchanged.
        for (const char* record : records) {
            SqliteStatement insert(f.store->db(), "INSERT INTO medias (data) VALUES (?)");
            insert.bind(1, std::string_view(record));
            insert.run();
        }
        // Each row matches one stored record in order: 2012 by its digits, l'ete by the escaped
        // title, A 1 by the folded JSON text of the object title, 1 by true, 1500 by 1.5e3 rather
        // than the decoy title inside x, zoo lion because the escaped characters between the words
        // fold away, and vrai titre by Vrai titre.
        QVERIFY(writeFile(f.files.filePath("l.csv"), "Titre;Catégorie;Langue;Prix\n"
                                                     "2012;Film;anglais;700\n"
                                                     "l'ete;Film;francais;700\n"
                                                     "A 1;Clip;Malagasy;700\n"
                                                     "Shrek;Film;Anglais;700\n"
                                                     "1;Clip;Anglais;700\n"
                                                     "1500;Film;Anglais;700\n"
                                                     "zoo lion;Film;Anglais;700\n"
                                                     "vrai titre;Film;Anglais;700\n"));
        QVERIFY(MediaImport(f.context).importChosenFile(f.files.filePath("l.csv")));
        QCOMPARE(f.dialogs.lastText(), summary(1, 7, 0));
        // Shrek is the only addition: its stored category 7 counts as no category, so the file's
        // Film makes a different media.
        QCOMPARE(stored(*f.store).last(), QStringLiteral("Shrek|Film|Anglais|700|700|1|"));
    }

    void spreadsheetProgramCsv() {
        // Saved as Windows-1252 by a spreadsheet program: the accents survive.
        ScreenFixture f;
        // The price 1.500 reads as 1500 because dots are dropped when numbers are read; the one
        // price fills rental and sale.
        QVERIFY(writeFile(f.files.filePath("excel.csv"),
                          "Titre;Cat\xE9gorie;Langue;Prix\r\nL\x92\xC9t\xE9 meurtrier;Film;Fran\xE7"
                          "ais;1.500\r\n"));
        QVERIFY(MediaImport(f.context).importChosenFile(f.files.filePath("excel.csv")));
        QCOMPARE(stored(*f.store), QStringList{"L’Été meurtrier|Film|Français|1500|1500|1|"});
    }

    // Workbook names fail to read on empty, text or cut-off content, as does an absent file; text
    // names do not fail on content: empty or header-only text gives an empty summary, and the 18
    // binary bytes give a header and two invalid lines.
    void unreadableFilesChangeNothing_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty workbook") << "vide.xlsx" << QByteArray() << kReadFailed;
        QTest::newRow("text named .xlsx") << "texte.xlsx" << QByteArray("Titre;Prix\nA;1") << kReadFailed;
        QTest::newRow("truncated workbook")
            << "coupe.xlsx" << QByteArray("PK\x03\x04\x14\x00") << kReadFailed;
        QTest::newRow("missing file") << "" << QByteArray() << kReadFailed;
        QTest::newRow("empty text") << "vide.csv" << QByteArray() << summary(0, 0, 0);
        QTest::newRow("header only") << "entete.csv" << QByteArray("Titre;Catégorie;Langue;Prix\r\n")
                                     << summary(0, 0, 0);
        QTest::newRow("binary named .csv")
            << "image.csv" << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe", 18)
            << summary(0, 0, 2) + "\nLigne 2 : titre, catégorie, langue ou prix invalide."
                                  "\nLigne 3 : titre, catégorie, langue ou prix invalide.";
    }
    void unreadableFilesChangeNothing() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        ScreenFixture f;
        f.store->add("medias", Media{{}, "Avant", "Film", "fr", 1, 1, true, {}, {}}.toJson());
        // With an empty name the import gets absent.csv, which is never written.
        const QString path = f.files.filePath(name.isEmpty() ? QStringLiteral("absent.csv") : name);
        if (!name.isEmpty())
            QVERIFY(writeFile(path, bytes));
        // The log size before the import lets the check below demand new log text exactly when the
        // read failed, and none for a plain summary.
        const qsizetype logged = logText().size();
        MediaImport(f.context).importChosenFile(path);
        QCOMPARE(f.dialogs.texts(), QStringList{message});
        // The technical cause of a failure goes to the log.
        QCOMPARE(logText().size() > logged, message == kReadFailed);
        QCOMPARE(stored(*f.store), QStringList{"Avant|Film|fr|1|1|1|"});
    }

    // Whatever is not a plain file of a list's size is refused before it is
    // read: a pipe or a device would never end, and a huge file would take the
    // memory of the shop's computer. Nothing is stored, the cause is logged.
    void outsideFilesRefusedAtOnce_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("pipe") << "tube.csv" << kReadFailed;
        QTest::newRow("link to /dev/zero") << "zero.csv" << kReadFailed;
        QTest::newRow("folder") << "dossier.xlsx" << kReadFailed;
        QTest::newRow("text beyond the bound") << "gros.csv" << mediaImportMessages::tooLarge();
        QTest::newRow("workbook beyond the bound") << "gros.xlsx" << mediaImportMessages::tooLarge();
        QTest::newRow("workbook without zip signature") << "bruit.xlsx" << kReadFailed;
        QTest::newRow("zip directory outside the file") << "faux.xlsx" << kReadFailed;
        // The last branch below writes 20 Mio of ';' on one line: under the 32 Mio size bound but
        // far beyond the cells a line may hold, and reported as a plain read failure.
        QTest::newRow("one line of delimiters") << "points.csv" << kReadFailed;
        // Short lines past the row bound: refused as they are read, naming the bound.
        QTest::newRow("a million short lines") << "lignes.csv" << mediaImportMessages::tooManyRows();
        QTest::newRow("workbook one row too long") << "lignes.xlsx" << mediaImportMessages::tooManyRows();
    }
    void outsideFilesRefusedAtOnce() {
        QFETCH(QString, name);
        QFETCH(QString, message);
        ScreenFixture f;
        f.store->add("medias", Media{{}, "Avant", "Film", "fr", 1, 1, true, {}, {}}.toJson());
        const QString path = f.files.filePath(name);
        if (name == u"tube.csv") {
            // A named pipe with owner-only permissions; opening it for reading would wait for a
            // writer that never comes.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (name == u"zero.csv") {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        } else if (name == u"dossier.xlsx") {
            QVERIFY(QDir().mkpath(path));
        } else if (name.startsWith(u"gros")) {
            // Sparse: the size counts, not the bytes on the disk.
            QFile file(path);
            // One byte over kMaxListBytes, so the refusal must come from the size alone before any
            // reading.
            QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(kMaxListBytes + 1));
        } else if (name == u"lignes.csv") {
            QVERIFY(writeFile(path, "Titre;Prix\n" + QByteArray("a;1\n").repeated(1000000)));
        } else if (name == u"lignes.xlsx") {
            XlsxSheetRows rows{{"Titre", "Catégorie", "Langue", "Prix"}};
            // i runs from 0 to kMaxListRows inclusive, so kMaxListRows + 1 one-cell data rows
            // follow the header.
            for (qint64 i = 0; i <= kMaxListRows; ++i)
                rows.append(QList<QVariant>{QVariant(double(i))});
            QVERIFY(writeXlsx(path, {rows}));
        } else if (name == u"bruit.xlsx") {
            // 4 << 20 bytes, 4 Mio of one repeated byte: within the size bound but without a zip
            // signature.
            QVERIFY(writeFile(path, QByteArray(4 << 20, '\x5a')));
        } else if (name == u"faux.xlsx") {
            // A zip's first entry and an end record naming a directory beyond it.
            QByteArray bytes = QByteArray("PK\x03\x04") + QByteArray(1000, '\0');
            bytes += QByteArray("PK\x05\x06\0\0\0\0\x01\0\x01\0\x2e\0\0\0\xff\xff\0\0\0\0", 22);
            QVERIFY(writeFile(path, bytes));
        } else {
            QVERIFY(writeFile(path, "Titre;Prix\n" + QByteArray(20 << 20, ';')));
        }
        const qsizetype logged = logText().size();
        // Every case returns no result, shows exactly one message, adds to the log and leaves the
        // earlier media alone.
        QVERIFY(!MediaImport(f.context).importChosenFile(path));
        QCOMPARE(f.dialogs.texts(), QStringList{message});
        QVERIFY(logText().size() > logged);
        QCOMPARE(stored(*f.store), QStringList{"Avant|Film|fr|1|1|1|"});
    }

    void boundMessageNamesTheBound() {
        QCOMPARE(mediaImportMessages::tooLarge(),
                 QStringLiteral(
                     "Impossible de lire ce fichier. Une liste de médias ne peut pas dépasser 32 Mio."));
        QCOMPARE(
            mediaImportMessages::tooManyRows(),
            QStringLiteral(
                "Impossible de lire ce fichier. Une liste de médias ne peut pas dépasser 200 000 lignes."));
    }

    // A long import shows Qt's progress dialog, in French, while the window
    // keeps handling its events; the dialog is gone before the final message.
    void progressShownWhileTheListIsRead() {
        ScreenFixture f;
        QByteArray list = "Titre;Catégorie;Langue;Prix\n";
        for (int i = 0; i < 20000; ++i)
            list += "Titre " + QByteArray::number(i) + ";Film;VF;700\n";
        QVERIFY(writeFile(f.files.filePath("l.csv"), list));
        QStringList seen;
        int ticks = 0;
        // A zero-interval timer fires only when the event loop runs, so ticks > 0 shows the import
        // kept handling events; each tick records the title and label of any visible progress
        // dialog.
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            ++ticks;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QProgressDialog*>(w); dialog && dialog->isVisible()) {
                    const QString line = dialog->windowTitle() + u'|' + dialog->labelText();
                    if (!seen.contains(line))
                        seen << line;
                }
        });
        watch.start();
        // openImportProgressDialog is handed to the import to show the progress dialog, and the
        // delay is set to 0 so the dialog is not held back while the 20,000 rows are read.
        MediaImport import(f.context, openImportProgressDialog);
        import.setProgressDelay(0);
        QVERIFY(import.importChosenFile(f.files.filePath("l.csv")));
        watch.stop();
        QVERIFY(ticks > 0);
        QVERIFY2(seen.contains(QStringLiteral("Import de médias|Lecture de la liste de médias…")),
                 qPrintable(seen.join(u',')));
        QCOMPARE(f.dialogs.texts(), QStringList{summary(20000, 0, 0)});
        // No progress dialog may remain among the top-level widgets, which also catches one hidden
        // but never deleted.
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<QProgressDialog*>(w));
        QCOMPARE(mediaCount(*f.store), 20000);
    }

    void longListsAcrossRuns() {
        // Thousands of rows go through in runs: a duplicate is found across
        // runs, and a refusal deep in the list leaves nothing behind.
        ScreenFixture f;
        QByteArray list = "Titre;Catégorie;Langue;Prix\n";
        // i % 5000 makes rows 5000 to 5999 repeat titles 0 to 999, hence 5000 added and 1000
        // duplicates once the trigger is gone.
        for (int i = 0; i < 6000; ++i)
            list += "Titre " + QByteArray::number(i % 5000) + ";Film;VF;700\n";
        QVERIFY(writeFile(f.files.filePath("l.csv"), list));
        // The temporary trigger aborts the insert of Titre 4500, deep in the list; the import must
        // then fail as a whole and leave the store empty.
        f.store->db().exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON medias "
                           "WHEN json_extract(NEW.data, '$.title') = 'Titre 4500' BEGIN SELECT RAISE(ABORT, "
                           "'refused'); END");
        QVERIFY(!MediaImport(f.context).importChosenFile(f.files.filePath("l.csv")));
        QCOMPARE(f.dialogs.texts(), QStringList{kReadFailed});
        QCOMPARE(mediaCount(*f.store), 0);
        f.store->db().exec("DROP TRIGGER refuse");
        QVERIFY(MediaImport(f.context).importChosenFile(f.files.filePath("l.csv")));
        QCOMPARE(f.dialogs.lastText(), summary(5000, 1000, 0));
        QCOMPARE(stored(*f.store).at(4999), QStringLiteral("Titre 4999|Film|VF|700|700|1|"));
    }

    void refusedBatchLeavesNoPart() {
        ScreenFixture f;
        // The database refuses the third media of the batch.
        f.store->db().exec(
            "CREATE TEMP TRIGGER refuse BEFORE INSERT ON medias "
            "WHEN json_extract(NEW.data, '$.title') = 'Refusé' BEGIN SELECT RAISE(ABORT, 'refused'); END");
        // A and B pass the trigger before Refusé is refused, yet the count stays 0: the three
        // inserts stand or fall together and the failure is reported as a read failure.
        QVERIFY(writeFile(f.files.filePath("l.csv"),
                          "Titre;Type;Langue;Prix\nA;Film;fr;1\nB;Film;fr;1\nRefusé;Film;fr;1"));
        QVERIFY(!MediaImport(f.context).importChosenFile(f.files.filePath("l.csv")));
        QCOMPARE(f.dialogs.texts(), QStringList{kReadFailed});
        QCOMPARE(mediaCount(*f.store), 0);
        // The store works on afterwards.
        f.store->db().exec("DROP TRIGGER refuse");
        QVERIFY(MediaImport(f.context).importChosenFile(f.files.filePath("l.csv")));
        QCOMPARE(mediaCount(*f.store), 3);
    }
};

// QTEST_MAIN builds a QApplication, which the screens, buttons and progress dialogs need.
QTEST_MAIN(TestMediaImport)
#include "tst_MediaImport.moc"
