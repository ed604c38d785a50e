// What only a database shared by several counters must do: keep two counters
// from selling the same pieces or cashing the same PC, tell each counter what
// the others did, and live through the loss of the server.
#include "store/BarcodeKeys.h"
#include "store/Records.h"
#include "store/Schema.h"
#include "store/queries/Barcodes.h"
#include "store/queries/Receipts.h"
#include "store/queries/Tables.h"
#include "support/BackendStore.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <barrier>
#include <functional>

using namespace korivano;

namespace {

struct Shortage {};

// A shop sale as the counter writes it: check the stock, take the pieces, record the sale.
void sell(Store& store, int64_t product, int64_t pieces) {
    store.transaction([&] {
        const std::optional<Record> record = store.get("products", Json(product));
        const double stock = numberField(*record, "stock");
        if (stock < static_cast<double>(pieces))
            throw Shortage{};
        store.update("products", Json(product), Json{{"stock", stock - static_cast<double>(pieces)}});
        store.add("transactions", Json{{"type", "boutique"}, {"amount", 500}, {"productId", product}});
    });
}

// Cashing a PC as the cyber corner does: only a running PC is cashed, once.
bool cashIn(Store& store, int64_t machine) {
    bool cashed = false;
    store.transaction([&] {
        const std::optional<Record> pc = store.get("cyberMachines", Json(machine));
        if (!pc || !(*pc)["isRunning"].get<bool>())
            return;
        store.update("cyberMachines", Json(machine), Json{{"isRunning", false}});
        store.add("transactions", Json{{"type", "cyber"}, {"amount", 1000}});
        cashed = true;
    });
    return cashed;
}

// Runs the two bodies at once on two threads, each with its own connection.
void onTwoCounters(const test::BackendStore& db, int rounds,
                   const std::function<void(Store&, int counter, int round)>& body,
                   const std::function<void(int round)>& between) {
    std::barrier sync(2, [&]() noexcept {});
    std::atomic<int> round{0};
    std::barrier next(2, [&]() noexcept {
        between(round.load());
        ++round;
    });
    std::vector<QThread*> threads;
    std::atomic<int> failures{0};
    for (int counter = 0; counter < 2; ++counter)
        threads.push_back(QThread::create([&, counter] {
            try {
                std::unique_ptr<Store> store = db.open();
                for (int r = 0; r < rounds; ++r) {
                    sync.arrive_and_wait();
                    body(*store, counter, r);
                    next.arrive_and_wait();
                }
            } catch (const std::exception& e) {
                qWarning("counter %d: %s", counter, e.what());
                ++failures;
                // Let the other thread finish its rounds.
                for (;;) {
                    sync.arrive_and_drop();
                    next.arrive_and_drop();
                    return;
                }
            }
        }));
    for (QThread* t : threads)
        t->start();
    for (QThread* t : threads) {
        t->wait();
        delete t;
    }
    QCOMPARE(failures.load(), 0);
}

} // namespace

namespace {
// A shared database of today taken back to version 9: what the later steps
// added goes, the records stay.
void backToVersion9(PgConnection& pg) {
    pg.exec("DROP TABLE barcodes, \"korivanoWrites\", withdrawals, journalRuns");
    pg.exec("DROP SEQUENCE withdrawals_id_seq");
    pg.exec("DELETE FROM \"korivanoCounts\" WHERE tableName = 'withdrawals'");
    pg.exec("UPDATE korivano_version SET version = 9");
}
} // namespace

class TestSharedStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void twoCountersNeverSellTheSamePieces() {
        test::BackendStore db(QStringLiteral("postgresql"));
        const Json product = db->add("products", Json{{"name", "Stylo"}, {"stock", 1}});
        constexpr int kRounds = 1000;
        std::atomic<int> sold{0}, refused{0};
        int roundsWithOneSale = 0;
        int lastSold = 0;
        onTwoCounters(
            db, kRounds,
            [&](Store& store, int, int) {
                try {
                    sell(store, product.get<int64_t>(), 1);
                    ++sold;
                } catch (const Shortage&) {
                    ++refused;
                }
            },
            [&](int) {
                // Between rounds: one sale and one refusal, then one piece back on the shelf.
                if (sold.load() == lastSold + 1)
                    ++roundsWithOneSale;
                lastSold = sold.load();
                db->update("products", product, Json{{"stock", 1}});
            });
        QCOMPARE(roundsWithOneSale, kRounds);
        QCOMPARE(sold.load(), kRounds);
        QCOMPARE(refused.load(), kRounds);
        QCOMPARE(db->count("transactions"), int64_t(kRounds));
    }

    void twoCountersNeverFileTheSameGtin() {
        // Both counters look the code up and find it free, then store it, one
        // as the 12 digits of its UPC-A, the other as 13: the server keeps one.
        test::BackendStore db(QStringLiteral("postgresql"));
        constexpr int kRounds = 100;
        std::atomic<int> stored{0}, refused{0};
        std::barrier bothLookedUp(2);
        int roundsWithOne = 0;
        int last = 0;
        onTwoCounters(
            db, kRounds,
            [&](Store& store, int counter, int) {
                const char* code = counter == 0 ? "036000291452" : "0036000291452";
                try {
                    store.transaction([&] {
                        const bool free = !queries::barcodeHolder(store, "00036000291452");
                        bothLookedUp.arrive_and_wait();
                        if (free)
                            store.add("products", Json{{"name", "Cahier"}, {"barcode", code}});
                    });
                    ++stored;
                } catch (const BarcodeTakenError& e) {
                    QCOMPARE(e.holderTable, std::string("products"));
                    ++refused;
                }
            },
            [&](int) {
                if (stored.load() == last + 1)
                    ++roundsWithOne;
                last = stored.load();
                db->clear("products");
            });
        QCOMPARE(roundsWithOne, kRounds);
        QCOMPARE(refused.load(), kRounds);
    }

    // A shared database of version 9 may hold one GTIN twice: it opens, keeps
    // both items and leaves the code with the earlier one, as the local file does.
    void duplicateBarcodesAreSetAsideWhenTheKeysAreFiled() {
        test::BackendStore db(QStringLiteral("postgresql"));
        PgConnection& pg = *db->pg();
        backToVersion9(pg);
        pg.exec(
            R"(INSERT INTO products (id, data) VALUES (1, '{"id":1,"name":"Stylo","barcode":"036000291452"}'),
                   (2, '{"id":2,"name":"Cahier","stock":4,"barcode":"0036000291452"}'))");
        Store& store = db.reopen();
        QCOMPARE(store.schemaVersion(), schema::kCurrentVersion);
        QCOMPARE(store.count("products"), int64_t(2));
        QCOMPARE(store.get("products", Json(1))->dump(),
                 R"({"id":1,"name":"Stylo","barcode":"036000291452"})");
        QCOMPARE(store.get("products", Json(2))->dump(), R"({"id":2,"name":"Cahier","stock":4})");
        const PgResult journal =
            store.pg()->exec("SELECT summary FROM journal WHERE action = 'barcodeSetAside'");
        QCOMPARE(journal.rows(), 1);
        QCOMPARE(QString::fromUtf8(journal.text(0, 0).data(), qsizetype(journal.text(0, 0).size())),
                 QStringLiteral(
                     "Code-barres 0036000291452 retiré du produit « Cahier » : déjà porté par le produit "
                     "« Stylo »"));
        QVERIFY_THROWS_EXCEPTION(BarcodeTakenError,
                                 store.add("medias", Json{{"title", "X"}, {"barcode", "00036000291452"}}));
    }

    void basketsInOppositeOrdersBothGoThrough() {
        // Two counters lock two products in opposite orders: the server picks
        // one group to undo, which runs again by itself.
        test::BackendStore db(QStringLiteral("postgresql"));
        const int64_t a = db->add("products", Json{{"name", "A"}, {"stock", 1000}}).get<int64_t>();
        const int64_t b = db->add("products", Json{{"name", "B"}, {"stock", 1000}}).get<int64_t>();
        // Few rounds: the server waits a second before it looks for such a deadlock.
        onTwoCounters(
            db, 10,
            [&](Store& store, int counter, int) {
                store.transaction([&] {
                    sell(store, counter == 0 ? a : b, 1);
                    QThread::usleep(200);
                    sell(store, counter == 0 ? b : a, 1);
                });
            },
            [](int) {});
        QCOMPARE(numberField(*db->get("products", a), "stock"), 980.0);
        QCOMPARE(numberField(*db->get("products", b), "stock"), 980.0);
        QCOMPARE(db->count("transactions"), int64_t(40));
    }

    void aPcCashedFromTwoCountersIsCashedOnce() {
        test::BackendStore db(QStringLiteral("postgresql"));
        const Json pc = db->add("cyberMachines", Json{{"pcNumber", 1}, {"isRunning", true}});
        std::atomic<int> cashed{0};
        onTwoCounters(
            db, 200,
            [&](Store& store, int, int) {
                if (cashIn(store, pc.get<int64_t>()))
                    ++cashed;
            },
            [&](int) {
                db->update("cyberMachines", pc, Json{{"isRunning", true}});
            });
        QCOMPARE(cashed.load(), 200);
        QCOMPARE(db->count("transactions"), int64_t(200));
    }

    void eachCounterHearsTheOthers() {
        test::BackendStore db(QStringLiteral("postgresql"));
        std::unique_ptr<Store> other = db.open();
        QSignalSpy heard(other.get(), &Store::changed);
        QSignalSpy own(db.store.get(), &Store::changed);
        const Json key = db->add("transactions", Json{{"type", "service"}, {"amount", 100}});
        QVERIFY(heard.wait(5000));
        QCOMPARE(heard.at(0).at(0).value<QSet<QString>>(), QSet<QString>{"transactions"});
        QCOMPARE(own.count(), 1); // its own commit once, not twice
        QCOMPARE(other->rewrites("transactions"), quint64(0));
        db->update("transactions", key, Json{{"amount", 200}});
        QVERIFY(heard.wait(5000));
        QCOMPARE(other->rewrites("transactions"), quint64(1));
        QCOMPARE(numberField(*other->get("transactions", key), "amount"), 200.0);
        // A rolled-back group tells nobody.
        heard.clear();
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, db->transaction([&] {
            db->add("transactions", Json{{"type", "service"}});
            throw std::runtime_error("abandoned");
        }));
        QVERIFY(!heard.wait(500));
    }

    // The server keeps each table's count as records come and go, groups undone included.
    void keptCountsFollowTheRecords() {
        test::BackendStore db(QStringLiteral("postgresql"));
        auto same = [&] {
            return queries::recordCount(*db, "transactions") ==
                   db->pg()->exec("SELECT count(*) FROM transactions").toInt64(0, 0);
        };
        const Json a = db->add("transactions", Json{{"type", "service"}});
        std::vector<std::string> texts{R"({"type":"cyber"})", R"({"type":"film"})"};
        db->addTexts("transactions", texts);
        db->put("transactions", Json{{"id", a}, {"type", "boutique"}}); // replaced, not added
        QVERIFY(db->remove("transactions", a));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, db->transaction([&] {
            db->add("transactions", Json{{"type", "service"}});
            throw std::runtime_error("abandoned");
        }));
        QCOMPARE(queries::recordCount(*db, "transactions"), qint64(2));
        QVERIFY(same());
        db->clear("transactions");
        QCOMPARE(queries::recordCount(*db, "transactions"), qint64(0));
        QVERIFY(same());
    }

    void keptReceiptSumsFollowTheAmounts() {
        // The dashboard's total and the accounting screen's modules are kept
        // by the server; an amount stored as text sends the readings back to
        // the whole sums, which read it.
        test::BackendStore db(QStringLiteral("postgresql"));
        auto byType = [&] {
            QMap<QString, std::tuple<qint64, qint64, double>> out; // firstKey, count, amount
            queries::receiptsByType(*db, std::nullopt, [&](const queries::TypeSums& s) {
                out.insert(s.type.kind == queries::Cell::Kind::Null ? QStringLiteral("(none)")
                                                                    : queries::textOf(s.type),
                           {s.firstKey, s.count, s.amount});
            });
            return out;
        };
        using Sums = QMap<QString, std::tuple<qint64, qint64, double>>;
        const Json a = db->add("transactions", Json{{"type", "service"}, {"amount", 1000}});
        const Json b = db->add("transactions", Json{{"type", "cyber"}, {"amount", 250.5}});
        db->add("transactions", Json{{"type", "cyber"}}); // no amount: 0
        db->add("transactions", Json{{"amount", 5}});     // no type
        QCOMPARE(queries::receiptTotal(*db), 1255.5);
        QCOMPARE(byType(),
                 (Sums{{"service", {1, 1, 1000.0}}, {"cyber", {2, 2, 250.5}}, {"(none)", {4, 1, 5.0}}}));
        db->update("transactions", a, Json{{"amount", 3000}});
        QCOMPARE(queries::receiptTotal(*db), 3255.5);
        db->put("transactions", Json{{"id", a}, {"type", "boutique"}, {"amount", 2000}}); // another type
        QCOMPARE(byType(),
                 (Sums{{"boutique", {1, 1, 2000.0}}, {"cyber", {2, 2, 250.5}}, {"(none)", {4, 1, 5.0}}}));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, db->transaction([&] {
            db->add("transactions", Json{{"type", "cyber"}, {"amount", 99}});
            throw std::runtime_error("abandoned");
        }));
        QCOMPARE(queries::receiptTotal(*db), 2255.5);
        // The oldest cyber receipt deleted: the next one is the type's first.
        QVERIFY(db->remove("transactions", b));
        QCOMPARE(byType(),
                 (Sums{{"boutique", {1, 1, 2000.0}}, {"cyber", {3, 1, 0.0}}, {"(none)", {4, 1, 5.0}}}));
        const Json text = db->add("transactions", Json{{"type", "service"}, {"amount", "1500"}});
        QCOMPARE(queries::receiptTotal(*db), 3505.0);
        QCOMPARE(byType().value("service"), std::make_tuple(text.get<qint64>(), qint64(1), 1500.0));
        QVERIFY(db->remove("transactions", text));
        QCOMPARE(db->pg()->exec("SELECT sum(others) FROM \"korivanoTypeSums\"").toInt64(0, 0), int64_t(0));
        db->clear("transactions");
        QCOMPARE(queries::receiptTotal(*db), 0.0);
        QCOMPARE(byType(), Sums{});
    }

    // Last: it stops the cluster of this process.
    // The server keeps each group's identity under a unique key, in the group's
    // own transaction: a group sent again is refused whole, and a group rolled
    // back leaves its identity free.
    void aGroupSentAgainUnderItsIdentityIsStoredOnce() {
        test::BackendStore db(QStringLiteral("postgresql"));
        const WriteId id = WriteId::make();
        QVERIFY(id != WriteId::make());
        const auto sale = [](Store& store) {
            return [&store] { store.add("transactions", Json{{"type", "service"}, {"amount", 100}}); };
        };
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, db->transaction(
                                                         [&] {
                                                             sale (*db)();
                                                             throw std::runtime_error("refused");
                                                         },
                                                         id));
        db->transaction(sale(*db), id);
        std::unique_ptr<Store> other = db.open();
        QVERIFY_THROWS_EXCEPTION(AlreadyStored, other->transaction(sale(*other), id));
        QCOMPARE(db->count("transactions"), int64_t(1));
        // Ordinary groups take an identity each.
        const auto identities = [&] {
            return db->pg()->exec("SELECT count(*) FROM \"korivanoWrites\"").toInt64(0, 0);
        };
        const int64_t before = identities();
        db->add("customers", Json{{"name", "R"}});
        db->add("customers", Json{{"name", "S"}});
        QCOMPARE(identities(), before + 2);
    }

    // A shared database of version 9 gains the identities' table, its records kept.
    void aVersion9SharedDatabaseIsUpgraded() {
        test::BackendStore db(QStringLiteral("postgresql"));
        db->add("transactions", Json{{"type", "service"}, {"amount", 100}});
        backToVersion9(*db->pg());
        db.reopen();
        QCOMPARE(db->schemaVersion(), schema::kCurrentVersion);
        QCOMPARE(db->count("transactions"), int64_t(1));
        db->add("transactions", Json{{"type", "service"}, {"amount", 200}});
        QCOMPARE(db->pg()->exec("SELECT count(*) FROM \"korivanoWrites\"").toInt64(0, 0), int64_t(1));
    }

    void aLostServerIsReportedAndFoundAgain() {
        test::BackendStore db(QStringLiteral("postgresql"));
        QSignalSpy link(db.store.get(), &Store::connectionChanged);
        db->add("transactions", Json{{"type", "service"}, {"amount", 100}});
        // The test cluster commits without waiting for the disk: write it all down before the crash.
        db->pg()->exec("CHECKPOINT");
        test::PgCluster::shared().stop();
        // A sale meanwhile is refused with the French message, and nothing is half written.
        try {
            db->transaction([&] {
                db->add("transactions", Json{{"type", "service"}, {"amount", 200}});
                db->add("customers", Json{{"name", "R"}});
            });
            QFAIL("a sale was taken without a server");
        } catch (const StoreError& e) {
            QCOMPARE(e.userMessage(), pgMessages::connectionLost);
        }
        QCOMPARE(link.count(), 1);
        QCOMPARE(link.at(0).at(0).toBool(), false);
        test::PgCluster::shared().start();
        QTRY_COMPARE_WITH_TIMEOUT(link.count(), 2, 2 * PgBackend::kReconnectMs + 3000);
        QCOMPARE(link.at(1).at(0).toBool(), true);
        QCOMPARE(db->count("transactions"), int64_t(1));
        QCOMPARE(db->count("customers"), int64_t(0));
        db->add("transactions", Json{{"type", "service"}, {"amount", 300}});
        QCOMPARE(db->count("transactions"), int64_t(2));
    }
};

QTEST_GUILESS_MAIN(TestSharedStore)
#include "tst_SharedStore.moc"
