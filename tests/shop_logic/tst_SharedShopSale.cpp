// The shop's sale as two counters run it on one shared database.
#include "modules/common/logic/CustomerDirectory.h"
#include "modules/common/logic/SearchText.h"
#include "modules/shop/logic/ProductCatalog.h"
#include "modules/shop/logic/ShopSale.h"
#include "support/BackendStore.h"
#include "support/SharedCounter.h"

#include <QSignalSpy>
#include <QTest>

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
