/*
 * Exercises the media counter's logic objects (shared catalogue, packs, rental desk, flash sale,
 * rental and sales histories) against one test::ScreenFixture, whose store, dialogs, clock, file
 * host and role context they all share. Each test builds a fresh Counter, seeds the store directly
 * with raw records, drives the objects as the screen would, then checks the stored rows, dialog
 * texts and model cells. The desk and the sale read the same catalogue and customer directory, so
 * a customer added through the directory is seen by both. Time checks rely on the fixture clock's
 * fixed start instant and on the TZ value set in initTestCase.
 */
#include "support/ScreenFixture.h"

#include "core/Format.h"
#include "modules/common/logic/CustomerDirectory.h"
#include "modules/common/logic/SalesHistory.h"
#include "modules/common/logic/SearchText.h"
#include "modules/media/MediaRentalsTab.h"
#include "modules/media/PosterCache.h"
#include "modules/media/logic/MediaCatalog.h"
#include "modules/media/logic/MediaPacks.h"
#include "modules/media/logic/MediaSale.h"
#include "modules/media/logic/RentalDesk.h"
#include "modules/media/logic/RentalHistory.h"

#include <QBuffer>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QTableView>
#include <QTest>

#include <ctime>

using namespace korivano;

namespace {

// Builds a catalogue record with every field the tests read, available and with an empty poster;
// callers erase keys afterwards to imitate records that lack a field.
Json media(const char* title, const char* category, const char* language, double rental, double sale) {
    return Json{{"title", title},    {"category", category}, {"language", language}, {"rentalPrice", rental},
                {"salePrice", sale}, {"isAvailable", true},  {"posterBase64", ""}};
}

// Maps a view, a list of indices into catalog.rows(), back to titles in view order so comparisons
// read as names; each index must be a valid position in rows().
QStringList titles(const MediaCatalog& catalog, const std::vector<int>& view) {
    QStringList out;
    for (int i : view)
        out << catalog.rows()[size_t(i)].title;
    return out;
}

// Encodes a solid w×h image as PNG into memory through QBuffer and prefixes the data URL header,
// giving the same form that posterBase64 fields hold.
QString pngDataUrl(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkRed);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

// Linear lookup by exact title that returns the first match in rows() order, so with duplicate
// titles the earlier sorted row wins.
const MediaRow& row(const MediaCatalog& catalog, const QString& title) {
    for (const MediaRow& r : catalog.rows())
        if (r.title == title)
            return r;
    // An unknown title yields a reference to this default row, which outlives the call, so callers
    // read default fields instead of failing.
    static const MediaRow none;
    return none;
}

// The screen's logic objects over one fixture.
struct Counter {
    // Members are initialised in declaration order, and every later member takes f.context, so the
    // fixture must stay first; desk and sale must also follow the catalogue, packs and directory
    // they are handed.
    test::ScreenFixture f;
    MediaCatalog catalog{f.context};
    MediaPacks packs{f.context};
    CustomerDirectory customers{f.context, {}};
    RentalDesk desk{f.context, catalog, customers};
    MediaSale sale{f.context, packs, customers};

    // Owner by default; the cashier variant is used only to check that owner-only actions are
    // refused.
    explicit Counter(const QString& role = roles::owner)
        : f(role) {}
    // Fills the directory form (name, company, fixed address, phone) and adds it, relying on
    // addCustomer selecting the new entry; the optional is dereferenced unchecked, so the add must
    // succeed. The default phone later shows as the renter's second line in the rentals tab.
    qint64 addCustomer(const char* name, const char* company = "", const char* phone = "034 11") {
        customers.form = {name, company, "Lot II Analakely", phone};
        customers.addCustomer();
        return *customers.selectedId();
    }
};

} // namespace

class TestMediaCounter : public QObject {
    Q_OBJECT private Q_SLOTS : void initTestCase() {
        // Fixes the zone so local-time conversions in due dates, late-day counts and displayed
        // dates give the same results on every machine; tzset makes the C library reread TZ.
        qputenv("TZ", "Indian/Antananarivo"); // UTC+3, as at the shop
        tzset();
    }

