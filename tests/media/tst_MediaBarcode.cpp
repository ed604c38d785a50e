// Media barcodes: the list import's optional column, the add-media form, and
// the scan in the videoclub searches.

#include "support/ScreenDriving.h"
#include "support/ScreenFixture.h"

#include "core/Barcode.h"
#include "modules/media/AddMediaDialog.h"
#include "modules/media/MediaScreen.h"
#include "modules/media/logic/DelimitedText.h"
#include "modules/media/logic/MediaCatalog.h"
#include "modules/media/logic/MediaImport.h"
#include "modules/media/logic/MediaImportRows.h"
#include "modules/media/logic/RentalDesk.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace korivano;

// Each test builds its own ScreenFixture, so stores, dialogs and files start empty and nothing
// carries over from one test to the next.
class tst_MediaBarcode : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Header spellings that should all be taken as the barcode column; the last row checks that
    // capitals and a space instead of the hyphen still match.
    void importColumn_data() {
        QTest::addColumn<QString>("header");
        QTest::newRow("Code-barres") << "Code-barres";
        QTest::newRow("Barcode") << "Barcode";
        QTest::newRow("EAN") << "EAN";
        QTest::newRow("accent and case folded") << "CODE BARRES";
    }
    void importColumn() {
        QFETCH(QString, header);
        const ImportValidation v =
            validateImportRows(parseDelimitedText(QStringLiteral("Titre;Type;Langue;Prix;%1\n"
                                                                 "A;Film;fr;500; 4006381333931\n"
                                                                 "B;Film;fr;500;\n"
                                                                 "C;Film;fr;500;4006381333932\n"
                                                                 "D;Film;fr;500;4006381333931\n"
                                                                 "E;Clip;fr;500;CLIP-0042\n"
                                                                 "F;Film;fr;500;04006381333931\n"
                                                                 "G;Film;fr;500;LIV\x1b"
                                                                 "7\n"
                                                                 "H;Film;fr;500;%2\n"
                                                                 "I;Film;fr;500;04252614\n")
                                                      .arg(header, QString(49, u'A'))));
        QCOMPARE(v.media.size(), size_t(4));
        // A's leading space is trimmed before the code is checked and stored.
        QCOMPARE(v.media[0].barcode, QStringLiteral("4006381333931"));
        QCOMPARE(v.media[1].barcode, QString());
        // A code with letters is kept as typed, without a check-digit test.
        QCOMPARE(v.media[2].barcode, QStringLiteral("CLIP-0042"));
        QCOMPARE(v.media[3].barcode, QStringLiteral("04252614")); // a UPC-E
        // F is refused as a repeat of A because a leading zero gives the same GTIN on 14 digits.
        QCOMPARE(
            v.errors,
            (QStringList{QStringLiteral("Ligne 4 : ") + barcodeMessages::wrongCheckDigit,
                         QStringLiteral("Ligne 5 : code-barres 4006381333931 déjà présent dans la liste."),
                         QStringLiteral("Ligne 7 : code-barres 04006381333931 déjà présent dans la liste."),
                         QStringLiteral("Ligne 8 : ") + barcodeMessages::notPrintable,
                         QStringLiteral("Ligne 9 : ") + barcodeMessages::tooLong}));
        // Two codes are counted as taken: the list repeats D and F, while C, G and H are counted
        // as invalid.
        QCOMPARE(v.codesTaken, 2);
    }

    // The product's 8-digit code, padded to 14 digits in row A, must still be seen as already
    // used, while B and C are stored.
    void importRefusesACodeAlreadyStoredAndStoresTheRest() {
        test::ScreenFixture f;
        f.store->add("products", Json{{"name", "Stylo"}, {"barcode", "96385074"}});
        const QString path = f.files.filePath(QStringLiteral("liste.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            "Titre;Type;Langue;Prix;EAN\nA;Film;fr;500;00000096385074\nB;Film;fr;500;036000291452\nC;Film;"
            "fr;500;\n");
        file.close();
        // The import asks the host for a file to open, and this path is the answer it gets.
        f.host.chooseOpenPath(path);
        MediaImport(f.context).importMediaFile();
        MediaCatalog catalog(f.context);
        // Two rows, B and C: A is left out because of its code, not counted as invalid.
        QCOMPARE(catalog.rows().size(), size_t(2));
        QVERIFY2(f.dialogs.lastText().startsWith(QStringLiteral(
                     "Import terminé : 2 média(s) ajouté(s), 0 doublon(s) ignoré(s), 0 ligne(s) "
                     "invalide(s), 1 code(s)-barres déjà utilisé(s).\n")),
                 qPrintable(f.dialogs.lastText()));
        QVERIFY2(
            f.dialogs.lastText().contains(QStringLiteral("« A » : code-barres 00000096385074 déjà utilisé.")),
            qPrintable(f.dialogs.lastText()));
        const MediaRow* b = catalog.scanned(QStringLiteral("036000291452"));
        QVERIFY(b);
        QCOMPARE(b->title, QStringLiteral("B"));
        // Without a code the record stays as it always was.
        for (const Record& r : f.store->all("medias"))
            if (r["title"] == "C")
                QVERIFY(!r.contains("barcode"));
    }

    // The checks run in order on one catalog: a code already used by a product, the same code
    // padded, a wrong check digit, an unprintable character, then a valid UPC-A.
    void addMediaChecksTheBarcode() {
        test::ScreenFixture f;
        f.store->add("products", Json{{"name", "Stylo"}, {"barcode", "96385074"}});
        MediaCatalog catalog(f.context);
        const auto fill = [&](const char* title, const char* code) {
            // The form is reset before each fill so that a field from the previous attempt cannot
            // change the result.
            catalog.form = {};
            catalog.form.title = QLatin1String(title);
            catalog.form.language = QStringLiteral("Français");
            catalog.form.barcode = QLatin1String(code);
        };
        fill("Titanic", "96385074");
        QVERIFY(!catalog.addMedia());
        QCOMPARE(f.dialogs.lastText(),
                 QStringLiteral("Ce code-barres est déjà utilisé par le produit « Stylo »."));
        // The refusal is remembered until an add succeeds, and the dialog reads it to mark the
        // field.
        QVERIFY(catalog.barcodeRefused());
        fill("Titanic", "00000096385074"); // the same GTIN on 14 digits
        QVERIFY(!catalog.addMedia());
        QCOMPARE(f.dialogs.lastText(),
                 QStringLiteral("Ce code-barres est déjà utilisé par le produit « Stylo »."));
        fill("Titanic", "036000291453");
        QVERIFY(!catalog.addMedia());
        QCOMPARE(f.dialogs.lastText(), barcodeMessages::wrongCheckDigit);
        fill("Titanic", "LIV\n7");
        QVERIFY(!catalog.addMedia());
        QCOMPARE(f.dialogs.lastText(), barcodeMessages::notPrintable);
        fill("Titanic", "036000291452");
        QVERIFY(catalog.addMedia());
        QVERIFY(!catalog.barcodeRefused());
        QVERIFY(catalog.scanned(QStringLiteral("036000291452")));
        QVERIFY(catalog.scanned(QStringLiteral("0036000291452"))); // as a scanner sends it on 13 digits
        // The searches find it by its code too.
        QCOMPARE(catalog.rentalView(QStringLiteral("0360002914")).size(), size_t(1));
        QCOMPARE(catalog.saleView(QStringLiteral("036000291452")).size(), size_t(1));

        // An unknown code opens nothing: the screen says so under its search.
        f.dialogs.clear();
        // A valid EAN that nothing carries and a title both give no match: scanned looks only at
        // codes and shows no dialog, leaving the screen to report the miss.
        QVERIFY(!catalog.scanned(QStringLiteral("1234567890128")));
        QVERIFY(!catalog.scanned(QStringLiteral("titanic")));
        QVERIFY(f.dialogs.texts().isEmpty());
    }

    // The dialog marks a refused code as it marks a missing title.
    void refusedBarcodeMarksItsField() {
        test::ScreenFixture f;
        MediaCatalog catalog(f.context);
        // A shown, active window is needed so that the focus move to the refused field can be
        // seen.
        QWidget window;
        window.resize(1000, 800);
        auto* dialog = new AddMediaDialog(catalog, &window);
        window.show();
        QApplication::setActiveWindow(&window);
        dialog->open();
        catalog.form.title = QStringLiteral("Titanic");
        catalog.form.language = QStringLiteral("Français");
        catalog.form.rentalPrice = QStringLiteral("1000");
        catalog.form.salePrice = QStringLiteral("5000");
        // 49 digits fail on length before any other check.
        catalog.form.barcode = QString(49, u'7');
        // The signal pushes the form values into the dialog's fields before Save reads them.
        Q_EMIT catalog.formChanged();
        auto* barcode = dialog->findChild<QLineEdit*>(QStringLiteral("mediaBarcode"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("saveMedia")), Qt::LeftButton);
        QCOMPARE(f.dialogs.texts(), QStringList{barcodeMessages::tooLong});
        QVERIFY(barcode->property("invalid").toBool());
        // The focus move may come after the click returns, so the check waits for it.
        QTRY_VERIFY(barcode->hasFocus());
        QVERIFY(dialog->isVisible());
        // Editing the field clears its mark. The 48 sevens that remain are accepted, which puts
        // the length limit at 48.
        QTest::keyClick(barcode, Qt::Key_Backspace);
        QVERIFY(!barcode->property("invalid").toBool());
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("saveMedia")), Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
        // The dialog closes only after a save that stored the media.
        QCOMPARE(f.store->count("medias"), int64_t(1));
    }

    // The scanner in the rental search: each copy once in the basket, the
    // field cleared for the next scan.
    void scannerFillsTheRentalBasket() {
        test::ScreenFixture f;
        f.store->add("medias",
                     Json{{"title", "Titanic"}, {"category", "Film"}, {"barcode", "4006381333931"}});
        f.store->add("medias",
                     Json{{"title", "Bambi"}, {"category", "Dessin Animé"}, {"barcode", "96385074"}});
        test::ShownScreen<MediaScreen, 1400, 1000> s(f.context);
        // Tab 0 and sub-tab 0 are where the rental search field lives.
        s.screen->showTab(0);
        s.screen->showSubTab(0);
        auto* search = test::child<QLineEdit>(*s.screen, "rentalSearch");
        QVERIFY(search);
        // Titanic is scanned twice, and its second scan must neither add a copy nor open a dialog.
        for (const char* code : {"4006381333931", "96385074", "4006381333931"}) {
            QTest::keyClicks(search, QLatin1String(code));
            QTest::keyClick(search, Qt::Key_Return);
            QCOMPARE(search->text(), QString());
        }
        // Two entries, Titanic and Bambi, because a copy already in the basket is not added again.
        QCOMPARE(s.screen->rentalDesk().rentalBasket().size(), size_t(2));
        QVERIFY(f.dialogs.texts().isEmpty());
    }
};

// Creates the application object the widget tests need, then runs every slot above.
QTEST_MAIN(tst_MediaBarcode)
#include "tst_MediaBarcode.moc"
