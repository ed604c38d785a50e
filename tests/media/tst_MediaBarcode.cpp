// Media barcodes: the list import's optional column, the add-media form, and
// the scan in the videoclub searches.

#include "support/ScreenDriving.h"
#include "support/ScreenFixture.h"

#include "core/Barcode.h"
#include "modules/media/MediaScreen.h"
#include "modules/media/logic/DelimitedText.h"
#include "modules/media/logic/MediaCatalog.h"
#include "modules/media/logic/MediaImport.h"
#include "modules/media/logic/MediaImportRows.h"
#include "modules/media/logic/RentalDesk.h"

#include <QFile>
#include <QLineEdit>
#include <QTest>

using namespace korivano;

class tst_MediaBarcode : public QObject {
    Q_OBJECT
private Q_SLOTS:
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
                                                                 "E;Clip;fr;500;CLIP-0042\n")
                                                      .arg(header)));
        QCOMPARE(v.media.size(), size_t(3));
        QCOMPARE(v.media[0].barcode, QStringLiteral("4006381333931"));
        QCOMPARE(v.media[1].barcode, QString());
        QCOMPARE(v.media[2].barcode, QStringLiteral("CLIP-0042"));
        // Each refusal names its own reason; only the code met earlier counts as taken.
        QCOMPARE(
            v.errors,
            (QStringList{QStringLiteral("Ligne 4 : code-barres 4006381333932 invalide."),
                         QStringLiteral("Ligne 5 : code-barres 4006381333931 déjà présent dans la liste.")}));
        QCOMPARE(v.codesTaken, 1);
    }

    void importRefusesACodeAlreadyStoredAndStoresTheRest() {
        test::ScreenFixture f;
        f.store->add("products", Json{{"name", "Stylo"}, {"barcode", "96385074"}});
        const QString path = f.files.filePath(QStringLiteral("liste.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Titre;Type;Langue;Prix;EAN\nA;Film;fr;500;96385074\nB;Film;fr;500;036000291452\nC;Film;"
                   "fr;500;\n");
        file.close();
        f.host.chooseOpenPath(path);
        MediaImport(f.context).importMediaFile();
        MediaCatalog catalog(f.context);
        QCOMPARE(catalog.rows().size(), size_t(2));
        QVERIFY2(f.dialogs.lastText().startsWith(QStringLiteral(
                     "Import terminé : 2 média(s) ajouté(s), 0 doublon(s) ignoré(s), 0 ligne(s) "
                     "invalide(s), 1 code(s)-barres déjà utilisé(s).\n")),
                 qPrintable(f.dialogs.lastText()));
        QVERIFY2(f.dialogs.lastText().contains(QStringLiteral("« A » : code-barres 96385074 déjà utilisé.")),
                 qPrintable(f.dialogs.lastText()));
        const MediaRow* b = catalog.scanned(QStringLiteral("036000291452"));
        QVERIFY(b);
        QCOMPARE(b->title, QStringLiteral("B"));
        // Without a code the record stays as it always was.
        for (const Record& r : f.store->all("medias"))
            if (r["title"] == "C")
                QVERIFY(!r.contains("barcode"));
    }

    void addMediaChecksTheBarcode() {
        test::ScreenFixture f;
        f.store->add("products", Json{{"name", "Stylo"}, {"barcode", "96385074"}});
        MediaCatalog catalog(f.context);
        const auto fill = [&](const char* title, const char* code) {
            catalog.form = {};
            catalog.form.title = QLatin1String(title);
            catalog.form.language = QStringLiteral("Français");
            catalog.form.barcode = QLatin1String(code);
        };
        fill("Titanic", "96385074");
        QVERIFY(!catalog.addMedia());
        QCOMPARE(f.dialogs.lastText(),
                 QStringLiteral("Ce code-barres est déjà utilisé par le produit « Stylo »."));
        fill("Titanic", "036000291453");
        QVERIFY(!catalog.addMedia());
        QCOMPARE(f.dialogs.lastText(), barcodeMessages::wrongCheckDigit);
        fill("Titanic", "036000291452");
        QVERIFY(catalog.addMedia());
        QVERIFY(catalog.scanned(QStringLiteral("036000291452")));
        // The searches find it by its code too.
        QCOMPARE(catalog.rentalView(QStringLiteral("0360002914")).size(), size_t(1));
        QCOMPARE(catalog.saleView(QStringLiteral("036000291452")).size(), size_t(1));

        // An unknown code opens nothing: the screen says so under its search.
        f.dialogs.clear();
        QVERIFY(!catalog.scanned(QStringLiteral("1234567890128")));
        QVERIFY(!catalog.scanned(QStringLiteral("titanic")));
        QVERIFY(f.dialogs.texts().isEmpty());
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
        s.screen->showTab(0);
        s.screen->showSubTab(0);
        auto* search = test::child<QLineEdit>(*s.screen, "rentalSearch");
        QVERIFY(search);
        for (const char* code : {"4006381333931", "96385074", "4006381333931"}) {
            QTest::keyClicks(search, QLatin1String(code));
            QTest::keyClick(search, Qt::Key_Return);
            QCOMPARE(search->text(), QString());
        }
        QCOMPARE(s.screen->rentalDesk().rentalBasket().size(), size_t(2));
        QVERIFY(f.dialogs.texts().isEmpty());
    }
};

QTEST_MAIN(tst_MediaBarcode)
#include "tst_MediaBarcode.moc"
