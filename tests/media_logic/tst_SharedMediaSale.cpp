// The videoclub's sale and rental on a shared database whose server is away:
// refused with the French message, the basket (and the sale's invoice tick)
// kept, nothing stored; the sale's invoice number, claimed from the server
// before its group, used to end the program.
#include "modules/common/logic/CustomerDirectory.h"
#include "modules/common/logic/SearchText.h"
#include "modules/media/logic/MediaCatalog.h"
#include "modules/media/logic/MediaPacks.h"
#include "modules/media/logic/MediaSale.h"
#include "modules/media/logic/RentalDesk.h"
#include "support/BackendStore.h"
#include "support/SharedCounter.h"

#include <QSignalSpy>
#include <QTest>

using namespace korivano;

namespace {

// Members are built in declaration order, so packs and customers exist before sale takes them, and
// catalog before rentals; reordering these fields would hand the constructors unbuilt objects.
struct Counter : test::SharedCounter {
    CustomerDirectory customers{context, {}};
    MediaPacks packs{context};
    MediaSale sale{context, packs, customers};
    MediaCatalog catalog{context};
    RentalDesk rentals{context, catalog, customers};

    explicit Counter(std::unique_ptr<Store> connection)
        : SharedCounter(std::move(connection)) {}

    // Picks the basket of the path under test, so a single test body serves both data rows.
    size_t basket(bool rental) const {
        return rental ? rentals.rentalBasket().size() : sale.saleBasket().size();
    }
    bool confirm(bool rental) { return rental ? rentals.confirmRental() : sale.confirmMediaSale(); }
};

// The id passed in is the one the backend assigned to the stored media, so the basket item and the
// stored row refer to the same media.
MediaRow film(qint64 id) {
    MediaRow m;
    m.id = id;
    m.title = QStringLiteral("Le Film");
    m.category = QStringLiteral("Film");
    m.rentalPrice = 1000;
    m.salePrice = 5000;
    return m;
}

} // namespace

class TestSharedMediaSale : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One row per confirmation path; the sale row also sets the invoice flag so the test can check
    // that the flag survives a failed confirmation.
    void duringAnOutageNothingIsStoredAndTheBasketStays_data() {
        QTest::addColumn<bool>("rental");
        QTest::newRow("sale with invoice") << false;
        QTest::newRow("rental") << true;
    }
    void duringAnOutageNothingIsStoredAndTheBasketStays() {
        QFETCH(bool, rental);
        test::BackendStore db(QStringLiteral("postgresql"));
        const qint64 media =
            db->add("medias", Json{{"title", "Le Film"}, {"category", "Film"}, {"rentalPrice", 1000}})
                .get<qint64>();
        const qint64 customer =
            db->add("customers", Json{{"name", "Rakoto"}, {"address", "Analakely"}}).get<qint64>();
        Counter counter(db.open());
        // The spy records every connectionChanged; the wait further down passes only once the last
        // recorded value is true, meaning the link came back after the drop.
        QSignalSpy link(counter.store.get(), &Store::connectionChanged);
        counter.customers.select(customer);
        if (rental) {
            counter.rentals.toggleMedia(film(media));
            counter.rentals.chooseRenter(customer);
        } else {
            counter.sale.addMedia(film(media));
            counter.sale.setInvoiceFlag(true);
        }
        // The link is dropped only after the basket is filled, so the failure happens at
        // confirmation and not while building the basket.
        test::dropLink(*counter.store);
        QVERIFY(!counter.confirm(rental));
        QCOMPARE(counter.dialogs.lastText(), kSharedWriteFailed);
        QCOMPARE(counter.basket(rental), size_t(1));
        // The sale row set the flag to true and it must survive the refusal; the rental row never
        // set it, so it reads false.
        QCOMPARE(counter.sale.invoiceFlag(), !rental);
        QCOMPARE(db->count("transactions"), int64_t(0));
        QCOMPARE(db->count("rentals"), int64_t(0));

        // Allows two reconnect periods plus a 5000 ms margin before giving up.
        QTRY_VERIFY_WITH_TIMEOUT(!link.isEmpty() && link.last().at(0).toBool(),
                                 2 * PgBackend::kReconnectMs + 5000);
        counter.sale.setInvoiceFlag(false);
        // The retry, after reconnection, must empty the basket and write exactly one transaction
        // in both rows, plus one rental row only on the rental path.
        QVERIFY(counter.confirm(rental));
        QCOMPARE(counter.basket(rental), size_t(0));
        QCOMPARE(db->count("transactions"), int64_t(1));
        QCOMPARE(db->count("rentals"), int64_t(rental ? 1 : 0));
    }
};

QTEST_GUILESS_MAIN(TestSharedMediaSale)
#include "tst_SharedMediaSale.moc"