    void catalogueViews() {
        Counter c;
        Store& s = *c.f.store;
        // Store ids are handed out in insertion order, so these records become ids 1 to 6.
        s.add("medias", media("Été indien", "Film", "Français", 500, 1500));
        s.add("medias", media("ete", "Clip", "", 300, 700));
        s.add("medias", media("Abc", "Film", "Anglais", 800, 2000));
        s.add("medias", media("abc", "Dessin Animé", "Malagasy", 500, 1000));
        s.add("medias", media("Zèbre", "Film", "Français", 1200, 3000));
        s.add("medias", media("abc", "Clip", "Comédie", 650, 900)); // same title: store order
        // The record without salePrice becomes id 7 and checks the fallback to the rental price.
        Json noSale = media("Ete", "Film", "Malagasy", 450, 0);
        noSale.erase("salePrice");
        s.add("medias", noSale);
        // The order: base letters, then accents, then case; equal titles in key order.
        QCOMPARE(titles(c.catalog, c.catalog.rentalView({})),
                 (QStringList{"abc", "abc", "Abc", "ete", "Ete", "Été indien", "Zèbre"}));
        // rows() itself is kept in sorted order: both lowercase "abc" come first, ids 4 then 6,
        // which shows equal titles keep key order.
        QCOMPARE(c.catalog.rows()[0].id, 4);
        QCOMPARE(c.catalog.rows()[1].id, 6);

        // Prices as plain numbers; digits anywhere in the text count.
        QCOMPARE(titles(c.catalog, c.catalog.rentalView("500")), (QStringList{"abc", "Été indien"}));
        // Among sale prices only 1500 contains those digits; 2000 and 3000 do not.
        QCOMPARE(titles(c.catalog, c.catalog.saleView("1500")), (QStringList{"Été indien"}));
        // A record without sale price sells at its rental price.
        QCOMPARE(row(c.catalog, "Ete").salePrice, 450.0);
        QCOMPARE(titles(c.catalog, c.catalog.saleView("450")), (QStringList{"Ete"}));
        // Accents count; case does not.
        QCOMPARE(titles(c.catalog, c.catalog.rentalView("comedie")), QStringList{});
        QCOMPARE(titles(c.catalog, c.catalog.rentalView("COMÉDIE")), (QStringList{"abc"}));
        // Matches the category "Clip" of record 6 and of "ete", in sorted order.
        QCOMPARE(titles(c.catalog, c.catalog.rentalView("clip")), (QStringList{"abc", "ete"}));
        // The empty language: its own words in each view.
        QCOMPARE(mediaDetail("Clip", row(c.catalog, "ete").language, "Langue non précisée"),
                 QStringLiteral("Clip · Langue non précisée"));
        // The empty language leaves two blanks between category and rental price in the searched
        // text; the one-blank query below finds nothing, so the query is matched as one string and
        // is not split into words.
        QCOMPARE(titles(c.catalog, c.catalog.rentalView("clip  300")),
                 (QStringList{"ete"})); // two blanks round the empty language
        QCOMPARE(titles(c.catalog, c.catalog.rentalView("clip 300")), QStringList{});
    }

    void catalogueReadsPostersOnlyOnDemand() {
        Counter c;
        // A 400×600 poster gives a 2:3 aspect, which the cache check further down relies on.
        const QString poster = pngDataUrl(400, 600);
        Json withPoster = media("Affiche", "Film", "Français", 500, 1000);
        withPoster["posterBase64"] = poster.toStdString();
        c.f.store->add("medias", withPoster);
        // A record whose poster comes first is read whole, with the same result.
        Json posterFirst = Json{{"posterBase64", poster.toStdString()}};
        const Json other = media("Autre", "Clip", "Malagasy", 300, 600);
        for (auto& [k, v] : other.items())
            if (k != "posterBase64")
                posterFirst[k] = v;
        c.f.store->add("medias", posterFirst);
        c.f.store->add("medias", media("Sans affiche", "Film", "Français", 500, 1000));
        // Its poster payload cannot be decoded into an image, as the null results below show, yet
        // the record still loads as a row.
        c.f.store->add("medias", Json{{"title", "Cassée"},
                                      {"category", "Film"},
                                      {"language", "Français"},
                                      {"rentalPrice", 500},
                                      {"salePrice", 900},
                                      {"posterBase64", "data:image/png;base64,bm90IGFuIGltYWdl"}});
        // All four records load, whether the poster is present, absent, first or broken.
        QCOMPARE(c.catalog.rows().size(), size_t(4));
        QVERIFY(row(c.catalog, "Affiche").hasPoster);
        QVERIFY(row(c.catalog, "Autre").hasPoster);
        QCOMPARE(row(c.catalog, "Autre").rentalPrice, 300.0);
        QVERIFY(!row(c.catalog, "Sans affiche").hasPoster);
        // posterData hands back the stored data URL unchanged, read for one id at a time.
        QCOMPARE(c.catalog.posterData(row(c.catalog, "Affiche").id), poster);

        // The cache asks the catalogue for a poster only when a card needs it, and scales into the
        // given box.
        PosterCache posters([&c](qint64 id) { return c.catalog.posterData(id); }, QSize(100, 100));
        const QImage first = posters.poster(row(c.catalog, "Affiche").id);
        // Fit factor is min(100/400, 100/600) = 1/6, so 400×600 becomes 66.7×100, stored as
        // 66×100.
        QCOMPARE(first.size(), QSize(66, 100)); // scaled into the card, aspect kept
        // A second request for the same id is served from the cache without decoding.
        posters.poster(row(c.catalog, "Affiche").id);
        QVERIFY(posters.poster(row(c.catalog, "Cassée").id).isNull());
        QVERIFY(posters.poster(row(c.catalog, "Cassée").id).isNull());
        // One decode for the good poster and one for the broken one; the failed result is
        // remembered, so the repeated request does not decode again.
        QCOMPARE(posters.decodeCount(), 2); // each poster decoded once, the broken one too
    }

