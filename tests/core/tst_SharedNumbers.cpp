// Invoice numbers built from the clock's second, when two counters share one database.
#include "core/Format.h"
#include "support/BackendStore.h"
#include "support/FixedClock.h"

#include <QTest>

using namespace korivano;

class TestSharedNumbers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sameSecondOnTwoCounters_data() { test::BackendStore::rows(); }
    void sameSecondOnTwoCounters() {
        QFETCH(QString, backend);
        test::BackendStore db(backend);
        std::unique_ptr<Store> other = db.open();
        test::FixedClock clock;
        test::FixedClock nextSecond;
        nextSecond.advance(1000);
        const QString plain = makeInvoiceNumber(QStringLiteral("FDB"), clock);
        QCOMPARE(makeInvoiceNumber(QStringLiteral("FDB"), clock, *db), plain);
        const QString second = makeInvoiceNumber(QStringLiteral("FDB"), clock, *other);
        if (!db.shared()) {
            // One counter per local file: the number is the clock's, as it always was.
            QCOMPARE(second, plain);
            return;
        }
        // The other counter's number moves to the next free second and keeps its form.
        QCOMPARE(second, makeInvoiceNumber(QStringLiteral("FDB"), nextSecond));
        test::FixedClock twoSeconds;
        twoSeconds.advance(2000);
        QCOMPARE(makeInvoiceNumber(QStringLiteral("FDB"), clock, *db),
                 makeInvoiceNumber(QStringLiteral("FDB"), twoSeconds));
        // Another prefix is another number.
        QCOMPARE(makeInvoiceNumber(QStringLiteral("FG"), clock, *other),
                 makeInvoiceNumber(QStringLiteral("FG"), clock));
    }
};

QTEST_GUILESS_MAIN(TestSharedNumbers)
#include "tst_SharedNumbers.moc"
