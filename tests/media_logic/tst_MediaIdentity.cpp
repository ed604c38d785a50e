/*
 * Checks foldText and mediaIdentityKey. foldText lowers text to unaccented Latin letters and ASCII
 * digits with single spaces between words. mediaIdentityKey builds keys from a stored record and
 * from three import fields, and equal keys mark a duplicate. The data tables give an input and its
 * expected result per row. latinFoldsLikeTheFullFolding checks that a Latin-only text folds the
 * same as when a Greek letter forces the full Unicode folding.
 */
#include "modules/media/logic/MediaIdentity.h"

#include <QtTest>

using namespace korivano;

// Lets Json travel as a QTest data column.
Q_DECLARE_METATYPE(korivano::Json)

class TestMediaIdentity : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fold_data();
    void fold();
    void latinFoldsLikeTheFullFolding();
    void foldOfRecordValues_data();
    void foldOfRecordValues();
    void identity_data();
    void identity();
};

// Folding drops accents, lowers case, turns every run of other characters into one space and trims
// the ends: apostrophes, hyphens, underscores, punctuation and line breaks split words, while œ,
// ß, Greek letters and full-width digits have no plain Latin decomposition and leave only a space
// or nothing, as Cœur gives c ur.
void TestMediaIdentity::fold_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("folded");
    QTest::newRow("blanks around") << "  Le Roi Lion  "
                                   << "le roi lion";
    QTest::newRow("composed accent") << "Français"
                                     << "francais";
    QTest::newRow("apostrophe and capital accent") << "L'Âge de glace 2"
                                                   << "l age de glace 2";
    QTest::newRow("underscore and hyphen") << "Prix_de-location"
                                           << "prix de location";
    QTest::newRow("ligature has no decomposition") << "Cœur"
                                                   << "c ur";
    // The same letters typed already decomposed (e + U+0301) fold like the composed ones.
    QTest::newRow("decomposed accents")
        << QStringLiteral("Ame\u0301lie e\u0300 Pa\u0302ques") << "amelie e paques";
    QTest::newRow("full-width digits are not 0-9") << "Rocky ２"
                                                   << "rocky";
    QTest::newRow("punctuation runs") << "--Rambo!!!...  III??"
                                      << "rambo iii";
    QTest::newRow("typographic apostrophe") << "L’été"
                                            << "l ete";
    QTest::newRow("tabs and new lines") << "\tTitanic\n(1997)\r\n"
                                        << "titanic 1997";
    QTest::newRow("only punctuation") << " ?! "
                                      << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("german sharp s stays apart") << "Straße"
                                                << "stra e";
    QTest::newRow("greek letters vanish") << "Ωmega"
                                          << "mega";
}

void TestMediaIdentity::fold() {
    QFETCH(QString, value);
    QFETCH(QString, folded);
    QCOMPARE(foldText(value), folded);
}

void TestMediaIdentity::latinFoldsLikeTheFullFolding() {
    // A final Greek letter sends a text through the full Unicode folding and
    // adds nothing to its result: each Latin character, alone in a word, at its
    // edges and doubled, folds the same both ways.
    const QString greek = QStringLiteral("\u03A9");
    // Covers every code unit below U+0300, where the combining accents begin: controls, ASCII,
    // Latin-1, the Latin Extended blocks and those after them.
    for (char16_t u = 0; u < 0x0300; ++u) {
        const QChar c(u);
        for (const QString& text :
             {QStringLiteral("ab") + c + QStringLiteral("cd"), QString(c) + QStringLiteral(" x"),
              QStringLiteral("x ") + c, QString(c) + c})
            QCOMPARE(foldText(text), foldText(text + greek));
    }
}

// A Json value folds from its text: an integer gives its digits, 1.5 gives 1 5 because the dot
// separates words, and null gives the empty text.
void TestMediaIdentity::foldOfRecordValues_data() {
    QTest::addColumn<Json>("value");
    QTest::addColumn<QString>("folded");
    QTest::newRow("text") << Json(" Été ") << "ete";
    QTest::newRow("integer") << Json(2012) << "2012";
    QTest::newRow("decimal") << Json(1.5) << "1 5";
    QTest::newRow("null") << Json() << "";
}

void TestMediaIdentity::foldOfRecordValues() {
    QFETCH(Json, value);
    QFETCH(QString, folded);
    QCOMPARE(foldText(value), folded);
}

// Title and language are compared after folding and the category as written, so dessin animé
// misses Dessin Animé; a record without language matches a blank language because both fold to the
// empty text.
void TestMediaIdentity::identity_data() {
    QTest::addColumn<Json>("stored");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("duplicate");
    const Json stored = {{"title", "L'Âge de glace"}, {"category", "Dessin Animé"}, {"language", "Français"}};
    QTest::newRow("same") << stored << "L'Âge de glace"
                          << "Dessin Animé"
                          << "Français" << true;
    QTest::newRow("case, accents, punctuation, blanks") << stored << "  l age   DE GLACE!  "
                                                        << "Dessin Animé"
                                                        << " francais " << true;
    QTest::newRow("other category") << stored << "L'Âge de glace"
                                    << "Film"
                                    << "Français" << false;
    QTest::newRow("category compared exactly") << stored << "L'Âge de glace"
                                               << "dessin animé"
                                               << "Français" << false;
    QTest::newRow("other language") << stored << "L'Âge de glace"
                                    << "Dessin Animé"
                                    << "Malagasy" << false;
    QTest::newRow("record without language") << Json{{"title", "Clip 1"}, {"category", "Clip"}} << "Clip 1"
                                             << "Clip"
                                             << "  " << true;
}

void TestMediaIdentity::identity() {
    QFETCH(Json, stored);
    QFETCH(QString, title);
    QFETCH(QString, category);
    QFETCH(QString, language);
    QFETCH(bool, duplicate);
    QCOMPARE(mediaIdentityKey(stored) == mediaIdentityKey(title, category, language), duplicate);
}

// Runs without any application object; folding needs none.
QTEST_APPLESS_MAIN(TestMediaIdentity)
#include "tst_MediaIdentity.moc"
