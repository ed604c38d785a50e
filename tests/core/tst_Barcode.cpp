// Barcodes: the check digits of EAN-13, EAN-8 and UPC-A, the texts kept as
// typed, the search of an owner in the store, and records that carry a barcode
// only when they have one.

#include "core/Barcode.h"
#include "store/Records.h"
#include "support/TempStore.h"

#include <QTest>

using namespace korivano;

class tst_Barcode : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rules_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("refused");
        QTest::newRow("EAN-13") << "4006381333931"
                                << "4006381333931" << false;
        QTest::newRow("EAN-13 check 0") << "9780306406157"
                                        << "9780306406157" << false;
        QTest::newRow("EAN-13 wrong check") << "4006381333932"
                                            << "4006381333932" << true;
        QTest::newRow("EAN-13 two digits swapped") << "4006383133931"
                                                   << "4006383133931" << true;
        QTest::newRow("EAN-8") << "96385074"
                               << "96385074" << false;
        QTest::newRow("EAN-8 wrong check") << "96385075"
                                           << "96385075" << true;
        QTest::newRow("UPC-A") << "036000291452"
                               << "036000291452" << false;
        QTest::newRow("UPC-A wrong check") << "036000291453"
                                           << "036000291453" << true;
        QTest::newRow("trimmed before the check") << "  4006381333931\t"
                                                  << "4006381333931" << false;
        QTest::newRow("Code 128 label") << " LIV-2024/07 "
                                        << "LIV-2024/07" << false;
        QTest::newRow("other digit count") << "1234567"
                                           << "1234567" << false;
        QTest::newRow("14 digits (ITF-14)") << "12345678901234"
                                            << "12345678901234" << false;
        QTest::newRow("13 characters, not all digits") << "400638133393A"
                                                       << "400638133393A" << false;
        QTest::newRow("non-ASCII digits are text") << "٤٠٠٦٣٨١٣"
                                                   << "٤٠٠٦٣٨١٣" << false;
        QTest::newRow("empty: no barcode") << "   "
                                           << "" << false;
    }
    void rules() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(bool, refused);
        QCOMPARE(normalizedBarcode(typed), stored);
        const std::optional<QString> problem = barcodeProblem(typed);
        QCOMPARE(problem.has_value(), refused);
        if (refused)
            QCOMPARE(*problem, barcodeMessages::wrongCheckDigit);
    }

    void scannerTextsAndSearchTexts() {
        QVERIFY(looksLikeBarcode(QStringLiteral("4006381333931")));
        QVERIFY(looksLikeBarcode(QStringLiteral("LIV-7")));
        QVERIFY(!looksLikeBarcode(QStringLiteral("stylo bleu")));
        QVERIFY(!looksLikeBarcode(QStringLiteral("cahier")));
        QVERIFY(!looksLikeBarcode(QStringLiteral("cahier 96")));
    }

    void ownersAreFoundAcrossProductsAndMedia() {
        test::TempStore store;
        Product p;
        p.name = QStringLiteral("Stylo");
        p.barcode = QStringLiteral("4006381333931");
        const qint64 productId = store->add("products", p.toJson()).get<qint64>();
        Media m;
        m.title = QStringLiteral("Titanic");
        m.category = QStringLiteral("Film");
        m.barcode = QStringLiteral("A\"B\\C"); // needs escaping in the stored JSON
        m.posterBase64 =
            QStringLiteral("data:image/png;base64,4006381333931"); // holds the code, not as a barcode
        const qint64 mediaId = store->add("medias", m.toJson()).get<qint64>();
        store->add("medias", Json{{"title", "Sans code"}});

        const auto product = findBarcodeOwner(*store, QStringLiteral("4006381333931"));
        QVERIFY(product);
        QCOMPARE(product->table, QStringLiteral("products"));
        QCOMPARE(product->id, productId);
        QCOMPARE(barcodeTakenMessage(*store, *product),
                 QStringLiteral("Ce code-barres est déjà utilisé par le produit « Stylo »."));
        const auto media = findBarcodeOwner(*store, QStringLiteral("A\"B\\C"));
        QVERIFY(media);
        QCOMPARE(media->id, mediaId);
        QCOMPARE(barcodeTakenMessage(*store, *media),
                 QStringLiteral("Ce code-barres est déjà utilisé par le média « Titanic »."));
        // The record being edited does not hold its own code against itself.
        QVERIFY(!findBarcodeOwner(*store, QStringLiteral("4006381333931"), QStringLiteral("products"),
                                  productId));
        QVERIFY(
            findBarcodeOwner(*store, QStringLiteral("4006381333931"), QStringLiteral("medias"), productId));
        QVERIFY(!findBarcodeOwner(*store, QStringLiteral("400638133393")));
        QVERIFY(!findBarcodeOwner(*store, QString()));
        QCOMPARE(storedBarcodes(*store),
                 (QSet<QString>{QStringLiteral("4006381333931"), QStringLiteral("A\"B\\C")}));
    }

    void recordsCarryTheFieldOnlyWhenSet() {
        Product p;
        p.name = QStringLiteral("Gomme");
        QVERIFY(!p.toJson().contains("barcode"));
        p.barcode = QStringLiteral("96385074");
        QCOMPARE(Product::fromJson(p.toJson()).barcode, p.barcode);

        Media m;
        m.title = QStringLiteral("Clip");
        m.posterBase64 = QStringLiteral("data:x");
        const std::string without = m.toText();
        QVERIFY(without.find("barcode") == std::string::npos);
        QCOMPARE(without, m.toJson().dump());
        m.barcode = QStringLiteral("é\"1");
        QCOMPARE(m.toText(), m.toJson().dump());
        // Before the poster: the catalogue reads a record up to its poster only.
        QVERIFY(m.toText().find("barcode") < m.toText().find("posterBase64"));
        QCOMPARE(Media::fromJson(Json::parse(m.toText())).barcode, m.barcode);
    }
};

QTEST_GUILESS_MAIN(tst_Barcode)
#include "tst_Barcode.moc"
