// Round trips to a PostgreSQL server over its Unix socket: a one-row read, a
// parametrized insert, and a notification reaching another connection. The
// server is the tests' throwaway cluster (fsync off), so commits cost less than
// on a shop's server with its disk flushes.
#include "store/pg/PgConnection.h"
#include "support/PgCluster.h"

#include <benchmark/benchmark.h>

#include <poll.h>

using namespace korivano;

namespace {

const std::string kSale =
    R"({"type":"boutique","description":"Boutique : 2x Cahier 100 pages","amount":2400,)"
    R"("date":"2024-05-01T08:30:00.000Z","customerName":"Client comptoir"})";

PgConnection& connection() {
    static PgConnection db = [] {
        PgConnection c(test::PgCluster::shared().freshDatabase());
        c.exec("CREATE TABLE transactions (id bigserial PRIMARY KEY, data jsonb NOT NULL)");
        c.exec("INSERT INTO transactions (data) SELECT jsonb_set('" + kSale +
               "'::jsonb, '{amount}', to_jsonb(g)) FROM generate_series(1, 10000) g");
        c.exec("ANALYZE transactions");
        return c;
    }();
    return db;
}

void BM_OneRowReadPrepared(benchmark::State& state) {
    PgConnection& db = connection();
    int64_t id = 0;
    for (auto _ : state) {
        const PgResult row = db.execPrepared("SELECT data FROM transactions WHERE id = $1",
                                             {std::to_string(++id % 10000 + 1)});
        benchmark::DoNotOptimize(row.text(0, 0).size());
    }
}
BENCHMARK(BM_OneRowReadPrepared)->Unit(benchmark::kMicrosecond);

void BM_OneRowReadParametrized(benchmark::State& state) {
    PgConnection& db = connection();
    int64_t id = 0;
    for (auto _ : state) {
        const PgResult row =
            db.exec("SELECT data FROM transactions WHERE id = $1", {std::to_string(++id % 10000 + 1)});
        benchmark::DoNotOptimize(row.text(0, 0).size());
    }
}
BENCHMARK(BM_OneRowReadParametrized)->Unit(benchmark::kMicrosecond);

// Each insert its own transaction, as a lone write outside a group would be.
void BM_InsertAutocommit(benchmark::State& state) {
    PgConnection& db = connection();
    for (auto _ : state)
        db.execPrepared("INSERT INTO transactions (data) VALUES ($1::jsonb) RETURNING id", {kSale});
}
BENCHMARK(BM_InsertAutocommit)->Unit(benchmark::kMicrosecond);

// A sale's write group: begin, lock and decrement a stock row, insert the sale, commit.
void BM_SaleLikeGroup(benchmark::State& state) {
    PgConnection& db = connection();
    db.exec("CREATE TABLE IF NOT EXISTS products (id bigint PRIMARY KEY, data jsonb NOT NULL)");
    db.exec(
        R"(INSERT INTO products VALUES (1, '{"name":"Cahier","stock":1000000000}') ON CONFLICT DO NOTHING)");
    for (auto _ : state) {
        db.exec("BEGIN");
        const PgResult product = db.execPrepared("SELECT data FROM products WHERE id = $1 FOR UPDATE", {"1"});
        db.execPrepared(
            "UPDATE products SET data = jsonb_set(data, '{stock}', to_jsonb((data->>'stock')::bigint "
            "- 2)) WHERE id = $1",
            {"1"});
        db.execPrepared("INSERT INTO transactions (data) VALUES ($1::jsonb)", {kSale});
        db.notify("korivano", "products,transactions");
        db.exec("COMMIT");
        benchmark::DoNotOptimize(product.rows());
    }
}
BENCHMARK(BM_SaleLikeGroup)->Unit(benchmark::kMicrosecond);

// From pg_notify on one connection to takeNotifications() on another, waiting on its socket.
void BM_NotificationToAnotherConnection(benchmark::State& state) {
    PgConnection& sender = connection();
    PgConnection listener(sender.target());
    listener.listen("korivano");
    for (auto _ : state) {
        sender.notify("korivano", "transactions");
        std::vector<PgNotification> received;
        while (received.empty()) {
            pollfd fd{listener.socket(), POLLIN, 0};
            poll(&fd, 1, 1000);
            received = listener.takeNotifications();
        }
        benchmark::DoNotOptimize(received.size());
    }
}
BENCHMARK(BM_NotificationToAnotherConnection)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