    void addMediaRules_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("added");
        // The stored record is "Le Roi Lion", Film, "Français"; extra blanks, other case and a
        // missing accent still count as the same title and language, so it is refused.
        QTest::newRow("case, accents, blanks") << "  le ROI lion "
                                               << "Film"
                                               << " francais " << false;
        // A hyphen and an exclamation mark do not make the title new.
        QTest::newRow("punctuation") << "Le Roi-Lion!"
                                     << "Film"
                                     << "Français" << false;
        // A duplicate needs title, category and language all equal; changing only the category is
        // accepted.
        QTest::newRow("other category") << "Le Roi Lion"
                                        << "Dessin Animé"
                                        << "Français" << true;
        QTest::newRow("other language") << "Le Roi Lion"
                                        << "Film"
                                        << "Malagasy" << true;
    }
    // Each data row starts from a store holding one record with id 1 and tries to add the form's
    // media next to it.
    void addMediaRules() {
        QFETCH(QString, title);
        QFETCH(QString, category);
        QFETCH(QString, language);
        QFETCH(bool, added);
        Counter c;
        c.f.store->add("medias", media("Le Roi Lion", "Film", "Français", 500, 1000));
        c.catalog.form.title = title;
        c.catalog.form.category = category;
        c.catalog.form.language = language;
        QCOMPARE(c.catalog.addMedia(), added);
        // A refusal writes nothing; an accepted add makes exactly one new record.
        QCOMPARE(c.f.store->count("medias"), added ? 2 : 1);
        if (added) {
            // The new record gets the next id, 2.
            const Record stored = *c.f.store->get("medias", 2);
            QCOMPARE(textField(stored, "title"), title); // as typed
            // The language is stored trimmed while the title keeps its blanks.
            QCOMPARE(textField(stored, "language"), language.trimmed());
            // The test never fills the prices, so these are the form's default values as stored.
            QCOMPARE(numberField(stored, "rentalPrice"), 500.0);
            QCOMPARE(numberField(stored, "salePrice"), 1000.0);
            QCOMPARE(c.f.dialogs.lastText(),
                     QStringLiteral("Média ajouté au catalogue partagé Location et Vente."));
            QVERIFY(c.catalog.form.title.isEmpty()); // the form is back to its defaults
        } else {
            QCOMPARE(c.f.dialogs.lastText(),
                     QStringLiteral("Ce titre existe déjà dans le catalogue partagé. Il est automatiquement "
                                    "disponible dans Location et Vente."));
            QCOMPARE(c.catalog.form.title, title); // the dialog keeps its content
        }
    }

    void addMediaFormAndRole() {
        Counter c;
        struct Case {
            QString rental, sale;
            MediaCatalog::FormField problem;
        };
        // The title is left blank for the price cases; the first case shows formProblem then
        // reports no problem.
        c.catalog.form.title = "  ";
        c.catalog.form.language = "Français";
        // A zero or empty rental price and a fractional or negative sale price are each flagged on
        // their own field.
        const Case cases[] = {{"500", "1000", MediaCatalog::FormField::None},
                              {"0", "1000", MediaCatalog::FormField::RentalPrice},
                              {"", "1000", MediaCatalog::FormField::RentalPrice},
                              {"500", "12.5", MediaCatalog::FormField::SalePrice},
                              {"500", "-3", MediaCatalog::FormField::SalePrice}};
        for (const Case& k : cases) {
            c.catalog.form.rentalPrice = k.rental;
            c.catalog.form.salePrice = k.sale;
            // formProblem reports one field per call, which the form uses to point at the faulty
            // entry.
            QCOMPARE(c.catalog.formProblem(), k.problem);
        }
        // A zero sale price also blocks addMedia itself, and nothing reaches the store.
        c.catalog.form.salePrice = "0";
        QVERIFY(!c.catalog.addMedia());
        QCOMPARE(c.f.store->count("medias"), 0);
        c.catalog.form.salePrice = "900";
        c.catalog.form.language = "   ";
        // A language made only of blanks counts as missing.
        QCOMPARE(c.catalog.formProblem(), MediaCatalog::FormField::Language);

        // A picture that cannot be read changes nothing; a readable one becomes the data URL.
        c.f.host.chooseOpenPath(c.f.files.filePath("missing.png"));
        // A file that cannot be read returns false, leaves the form's poster empty and shows no
        // dialog.
        QVERIFY(!c.catalog.loadPoster());
        QVERIFY(c.catalog.form.posterBase64.isEmpty());
        QVERIFY(c.f.dialogs.requests().isEmpty());
        const QString path = c.f.files.filePath("poster.png");
        // Writes a small real PNG into the fixture's file area for the loader to read.
        QImage(8, 12, QImage::Format_RGB32).save(path, "PNG");
        c.f.host.chooseOpenPath(path);
        QVERIFY(c.catalog.loadPoster());
        // A readable file is stored in the form as a PNG data URL.
        QVERIFY(c.catalog.form.posterBase64.startsWith("data:image/png;base64,iVBOR"));
        QCOMPARE(c.f.dialogs.lastText(), QStringLiteral("Affiche chargée avec succès."));

        // A separate fixture with the cashier role checks that adding media is owner-only.
        test::ScreenFixture cashier(roles::cashier);
        MediaCatalog catalog(cashier.context);
        catalog.form.title = "Titanic";
        catalog.form.language = "Anglais";
        // Refused even with a title and language filled in, and nothing is stored.
        QVERIFY(!catalog.addMedia());
        QCOMPARE(cashier.dialogs.lastText(), QStringLiteral("Accès réservé au propriétaire."));
        QCOMPARE(cashier.store->count("medias"), 0);
    }

    void packs() {
        Counter c;
        // The name is trimmed on save, and the other genres are appended after the form's default
        // genre.
        c.packs.form.name = "  Soirée  ";
        c.packs.form.otherGenres = " Comédie, romance ";
        QVERIFY(c.packs.addPack());
        c.packs.form.name = "Famille";
        // The form was reset by the first add, so this pack has no other genres and shows only its
        // own genre.
        c.packs.form.filmCount = "3";
        c.packs.form.genre = "Animation";
        QVERIFY(c.packs.addPack());
        QCOMPARE(c.packs.packs().size(), size_t(2));
        const MediaPack& first = c.packs.packs()[0];
        QCOMPARE(first.name, QStringLiteral("Soirée"));
        // The first pack keeps the defaults of 5 films and genre "Drame", followed by the other
        // genres as typed after trimming.
        QCOMPARE(packDetail(first), QStringLiteral("5 média(s) · Drame, Comédie, romance"));
        QCOMPARE(packDetail(c.packs.packs()[1]), QStringLiteral("3 média(s) · Animation"));
        // A default price of 5000 is stored when the price field is left unchanged.
        QCOMPARE(first.price, 5000.0);
        // createdAt is the fixture clock written as UTC ISO text with milliseconds.
        QCOMPARE(first.createdAt, QStringLiteral("2024-05-01T08:30:15.000Z"));
        QCOMPARE(c.f.dialogs.lastText(), QStringLiteral("Pack ajouté et disponible dans la vente flash."));
        c.packs.form.price = "0";
        // With a zero price and an empty name the name is reported, and the price only once a name
        // is set.
        QCOMPARE(c.packs.formProblem(), MediaPacks::FormField::Name); // reset: the name is empty again
        c.packs.form.name = "x";
        QCOMPARE(c.packs.formProblem(), MediaPacks::FormField::Price);

        // Deleting asks, and takes the pack's line out of the sale basket, never a media line.
        c.f.store->add("medias", media("Titanic", "Film", "Anglais", 500, 1000));
        // The basket holds a pack line and a media line; the media record added just before has id
        // 1, so its line key is "media-1".
        c.sale.addPack(first);
        c.sale.addMedia(row(c.catalog, "Titanic"));
        // The answer is queued for the next confirmation dialog; false means the user declines.
        c.f.dialogs.answer(false);
        QVERIFY(!c.packs.deletePack(1));
        QCOMPARE(c.f.dialogs.lastText(), QStringLiteral("Supprimer le pack « Soirée » ?"));
        // Declining deletes nothing and leaves both basket lines.
        QCOMPARE(c.sale.saleBasket().size(), size_t(2));
        c.f.dialogs.answer(true);
        QVERIFY(c.packs.deletePack(1));
        QCOMPARE(c.f.dialogs.lastText(), QStringLiteral("Pack supprimé avec succès."));
        QCOMPARE(c.sale.saleBasket().size(), size_t(1));
        // After a confirmed delete only the pack's line is removed; the media line stays.
        QCOMPARE(c.sale.saleBasket()[0].key, QStringLiteral("media-1"));

        Counter cashier(roles::cashier);
        cashier.packs.form.name = "Pack";
        QVERIFY(!cashier.packs.addPack());
        QVERIFY(!cashier.packs.deletePack(1));
        // Add and delete are both refused with the same message, two dialogs in all, and no pack
        // is written.
        QCOMPARE(cashier.f.dialogs.texts(), QStringList(2, QStringLiteral("Accès réservé au propriétaire.")));
        QCOMPARE(cashier.f.store->count("mediaPacks"), 0);
    }

    // Empty, zero, non-numeric or below-one entries all fall back to one day; a fraction of one
    // day or more is kept as typed.
    void rentalDays_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<double>("days");
        QTest::newRow("empty") << "" << 1.0;
        QTest::newRow("zero") << "0" << 1.0;
        QTest::newRow("text") << "deux" << 1.0;
        QTest::newRow("below one") << "0.5" << 1.0;
        QTest::newRow("three") << "3" << 3.0;
        QTest::newRow("fraction") << "1.5" << 1.5;
    }
    void rentalDays() {
        QFETCH(QString, entry);
        QFETCH(double, days);
        QCOMPARE(rentalDaysFrom(entry), days);
    }

    void plannedReturnKeepsLocalTime_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("rented");
        QTest::addColumn<double>("days");
        QTest::addColumn<QDateTime>("due");
        // 22:30 in Antananarivo (UTC+3) is 19:30 UTC; due the next day at 22:30 local.
        QTest::newRow("22:30 + 1") << QByteArray("Indian/Antananarivo")
                                   << QDateTime(QDate(2024, 5, 1), QTime(19, 30), Qt::UTC) << 1.0
                                   << QDateTime(QDate(2024, 5, 2), QTime(19, 30), Qt::UTC);
        // Paris moves to summer time on 31 March 2024: 22:30 CET, then 22:30 CEST, 23 hours later.
        QTest::newRow("summer time") << QByteArray("Europe/Paris")
                                     << QDateTime(QDate(2024, 3, 30), QTime(21, 30), Qt::UTC) << 1.0
                                     << QDateTime(QDate(2024, 3, 31), QTime(20, 30), Qt::UTC);
        // 2.7 days moves the date by two whole days at the same local time, dropping the fraction.
        QTest::newRow("fraction moves whole days")
            << QByteArray("Indian/Antananarivo") << QDateTime(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC) << 2.7
            << QDateTime(QDate(2024, 5, 3), QTime(8, 0), Qt::UTC);
    }
    void plannedReturnKeepsLocalTime() {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, rented);
        QFETCH(double, days);
        QFETCH(QDateTime, due);
        // The zone is changed for this row alone and restored before QCOMPARE, since a failed
        // comparison returns at once and would otherwise leave it set for later tests.
        qputenv("TZ", zone);
        tzset();
        const QDateTime computed = plannedReturn(rented, days);
        qputenv("TZ", "Indian/Antananarivo");
        tzset();
        QCOMPARE(computed, due);
    }

    void confirmRental() {
        Counter c;
        Store& s = *c.f.store;
        s.add("medias", media("Titanic", "Film", "Anglais", 500, 1000));
        s.add("medias", media("Vaiana", "Dessin Animé", "Français", 500, 1000));
        // A record with no language key at all, which the transaction line below labels as not
        // given.
        Json noLanguage = media("Mix", "Clip", "", 800, 1000);
        noLanguage.erase("language");
        s.add("medias", noLanguage);
        // An empty basket is refused before the renter is checked.
        QVERIFY(!c.desk.confirmRental());
        QCOMPARE(c.f.dialogs.lastText(),
                 QStringLiteral("Veuillez ajouter au moins un média dans la location en cours."));
        for (const char* t : {"Titanic", "Vaiana", "Mix"})
            c.desk.toggleMedia(row(c.catalog, t));
        // With media in the basket but no renter, confirmation stays blocked.
        QVERIFY(!c.desk.canConfirm());
        QVERIFY(!c.desk.confirmRental());
        QCOMPARE(c.f.dialogs.lastText(), QStringLiteral("Veuillez sélectionner le locataire."));
        // Adding a customer makes it the renter without calling chooseRenter; the empty phone is
        // stored as empty text.
        const qint64 renter = c.addCustomer("Rakoto", "Vidéo Club", "");
        QCOMPARE(c.desk.renterId(), std::optional(renter)); // a new customer becomes the renter
        c.desk.setDaysEntry("2");
        // (500 + 500 + 800) per day × 2 days = 3600.
        QCOMPARE(c.desk.total(), 3600.0);
        QVERIFY(c.desk.confirmRental());
        QCOMPARE(c.f.dialogs.lastText(), QStringLiteral("3 média(s) loué(s) avec succès. Un même titre reste "
                                                        "louable pour les autres copies."));
        // One rental row per media, all sharing a single payment transaction.
        QCOMPARE(s.count("rentals"), 3);
        const Rental first = Rental::fromJson(*s.get("rentals", 1));
        QCOMPARE(first.mediaId, row(c.catalog, "Titanic").id);
        // The stored customer name is the company, " - ", then the name.
        QCOMPARE(first.customerName, QStringLiteral("Vidéo Club - Rakoto"));
        QCOMPARE(first.customerPhone, QString());
        QCOMPARE(first.deliveryAddress, QStringLiteral("Lot II Analakely"));
        QCOMPARE(first.rentDate, QStringLiteral("2024-05-01T08:30:15.000Z"));
        // Due exactly two days after the rent instant; the zone has no summer time, so that is 48
        // hours.
        QCOMPARE(first.expectedReturnDate, QStringLiteral("2024-05-03T08:30:15.000Z"));
        QCOMPARE(first.status, QStringLiteral("active"));
        // An active rental has no returnDate key at all.
        QVERIFY(!s.get("rentals", 1)->contains("returnDate"));
        // Each line's quantity is the day count and its unit price the rental price, so line sums
        // add up to the amount.
        const Record t = *s.get("transactions", 1);
        QCOMPARE(
            QString::fromStdString(t.dump()),
            QStringLiteral(
                R"j({"id":1,"type":"videoclub","description":"Location : Titanic, Vaiana, Mix par Vidéo Club - )j"
                R"j(Rakoto (2 jours)","amount":3600,"date":"2024-05-01T08:30:15.000Z","customerId":1,)j"
                R"j("customerName":"Vidéo Club - Rakoto","category":"LOCATION FILMS, DESSINS ANIMÉS & CLIPS",)j"
                R"j("lines":[{"label":"Titanic (Anglais)","quantity":2,"unitPrice":500},)j"
                R"j({"label":"Vaiana (Français)","quantity":2,"unitPrice":500},)j"
                R"j({"label":"Mix (Non précisée)","quantity":2,"unitPrice":800}]})j"));
        // The basket empties and the duration returns to 1; the renter stays.
        QVERIFY(c.desk.rentalBasket().empty());
        // After success the basket empties and the duration is back to one day, while the renter
        // stays chosen.
        QCOMPARE(c.desk.rentalDays(), 1.0);
        QCOMPARE(c.desk.renterId(), std::optional(renter));

        // The same title again: two copies out; a one-day rental says "jour".
        c.desk.toggleMedia(row(c.catalog, "Titanic"));
        // The same media may be rented again while a copy is out.
        QVERIFY(c.desk.confirmRental());
        QVERIFY(textField(*s.get("transactions", 2), "description").endsWith("(1 jour)"));
        // Both rentals of that title are still active, so two copies are out.
        QCOMPARE(c.catalog.copiesOut(row(c.catalog, "Titanic").id), 2);
        // Three active rentals from the first confirm plus one from the second.
        QCOMPARE(c.catalog.activeRentals(), 4);

        // A fraction: amounts and quantities as entered.
        c.desk.toggleMedia(row(c.catalog, "Vaiana"));
        // 500 × 1.5 days = 750, with the quantity stored as 1.5 and the plural "jours".
        c.desk.setDaysEntry("1.5");
        QVERIFY(c.desk.confirmRental());
        const Transaction third = Transaction::fromJson(*s.get("transactions", 3));
        QCOMPARE(third.amount, 750.0);
        QCOMPARE(third.lines[0].quantity, 1.5);
        QVERIFY(third.description.endsWith("(1.5 jours)"));
    }

    void failedRentalWritesNothing() {
        Counter c;
        c.f.store->add("medias", media("Titanic", "Film", "Anglais", 500, 1000));
        c.addCustomer("Rakoto");
        c.desk.toggleMedia(row(c.catalog, "Titanic"));
        // The trigger aborts any insert into transactions, which makes the store write fail.
        c.f.store->db().exec("CREATE TRIGGER refuse BEFORE INSERT ON transactions BEGIN "
                             "SELECT RAISE(ABORT, 'disk full'); END");
        QVERIFY(!c.desk.confirmRental());
        QCOMPARE(c.f.dialogs.lastText(), kStoreWriteFailed);
        // No rental row is left either, so rentals and their payment are written together or not
        // at all.
        QCOMPARE(c.f.store->count("rentals"), 0);
        QCOMPARE(c.f.store->count("transactions"), 0);
        // The basket is kept after the failure and no copy counts as out, so the rental can be
        // tried again.
        QCOMPARE(c.desk.rentalBasket().size(), size_t(1));
        QCOMPARE(c.catalog.activeRentals(), 0);
    }

    void rentalsTab() {
        Counter c;
        c.f.store->add("medias", media("Titanic", "Film", "Anglais", 500, 1000));
        c.f.store->add("medias", media("Vaiana", "Dessin Animé", "", 500, 1000));
        c.addCustomer("Rakoto");
        // The history model reads rentals through the context and takes media names and languages
        // from the catalogue.
        RentalHistory rentals(c.f.context, c.catalog);
        rentals.ensureLoaded();
        QCOMPARE(rentals.rowCount(), 0);
        c.desk.toggleMedia(row(c.catalog, "Titanic"));
        c.desk.confirmRental();
        // Moves the clock one minute so the second rental is newer and the return time below
        // differs from the rent time.
        c.f.clock.advance(60'000);
        c.desk.toggleMedia(row(c.catalog, "Vaiana"));
        c.desk.confirmRental();
        // Rentals confirmed after loading appear without another ensureLoaded call.
        QCOMPARE(rentals.rowCount(), 2);
        const auto cell = [&rentals](int r, int col, int role = Qt::DisplayRole) {
            return rentals.data(rentals.index(r, col), role).toString();
        };
        // Row 0 is the later rental, so row 1 is the first one.
        QCOMPARE(cell(0, RentalHistory::Media), QStringLiteral("Vaiana")); // newest first
        QCOMPARE(cell(1, RentalHistory::Media, RentalHistory::kSecondLineRole), QStringLiteral("Anglais"));
        QCOMPARE(cell(0, RentalHistory::Status), QStringLiteral("En cours"));
        QCOMPARE(cell(0, RentalHistory::RentDate), QStringLiteral("01/05/2024"));
        // The due date is one day after the rent date, since the desk's duration defaults to one
        // day.
        QCOMPARE(cell(0, RentalHistory::ReturnDate), QStringLiteral("02/05/2024"));
        // The renter's second line is the phone that addCustomer fills by default.
        QCOMPARE(cell(0, RentalHistory::Renter, RentalHistory::kSecondLineRole), QStringLiteral("034 11"));

        // Closing charges nothing and stores the return time.
        QVERIFY(rentals.closeRental(rentals.idAt(1)));
        QCOMPARE(c.f.dialogs.lastText(), QStringLiteral("Retour/clôture de location confirmé avec succès."));
        QCOMPARE(cell(1, RentalHistory::Status), QStringLiteral("Rendu"));
        QCOMPARE(cell(1, RentalHistory::Action), QStringLiteral("Historique"));
        // The return time is the clock after the one-minute advance.
        QCOMPARE(textField(*c.f.store->get("rentals", 1), "returnDate"),
                 QStringLiteral("2024-05-01T08:31:15.000Z"));
        QCOMPARE(c.catalog.copiesOut(row(c.catalog, "Titanic").id), 0);
        // Closing adds no transaction; only the two rental payments exist.
        QCOMPARE(c.f.store->count("transactions"), 2);

        // Deleting asks with the count, lowers the tab count and leaves the payments.
        QVERIFY(!rentals.deleteCheckedRentals());
        QCOMPARE(c.f.dialogs.lastText(),
                 QStringLiteral("Veuillez cocher au moins une location à supprimer."));
        // Ticks the later rental, still active, through the check-state role as the view would.
        rentals.setData(rentals.index(0, RentalHistory::Tick), Qt::Checked, Qt::CheckStateRole);
        c.f.dialogs.answer(true);
        QVERIFY(rentals.deleteCheckedRentals());
        // The last two dialogs are the confirmation with the count and the success message.
        QCOMPARE(c.f.dialogs.texts().mid(c.f.dialogs.texts().size() - 2),
                 (QStringList{"Supprimer 1 location(s) de l’historique ?",
                              "Historique de location supprimé avec succès."}));
        QCOMPARE(rentals.rowCount(), 1);
        // The deleted rental was active, so no copy is counted as out any more, while the two
        // payments stay.
        QCOMPARE(c.catalog.activeRentals(), 0);
        QCOMPARE(c.f.store->count("transactions"), 2);
        // A rental whose media is gone.
        c.f.store->remove("medias", Json(1));
        QCOMPARE(cell(0, RentalHistory::Media), QStringLiteral("Média supprimé"));
    }

    void overdueRentals() {
        Counter c;
        c.f.store->add("medias", media("Titanic", "Film", "Anglais", 500, 1000));
        // Newest first: due three days ago, due today (not late), returned after its date.
        const auto rental = [&](const char* rent, const char* due, const char* status) {
            c.f.store->add("rentals", Json{{"mediaId", 1},
                                           {"customerName", "Rakoto"},
                                           {"rentDate", rent},
                                           {"expectedReturnDate", due},
                                           {"status", status}});
        };
        // These become ids 1, 2 and 3; sorted newest first by rent date, rows 0, 1 and 2 hold ids
        // 2, 3 and 1.
        rental("2024-04-20T08:00:00.000Z", "2024-04-22T08:00:00.000Z", "returned");
        rental("2024-04-29T08:00:00.000Z", "2024-05-01T12:00:00.000Z", "active");
        rental("2024-04-26T08:00:00.000Z", "2024-04-28T12:00:00.000Z", "active");
        // Snapshot of the late rental, used to show that computing lateness never rewrites the
        // stored row.
        const QString stored = QString::fromStdString(c.f.store->get("rentals", 3)->dump());
        RentalHistory rentals(c.f.context, c.catalog);
        rentals.ensureLoaded();
        // The tab wraps the model in a table view with an "overdue only" filter box.
        MediaRentalsTab tab(rentals);
        const auto late = [&](int row) {
            return rentals.data(rentals.index(row, RentalHistory::Status), RentalHistory::kSecondLineRole)
                .toString();
        };
        QCOMPARE(rentals.idAt(1), 3);
        // Fewer than 72 hours have passed since the due time, yet 3 days are counted, so a part
        // day counts as a whole one.
        QCOMPARE(late(1), QStringLiteral("En retard de 3 jour(s)"));
        // Lateness shows only in the status's second line; the status itself stays "En cours".
        QCOMPARE(rentals.data(rentals.index(1, RentalHistory::Status)).toString(),
                 QStringLiteral("En cours"));
        QVERIFY(rentals.data(rentals.index(1, RentalHistory::Media), Qt::BackgroundRole).isValid());
        // The rental due later today and the returned one are neither late nor highlighted.
        for (const int row : {0, 2}) {
            QCOMPARE(late(row), QString());
            QVERIFY(!rentals.data(rentals.index(row, RentalHistory::Media), Qt::BackgroundRole).isValid());
        }

        auto* table = tab.findChild<QTableView*>(QStringLiteral("rentalTable"));
        tab.findChild<QCheckBox*>(QStringLiteral("overdueOnly"))->setChecked(true);
        // With the filter on, only the late row 1 is visible.
        QVERIFY(table->isRowHidden(0) && !table->isRowHidden(1) && table->isRowHidden(2));
        // The days go on counting with the clock, and a closed rental is late no more.
        c.f.clock.advance(2 * 86'400'000LL);
        QCOMPARE(late(1), QStringLiteral("En retard de 5 jour(s)"));
        // The rental that was due today is now late by two days.
        QCOMPARE(late(0), QStringLiteral("En retard de 2 jour(s)"));
        QCOMPARE(QString::fromStdString(c.f.store->get("rentals", 3)->dump()), stored);
        QVERIFY(rentals.closeRental(3));
        // Closing id 3 hides its row at once while the newly late row 0 shows, so the filter
        // follows model changes without a refresh.
        QVERIFY(table->isRowHidden(1) && !table->isRowHidden(0));
        tab.findChild<QCheckBox*>(QStringLiteral("overdueOnly"))->setChecked(false);
        // Turning the filter off shows every row again, closed ones included.
        QVERIFY(!table->isRowHidden(1) && !table->isRowHidden(2));
    }

    void flashSale() {
        Counter c;
        c.f.store->add("medias", media("Titanic", "Film", "Anglais", 500, 1000));
        c.f.store->add("medias", media("Mix", "Clip", "", 300, 700));
        c.packs.form.name = "Soirée";
        c.packs.addPack();
        // An empty basket is refused before anything else is checked.
        QVERIFY(!c.sale.confirmMediaSale());
        QCOMPARE(c.f.dialogs.lastText(),
                 QStringLiteral("Veuillez ajouter au moins un film, dessin animé, clip ou pack."));
        c.sale.addMedia(row(c.catalog, "Titanic"));
        // Adding the same media again raises the quantity on one line instead of adding a line.
        c.sale.addMedia(row(c.catalog, "Titanic"));
        c.sale.addMedia(row(c.catalog, "Mix"));
        c.sale.decrement("media-2"); // quantity 1 → gone
        c.sale.addPack(c.packs.packs()[0]);
        // The pack line follows the remaining media line.
        QCOMPARE(c.sale.saleBasket().size(), size_t(2));
        QCOMPARE(c.sale.saleBasket()[0].quantity, 2);
        // Sale prices are used: 2 × 1000 + 5000 = 7000.
        QCOMPARE(c.sale.total(), 7000.0);

        // The counter customer, no invoice.
        QVERIFY(c.sale.confirmMediaSale());
        QCOMPARE(c.f.dialogs.lastText(), QStringLiteral("Vente enregistrée avec succès."));
        // Media lines read "title — category · language" and pack lines "name — detail"; the
        // counter sale stores no customerId.
        QCOMPARE(QString::fromStdString(c.f.store->get("transactions", 1)->dump()),
                 QStringLiteral(
                     R"j({"id":1,"type":"videoclub","description":"Vente : 2x Titanic, 1x Soirée",)j"
                     R"j("amount":7000,"date":"2024-05-01T08:30:15.000Z","customerName":"Client comptoir",)j"
                     R"j("category":"VENTE FILMS, DESSINS ANIMÉS & CLIPS","lines":[)j"
                     R"j({"label":"Titanic — Film · Anglais","quantity":2,"unitPrice":1000},)j"
                     R"j({"label":"Soirée — 5 média(s) · Drame","quantity":1,"unitPrice":5000}]})j"));

        // An invoice needs a customer: refused before anything is written.
        c.sale.addMedia(row(c.catalog, "Mix"));
        c.sale.setInvoiceFlag(true);
        // The invoice check runs before any write, so the transaction count stays at one.
        QVERIFY(!c.sale.confirmMediaSale());
        QCOMPARE(c.f.dialogs.lastText(),
                 QStringLiteral("Veuillez sélectionner un client avant de générer la facture."));
        QCOMPARE(c.f.store->count("transactions"), 1);

        // The new customer becomes the selected sale customer.
        c.addCustomer("Rabe");
        const QString chosen = c.f.files.filePath("FILM-20240501-113015.pdf");
        // Queues the path the save dialog will return for the invoice PDF.
        c.f.host.chooseSavePath(chosen);
        QVERIFY(c.sale.confirmMediaSale());
        const Transaction t = Transaction::fromJson(*c.f.store->get("transactions", 2));
        // The stored invoice number equals the chosen file's base name.
        QCOMPARE(t.invoiceNumber.value_or(QString()), QStringLiteral("FILM-20240501-113015"));
        QCOMPARE(t.customerName, QStringLiteral("Rabe"));
        // An empty language is labelled with the fallback words in the sale line.
        QCOMPARE(t.lines[0].label, QStringLiteral("Mix — Clip · Langue non précisée"));
        QVERIFY(QFile::exists(chosen));
        QCOMPARE(c.f.dialogs.lastText(),
                 QStringLiteral("Vente enregistrée et facture PDF générée.\n") + chosen);
        // After success the basket empties and the invoice box clears, while the customer stays
        // selected.
        QVERIFY(c.sale.saleBasket().empty());
        QVERIFY(!c.sale.invoiceFlag());
        QCOMPARE(c.customers.selectedCustomer()->name, QStringLiteral("Rabe"));
    }

    void salesHistoryShowsSalesOnly() {
        Counter c;
        c.f.store->add("medias", media("Titanic", "Film", "Anglais", 500, 1000));
        // The sales category, an invoice column and the search taken untrimmed.
        SalesHistoryOptions options;
        options.category = "VENTE FILMS, DESSINS ANIMÉS & CLIPS";
        options.invoiceColumn = true;
        options.trimmedSearch = false;
        // Rentals share the "videoclub" type but carry the rental category, so the category option
        // keeps them out.
        SalesHistory history(c.f.context, "videoclub", {}, options);
        c.addCustomer("Rakoto");
        c.desk.toggleMedia(row(c.catalog, "Titanic"));
        c.desk.confirmRental();
        c.sale.addMedia(row(c.catalog, "Titanic"));
        c.sale.confirmMediaSale();
        QCOMPARE(history.rowCount(), 1); // the rental is not a sale
        QCOMPARE(history.columnCount(), 6);
        QCOMPARE(history.headerData(SalesHistory::Invoice, Qt::Horizontal).toString(),
                 QStringLiteral("Facture"));
        // A sale without invoice shows "-" in the invoice column.
        QCOMPARE(history.index(0, SalesHistory::Invoice).data().toString(), QStringLiteral("-"));
        // The sale took the directory's selected customer even without an invoice.
        QCOMPARE(history.index(0, SalesHistory::Client).data().toString(), QStringLiteral("Rakoto"));
        // The search is taken as typed: a trailing blank must be found in the text.
        history.setSearch("1000 ");
        QCOMPARE(history.rowCount(), 1);
        history.setSearch("Rakoto ");
        QCOMPARE(history.rowCount(), 1);
        // The displayed time is local, three hours after the stored UTC hour, and the leading
        // blank must also occur in the searched text.
        history.setSearch(" 01/05/2024 11:30");
        QCOMPARE(history.rowCount(), 1);
        // A double trailing blank does not occur in the text, so nothing matches.
        history.setSearch("1000  ");
        QCOMPARE(history.rowCount(), 0);
    }

    void customerPanelChoices() {
        Counter c;
        const qint64 a = c.addCustomer("Rakoto");
        const qint64 b = c.addCustomer("Rabe");
        // The latest new customer is both the renter and the sale customer.
        QCOMPARE(c.desk.renterId(), std::optional(b));
        QCOMPARE(c.customers.selectedId(), std::optional(b));
        // Setting the renter apart from the sale customer shows that each keeps its own choice.
        c.desk.chooseRenter(a);
        c.customers.toggleTick(a);
        c.f.dialogs.answer(true);
        c.customers.deleteCheckedCustomers();
        // Deleting the renter clears it at the desk but leaves the sale customer, who was not
        // deleted.
        QVERIFY(!c.desk.renterId());
        QCOMPARE(c.customers.selectedId(), std::optional(b));
        c.customers.toggleTick(b);
        c.f.dialogs.answer(true);
        c.customers.deleteCheckedCustomers();
        QVERIFY(!c.customers.selectedId());
        // Deleting the last selected customer clears the selection, and the desk can no longer
        // confirm.
        QVERIFY(!c.desk.canConfirm());
    }
};

// QTEST_MAIN creates the application and runs each private slot in turn; the moc include is needed
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestMediaCounter)
#include "tst_MediaCounter.moc"
