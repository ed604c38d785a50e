/*
 * Checks that ShopStock journals each stock correction, whether it comes from a stock addition or
 * a product edit. Each entry is read back through journal::read filtered on "stock", and its
 * record holds the stock before and after.
 */
#include "host/DiagnosticLog.h"
#include "modules/shop/logic/ProductCatalog.h"
#include "modules/shop/logic/ShopStock.h"
#include "store/Journal.h"
#include "support/ScreenFixture.h"

#include <QTemporaryDir>
#include <QTest>

using namespace korivano;

// Stock corrections, from the addition and from the product form, are journaled
// with the stock before and after, in the same group as the change.
class TestStockJournal : public QObject {
    Q_OBJECT
    QTemporaryDir m_logDir;
private Q_SLOTS:
    // Sends diagnostic logging into the test's own temporary folder.
    void initTestCase() { diagnosticLog::setPath(m_logDir.filePath(QStringLiteral("korivano.log"))); }

    void correctionsAreJournaled() {
        test::ScreenFixture f;
        ProductCatalog catalog{f.context};
        ShopStock stock{f.context, catalog};
        const qint64 id = f.store
                              ->add("products", Json{{"name", "Cahier"},
                                                     {"category", "Fourniture"},
                                                     {"purchasePrice", 300},
                                                     {"price", 500},
                                                     {"stock", 30},
                                                     {"unitsPerWholesale", 12},
                                                     {"wholesalePrice", 5500}})
                              .get<qint64>();
        // Loads the product added straight into the store before ShopStock looks it up.
        catalog.reload();
        const auto corrections = [&] {
            return journal::read(*f.store, {QStringLiteral("stock"), {}, {}, {}}, 10);
        };

        stock.addition = {id, QStringLiteral("2"), QStringLiteral("wholesale")};
        QVERIFY(stock.addStock());
        QCOMPARE(corrections().size(), size_t(1));
        const Json change = Json::parse(corrections()[0].record.toStdString());
        // 2 Paquet × 12 = 24 pieces; 30 + 24 = 54.
        QVERIFY(change["before"] == Json(30) && change["after"] == Json(54));
        QCOMPARE(corrections()[0].key, QString::number(id));

        // Editing without touching the stock is no correction; changing it is one.
        stock.startEdit(id);
        stock.form.price = QStringLiteral("600");
        QVERIFY(stock.saveProduct());
        // A price-only edit adds no entry.
        QCOMPARE(corrections().size(), size_t(1));
        stock.startEdit(id);
        stock.form.stock = QStringLiteral("50");
        QVERIFY(stock.saveProduct());
        QCOMPARE(corrections().size(), size_t(2));

        // No correction without its entry.
        f.store->db().exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON journal BEGIN "
                           "SELECT RAISE(ABORT, 'journal refused'); END");
        stock.addition = {id, QStringLiteral("5"), QStringLiteral("detail")};
        QVERIFY(!stock.addStock());
        QCOMPARE((*f.store->get("products", Json(id)))["stock"].get<qint64>(), qint64(50));
    }
};

QTEST_GUILESS_MAIN(TestStockJournal)
#include "tst_StockJournal.moc"
