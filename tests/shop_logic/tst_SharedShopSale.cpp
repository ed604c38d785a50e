// The shop's sale as two counters run it on one shared database.
#include "modules/common/logic/CustomerDirectory.h"
#include "modules/common/logic/SaleRecording.h"
#include "modules/common/logic/SearchText.h"
#include "modules/shop/logic/ProductCatalog.h"
#include "modules/shop/logic/ShopSale.h"
#include "support/BackendStore.h"
#include "support/PgRelay.h"
#include "support/SharedCounter.h"

#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace korivano;

namespace {

// One counter: its own connection, dialogs and basket, logged in as the owner.
struct Counter : test::SharedCounter {
    ProductCatalog catalog{context};
    CustomerDirectory customers{context, {}};
    ShopSale sale{context, catalog, customers};

    explicit Counter(std::unique_ptr<Store> connection)
        : SharedCounter(std::move(connection)) {}
};

qint64 addProduct(Store& store, const char* name, qint64 stock) {
    return store
        .add("products", Json{{"name", name},
                              {"category", "Fourniture"},
                              {"purchasePrice", 300},
                              {"price", 500},
                              {"stock", stock},
                              {"detailUnit", "Pièce"},
                              {"wholesaleUnit", "Paquet"},
                              {"unitsPerWholesale", 12},
                              {"wholesalePrice", 5500}})
        .get<qint64>();
}

double stockOf(Store& store, qint64 id) {
    return (*store.get("products", Json(id)))["stock"].get<double>();
}

} // namespace

