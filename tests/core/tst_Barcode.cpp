// Barcodes: the check digits of EAN-13, EAN-8, UPC-A and UPC-E, what a code
// may hold, the GTIN two spellings stand for, the search of an owner in the
// store, and records that carry a barcode only when they have one.

#include "core/Barcode.h"
#include "store/Records.h"
#include "support/TempStore.h"

#include <QTest>

using namespace korivano;

// Exercises the barcode rules as data-driven Qt tests: normalizing and refusing typed codes,
// matching spellings by GTIN, spotting scanner input, finding an owner in the store, and writing
// the field in records.
class tst_Barcode : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives what the user typed, what normalizedBarcode should keep, and which message
    // barcodeProblem should return; the messages are compared as text, so each row names the one
    // problem it expects.
    void rules_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("refusal"); // empty: accepted
        const QString check = barcodeMessages::wrongCheckDigit;
        const QString unprintable = barcodeMessages::notPrintable;
        // By the standard GTIN weighting, the first twelve digits weighted 1,3,1,3… sum to 89, and
        // (10 − 89 mod 10) mod 10 gives the final 1.
        QTest::newRow("EAN-13") << "4006381333931"
                                << "4006381333931"
                                << "";
        QTest::newRow("EAN-13 check 0") << "9780306406157"
                                        << "9780306406157"
                                        << "";
        QTest::newRow("EAN-13 wrong check") << "4006381333932"
                                            << "4006381333932" << check;
        // Swapping the 1 and 3 at the seventh and eighth places moves them between weights 1 and
        // 3, so the sum drops by 4 and the check fails; a transposition is caught, not only a
        // changed digit.
        QTest::newRow("EAN-13 two digits swapped") << "4006383133931"
                                                   << "4006383133931" << check;
        // For EAN-8 the seven digits are weighted 3,1,3…: the sum is 86, so the check digit is 4.
        QTest::newRow("EAN-8") << "96385074"
                               << "96385074"
                               << "";
        QTest::newRow("EAN-8 wrong check") << "96385075"
                                           << "96385075" << check;
        // Expanded as a UPC-E to 042100005264, the check 4 holds, but read as an EAN-8 the
        // weighted sum is 30 and would need a 0, so it is valid only as a UPC-E.
        QTest::newRow("UPC-E, not an EAN-8") << "04252614"
                                             << "04252614"
                                             << "";
        // Here both readings agree: the EAN-8 sum is 39, needing 1, and the same last digit fits
        // the UPC-E expansion.
        QTest::newRow("UPC-E number system 1, also an EAN-8") << "12345601"
                                                              << "12345601"
                                                              << "";
        // One digit above the valid UPC-E 04252614, it fits neither reading and is refused with
        // the check-digit message.
        QTest::newRow("8 digits right as neither") << "04252615"
                                                   << "04252615" << check;
        QTest::newRow("UPC-A") << "036000291452"
                               << "036000291452"
                               << "";
        QTest::newRow("UPC-A wrong check") << "036000291453"
                                           << "036000291453" << check;
        // Surrounding blanks, tabs and line breaks are dropped before the check digit is tested,
        // and the stored value is the trimmed text.
        QTest::newRow("trimmed before the check") << "  4006381333931\t"
                                                  << "4006381333931"
                                                  << "";
        QTest::newRow("line break around: trimmed") << "\n4006381333931\r\n"
                                                    << "4006381333931"
                                                    << "";
        // Text that is not all digits is taken as a free label with no check digit; inner blanks
        // and accented letters stay.
        QTest::newRow("Code 128 label") << " LIV-2024/07 "
                                        << "LIV-2024/07"
                                        << "";
        QTest::newRow("blank and accent inside") << "CAHIER É 96"
                                                 << "CAHIER É 96"
                                                 << "";
        // Digit strings whose length has no check rule here, seven or fourteen digits, are
        // accepted as they are; the 14-digit row's last digit would not satisfy the GTIN
        // weighting, yet no refusal is expected.
        QTest::newRow("other digit count") << "1234567"
                                           << "1234567"
                                           << "";
        QTest::newRow("14 digits (ITF-14)") << "12345678901234"
                                            << "12345678901234"
                                            << "";
        QTest::newRow("13 characters, not all digits") << "400638133393A"
                                                       << "400638133393A"
                                                       << "";
        QTest::newRow("48 characters") << QString(48, u'A') << QString(48, u'A') << "";
        // Each of these characters is two UTF-16 units, so the limit counts characters, not units:
        // 96 units still pass at 48 characters.
        QTest::newRow("48 characters outside the BMP")
            << QString("📚").repeated(48) << QString("📚").repeated(48) << "";
        QTest::newRow("49 characters") << QString(49, u'A') << QString(49, u'A') << barcodeMessages::tooLong;
        // 8 << 20 is 8,388,608 digits; the length refusal is expected even though the text is all
        // digits.
        QTest::newRow("8 MiB") << QString(8 << 20, u'7') << QString(8 << 20, u'7')
                               << barcodeMessages::tooLong;
        // A NUL in the middle is refused, not treated as the end of the string, which also shows
        // the text is handled whole.
        const QString nul = QStringLiteral("4006") + QChar(0) + QStringLiteral("381333931");
        QTest::newRow("NUL") << nul << nul << unprintable;
        QTest::newRow("ESC") << "\x1b[31mLIV"
                             << "\x1b[31mLIV" << unprintable;
        QTest::newRow("line break inside") << "4006381\n333931"
                                           << "4006381\n333931" << unprintable;
        QTest::newRow("tab inside") << "LIV\t7"
                                    << "LIV\t7" << unprintable;
        QTest::newRow("right-to-left override") << "LIV\u202E7"
                                                << "LIV\u202E7" << unprintable;
        QTest::newRow("zero-width space") << "LIV\u200B7"
                                          << "LIV\u200B7" << unprintable;
        // A high surrogate with no partner is a broken character and counts as unprintable, unlike
        // the paired emoji above.
        QTest::newRow("lone surrogate")
            << QString(QChar(0xD83D)) + "12" << QString(QChar(0xD83D)) + "12" << unprintable;
        // Digits from other scripts get their own message instead of being converted to ASCII or
        // accepted as a label.
        QTest::newRow("full-width digits") << "４００６３８１３３３９３２"
                                           << "４００６３８１３３３９３２" << barcodeMessages::otherDigits;
        QTest::newRow("Arabic-Indic digits") << "٤٠٠٦٣٨١٣"
                                             << "٤٠٠٦٣٨١٣" << barcodeMessages::otherDigits;
        // All-blank input trims to empty, which means no barcode: it is stored empty and not
        // refused.
        QTest::newRow("empty: no barcode") << "   "
                                           << ""
                                           << "";
    }
    void rules() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, refusal);
        // Both functions get the raw typed text, so barcodeProblem must trim on its own as the
        // trimmed rows show.
        QCOMPARE(normalizedBarcode(typed), stored);
        // An empty optional becomes an empty string, matching rows whose refusal column is empty.
        QCOMPARE(barcodeProblem(typed).value_or(QString()), refusal);
    }

    // Two spellings stand for the same item when their GTINs meet.
    void sameGtin_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("UPC-A on 12 and 13 digits") << "036000291452"
                                                   << "0036000291452" << true;
        QTest::newRow("UPC-A and its GTIN-14") << "036000291452"
                                               << "00036000291452" << true;
        QTest::newRow("EAN-13 and its GTIN-14") << "4006381333931"
                                                << "04006381333931" << true;
        QTest::newRow("EAN-8 and its GTIN-14") << "96385074"
                                               << "00000096385074" << true;
        // UPC-E 425261 ends in 1, so it expands to 42, the 1, four zeros, then 526, giving
        // 042100005264 with the same check 4.
        QTest::newRow("UPC-E and its UPC-A") << "04252614"
                                             << "042100005264" << true;
        QTest::newRow("UPC-E and its UPC-A on 13 digits") << "04252614"
                                                          << "0042100005264" << true;
        // A sixth digit of 3 expands to the first three digits, five zeros, then the next two:
        // 012, 00000, 34.
        QTest::newRow("UPC-E ending 3") << "00123430"
                                        << "001200000340" << true;
        // A sixth digit of 4 expands to the first four digits, five zeros, then the fifth: 6543,
        // 00000, 2.
        QTest::newRow("UPC-E ending 4") << "06543240"
                                        << "065430000020" << true;
        // This code is valid both ways, so its key set holds both the EAN-8 GTIN and the expanded
        // UPC-A, and either spelling meets it.
        QTest::newRow("EAN-8 or UPC-E: its EAN-8") << "01234565"
                                                   << "00000001234565" << true;
        QTest::newRow("EAN-8 or UPC-E: its UPC-A") << "01234565"
                                                   << "012345000065" << true;
        // Its EAN-8 check fails, so no EAN-8 key is made, and the padded GTIN-14 does not match.
        QTest::newRow("UPC-E only: not an EAN-8") << "04252614"
                                                  << "00000004252614" << false;
        // A leading 9 is not a UPC-E number system, so only the EAN-8 reading yields a key.
        QTest::newRow("EAN-8 with system 9: no UPC-E") << "96385074"
                                                       << "963850000074" << false;
        QTest::newRow("two GTINs") << "4006381333931"
                                   << "036000291452" << false;
        // A wrong check digit makes both spellings plain text, and text keys are compared after
        // trimming only, so leading zeros matter.
        QTest::newRow("wrong check digit: text") << "036000291453"
                                                 << "0036000291453" << false;
        QTest::newRow("7 digits and 8") << "1234567"
                                        << "01234567" << false;
        QTest::newRow("text trimmed") << " LIV-7 "
                                      << "LIV-7" << true;
        QTest::newRow("text case kept") << "LIV-7"
                                        << "liv-7" << false;
    }
    void sameGtin() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        // The comparison runs both ways, so a key set that matches only one way round fails the
        // test.
        QCOMPARE(barcodeKeysOf(a).intersects(barcodeKeysOf(b)), same);
        QCOMPARE(barcodeKeysOf(b).intersects(barcodeKeysOf(a)), same);
    }

    void scannerTextsAndSearchTexts() {
        QVERIFY(looksLikeBarcode(QStringLiteral("4006381333931")));
        QVERIFY(looksLikeBarcode(QStringLiteral("LIV-7")));
        // Words split by a blank are read as search text rather than a scanned code, and so is a
        // lone lowercase word.
        QVERIFY(!looksLikeBarcode(QStringLiteral("stylo bleu")));
        QVERIFY(!looksLikeBarcode(QStringLiteral("cahier")));
        QVERIFY(!looksLikeBarcode(QStringLiteral("cahier 96")));
        QVERIFY(!looksLikeBarcode(QStringLiteral("٤٠٠٦٣٨١٣"))); // only ASCII digits are digits
    }

    // The store holds a product with an EAN-13, a media with a text code and a poster containing
    // the same digits, and a media with no code, so a search must look at the barcode fields only.
    void ownersAreFoundAcrossProductsAndMedia() {
        test::TempStore store;
        Product p;
        p.name = QStringLiteral("Stylo");
        p.barcode = QStringLiteral("4006381333931");
        const qint64 productId = store->add("products", p.toJson()).get<qint64>();
        Media m;
        m.title = QStringLiteral("Titanic");
        m.category = QStringLiteral("Film");
        // The quote and backslash test that the stored value is matched after JSON escaping, not
        // as raw text.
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
        // The exclusion needs both the table and the id to match; the same id in another table
        // still finds the product.
        QVERIFY(
            findBarcodeOwner(*store, QStringLiteral("4006381333931"), QStringLiteral("medias"), productId));
        // These twelve digits sum to 88, needing a 2, so they are kept as text and do not meet the
        // EAN-13's GTIN.
        QVERIFY(!findBarcodeOwner(*store, QStringLiteral("400638133393")));
        QVERIFY(!findBarcodeOwner(*store, QString()));
        // The EAN-13 is kept only as its 14-digit GTIN with a leading zero, the text code stays
        // unchanged, and the record without a code adds no key.
        QCOMPARE(storedBarcodeKeys(*store),
                 (QSet<QString>{QStringLiteral("04006381333931"), QStringLiteral("A\"B\\C")}));
        // Found by the GTIN, whatever the spelling the scanner sends.
        const auto spelt = findBarcodeOwner(*store, QStringLiteral("04006381333931"));
        QVERIFY(spelt);
        QCOMPARE(spelt->id, productId);
    }

    void recordsCarryTheFieldOnlyWhenSet() {
        Product p;
        p.name = QStringLiteral("Gomme");
        // An empty barcode is left out of the JSON instead of being written as an empty string.
        QVERIFY(!p.toJson().contains("barcode"));
        p.barcode = QStringLiteral("96385074");
        QCOMPARE(Product::fromJson(p.toJson()).barcode, p.barcode);

        Media m;
        m.title = QStringLiteral("Clip");
        m.posterBase64 = QStringLiteral("data:x");
        // toText must produce exactly what dumping the JSON gives, both without a barcode and with
        // one that needs escaping.
        const std::string without = m.toText();
        QVERIFY(without.find("barcode") == std::string::npos);
        QCOMPARE(without, m.toJson().dump());
        m.barcode = QStringLiteral("é\"1");
        QCOMPARE(m.toText(), m.toJson().dump());
        // Before the poster: the catalogue reads a record up to its poster only.
        QVERIFY(m.toText().find("barcode") < m.toText().find("posterBase64"));
        // The text round-trips through parsing, so the accent and the quote survive the escaping.
        QCOMPARE(Media::fromJson(Json::parse(m.toText())).barcode, m.barcode);
    }
};

// Builds a main that runs the tests without a GUI application.
QTEST_GUILESS_MAIN(tst_Barcode)
#include "tst_Barcode.moc"
