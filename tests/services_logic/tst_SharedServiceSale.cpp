// The services sale on a shared database whose server is away, the invoice
// asked for: the number is claimed from the server before the sale's group,
// and that claim used to end the program.
#include "modules/common/logic/CustomerDirectory.h"
#include "modules/common/logic/SearchText.h"
#include "modules/services/logic/ServiceCatalog.h"
#include "modules/services/logic/ServiceSale.h"
#include "support/BackendStore.h"
#include "support/SharedCounter.h"

#include <QSignalSpy>
#include <QTest>

using namespace korivano;

namespace {

// The SharedCounter base is built first and supplies the context; members are then built in
// declaration order, so sale is built after the catalog and customers it takes.
struct Counter : test::SharedCounter {
    ServiceCatalog catalog{context};
    CustomerDirectory customers{context, {}};
    ServiceSale sale{context, catalog, customers};

    explicit Counter(std::unique_ptr<Store> connection)
        : SharedCounter(std::move(connection)) {}
};

} // namespace

class TestSharedServiceSale : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void anInvoiceSaleDuringAnOutageIsRefusedAndKept() {
        test::BackendStore db(QStringLiteral("postgresql"));
        const qint64 customer =
            db->add("customers", Json{{"name", "Rakoto"}, {"address", "Analakely"}}).get<qint64>();
        Counter counter(db.open());
        // Records connectionChanged so the test can later wait until the link reports itself up
        // again.
        QSignalSpy link(counter.store.get(), &Store::connectionChanged);
        counter.customers.select(customer);
        counter.sale.addService(
            ServiceItem{QStringLiteral("photo-nb"), QStringLiteral("Photocopie N/B"), 100, true, {}});
        counter.sale.setInvoiceFlag(true);
        // The link drops after setup, so claiming the invoice number fails: the sale is refused,
        // the line and flag are kept, and the database stays empty.
        test::dropLink(*counter.store);
        QVERIFY(!counter.sale.validateServiceSale());
        QCOMPARE(counter.dialogs.lastText(), kSharedWriteFailed);
        QCOMPARE(counter.sale.lines().size(), size_t(1));
        QVERIFY(counter.sale.invoiceFlag());
        QCOMPARE(db->count("transactions"), int64_t(0));

        // Waits for a true connectionChanged, allowing two reconnect intervals plus a margin.
        QTRY_VERIFY_WITH_TIMEOUT(!link.isEmpty() && link.last().at(0).toBool(),
                                 2 * PgBackend::kReconnectMs + 5000);
        // Once reconnected and without the invoice flag, the same kept line validates and writes
        // one transaction.
        counter.sale.setInvoiceFlag(false);
        QVERIFY(counter.sale.validateServiceSale());
        QCOMPARE(db->count("transactions"), int64_t(1));
    }
};

QTEST_GUILESS_MAIN(TestSharedServiceSale)
#include "tst_SharedServiceSale.moc"