class TestSharedShopSale : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theLastPieceIsSoldOnce() {
        test::BackendStore db(QStringLiteral("postgresql"));
        const qint64 pen = addProduct(*db, "Stylo", 1);
        const qint64 pad = addProduct(*db, "Bloc-notes", 5);
        Counter first(db.open());
        Counter second(db.open());
        // Both counters show one pen left; their baskets name the products in opposite orders.
        first.sale.addToShopBasket(pen, QStringLiteral("detail"));
        first.sale.addToShopBasket(pad, QStringLiteral("detail"));
        second.sale.addToShopBasket(pad, QStringLiteral("detail"));
        second.sale.addToShopBasket(pen, QStringLiteral("detail"));
        QVERIFY(first.sale.confirmShopSale());
        QVERIFY(!second.sale.confirmShopSale());
        QCOMPARE(second.dialogs.lastText(),
                 QStringLiteral("Stock insuffisant pour Stylo. La vente n’a pas été enregistrée."));
        QCOMPARE(second.sale.lines().size(), size_t(2));
        QCOMPARE(stockOf(*db, pen), 0.0);
        QCOMPARE(stockOf(*db, pad), 4.0);
        QCOMPARE(db->count("transactions"), int64_t(1));
    }

    // The server stores the sale and the link drops before its answer: the
    // retry finds the sale stored and stores nothing more.
    void aSaleWhoseAnswerWasLostIsNotStoredTwice() {
        test::BackendStore db(QStringLiteral("postgresql"));
        const qint64 pen = addProduct(*db, "Stylo", 10);
        test::PgRelay relay(db.target);
        Counter counter(openSharedStore(relay.target()));
        QSignalSpy link(counter.store.get(), &Store::connectionChanged);
        counter.sale.addToShopBasket(pen, QStringLiteral("detail"));
        counter.sale.addToShopBasket(pen, QStringLiteral("detail"));

        relay.cutAfterNextCommit();
        QVERIFY(!counter.sale.confirmShopSale());
        QCOMPARE(relay.cuts(), 1);
        QCOMPARE(counter.dialogs.lastText(), saleRecording::kSaleInDoubt);
        QCOMPARE(counter.sale.lines().size(), size_t(1)); // kept, with its identity
        QCOMPARE(stockOf(*db, pen), 8.0);                 // stored by the server all the same
        QCOMPARE(db->count("transactions"), int64_t(1));

        QTRY_VERIFY_WITH_TIMEOUT(!link.isEmpty() && link.last().at(0).toBool(),
                                 2 * PgBackend::kReconnectMs + 5000);
        QVERIFY(counter.sale.confirmShopSale());
        QCOMPARE(counter.dialogs.lastText(), saleRecording::kSaleAlreadyStored);
        QVERIFY(counter.sale.lines().empty());
        QCOMPARE(stockOf(*db, pen), 8.0);
        QCOMPARE(db->count("transactions"), int64_t(1));

        // The next basket is a sale of its own.
        counter.sale.addToShopBasket(pen, QStringLiteral("detail"));
        QVERIFY(counter.sale.confirmShopSale());
        QCOMPARE(stockOf(*db, pen), 7.0);
        QCOMPARE(db->count("transactions"), int64_t(2));
    }

    // Another counter stopped in the middle of a sale of the same product holds
    // its row: the sale waits visibly, is refused at the server's limit with
    // the French message, stores nothing, and goes through once it is let go.
    void aProductHeldByAStalledCounterIsRefusedInTime() {
        test::BackendStore db(QStringLiteral("postgresql"));
        const qint64 pen = addProduct(*db, "Stylo", 10);
        Counter counter(db.open());
        counter.sale.addToShopBasket(pen, QStringLiteral("detail"));
        PgConnection stalled(db.target);
        stalled.exec("BEGIN");
        stalled.exec("SELECT data FROM products WHERE id = $1 FOR UPDATE", {std::to_string(pen)});
        // Without a limit the sale would wait for ever: the stalled counter lets go
        // after a long while, so that such a wait shows as a sale stored late.
        std::mutex mutex;
        std::condition_variable done;
        bool refused = false;
        std::thread release([&] {
            std::unique_lock lock(mutex);
            done.wait_for(lock, std::chrono::milliseconds(4 * PgConnection::kLockTimeoutMs),
                          [&] { return refused; });
            stalled.exec("ROLLBACK");
        });
        QSignalSpy waiting(counter.store.get(), &Store::waiting);
        const bool stored = counter.sale.confirmShopSale();
        {
            const std::lock_guard lock(mutex);
            refused = true;
        }
        done.notify_one();
        release.join();
        QVERIFY(!stored);
        QCOMPARE(counter.dialogs.lastText(), saleRecording::kSaleHeldElsewhere);
        // Shown while it waited, then taken down.
        QVERIFY(!waiting.isEmpty());
        QCOMPARE(waiting.first().at(0).toBool(), true);
        QCOMPARE(waiting.last().at(0).toBool(), false);
        QCOMPARE(counter.sale.lines().size(), size_t(1));
        QCOMPARE(stockOf(*db, pen), 10.0);
        QCOMPARE(db->count("transactions"), int64_t(0));

        QVERIFY(counter.sale.confirmShopSale());
        QCOMPARE(stockOf(*db, pen), 9.0);
        QCOMPARE(db->count("transactions"), int64_t(1));
    }

    // The invoice number is claimed from the server before the sale's group:
    // with the server away that claim used to end the program.
    void anInvoiceSaleDuringAnOutageIsRefusedAndKept() {
        test::BackendStore db(QStringLiteral("postgresql"));
        const qint64 pen = addProduct(*db, "Stylo", 10);
        const qint64 customer =
            db->add("customers", Json{{"name", "Rakoto"}, {"address", "Analakely"}}).get<qint64>();
        Counter counter(db.open());
        QSignalSpy link(counter.store.get(), &Store::connectionChanged);
        counter.customers.select(customer);
        counter.sale.addToShopBasket(pen, QStringLiteral("detail"));
        counter.sale.setInvoiceFlag(true);
        test::dropLink(*counter.store);
        QVERIFY(!counter.sale.confirmShopSale());
        QCOMPARE(counter.dialogs.lastText(), kSharedWriteFailed);
        QCOMPARE(counter.sale.lines().size(), size_t(1));
        QVERIFY(counter.sale.invoiceFlag());
        QCOMPARE(stockOf(*db, pen), 10.0);
        QCOMPARE(db->count("transactions"), int64_t(0));
        QCOMPARE(db->pg()->exec("SELECT count(*) FROM \"invoiceNumbers\"").toInt64(0, 0), int64_t(0));

        QTRY_VERIFY_WITH_TIMEOUT(!link.isEmpty() && link.last().at(0).toBool(),
                                 2 * PgBackend::kReconnectMs + 5000);
        counter.sale.setInvoiceFlag(false);
        QVERIFY(counter.sale.confirmShopSale());
        QCOMPARE(stockOf(*db, pen), 9.0);
        QCOMPARE(db->count("transactions"), int64_t(1));
    }

    // Last: it stops the cluster of this process.
    void aSaleWithoutTheServerIsRefusedAndKept() {
        test::BackendStore db(QStringLiteral("postgresql"));
        const qint64 pen = addProduct(*db, "Stylo", 10);
        Counter counter(db.open());
        QSignalSpy link(counter.store.get(), &Store::connectionChanged);
        counter.sale.addToShopBasket(pen, QStringLiteral("detail"));
        db->pg()->exec("CHECKPOINT"); // the test cluster does not wait for the disk
        test::PgCluster::shared().stop();
        QVERIFY(!counter.sale.confirmShopSale());
        QCOMPARE(counter.dialogs.lastText(), kSharedWriteFailed);
        QCOMPARE(counter.sale.lines().size(), size_t(1)); // the basket waits for the server
        test::PgCluster::shared().start();
        QTRY_VERIFY_WITH_TIMEOUT(!link.isEmpty() && link.last().at(0).toBool(),
                                 2 * PgBackend::kReconnectMs + 5000);
        QVERIFY(counter.sale.confirmShopSale());
        std::unique_ptr<Store> check = db.open();
        QCOMPARE(stockOf(*check, pen), 9.0);
        QCOMPARE(check->count("transactions"), int64_t(1));
    }
};

QTEST_GUILESS_MAIN(TestSharedShopSale)
#include "tst_SharedShopSale.moc"
