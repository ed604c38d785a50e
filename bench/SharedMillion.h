#pragma once

// A shared database of a shop after years of sales, for the benchmarks that
// read it: a million transactions (one every two minutes from 2022-01-01 UTC,
// the last on 2025-10-20), 25,000 expenses and 300 products.
#include "store/pg/PgBackend.h"
#include "support/PgCluster.h"

#include <QDateTime>

namespace korivano::bench {

// After the last sale.
inline const QDateTime kMillionNow(QDate(2025, 10, 20), QTime(16, 0), Qt::UTC);

inline PgTarget millionSales() {
    PgTarget target = test::PgCluster::shared().freshDatabase();
    openSharedStore(target).reset(); // the tables
    PgConnection raw(target);
    // Filled on the server: a million records written by the client would take minutes.
    raw.exec("INSERT INTO transactions (id, data) SELECT g, json_build_object('id', g, 'type', "
             "(ARRAY['boutique','service','videoclub','cyber'])[1 + g % 4], 'description', 'Vente ' || g, "
             "'amount', 500 + g % 97 * 100, 'customerName', 'Client comptoir', 'date', "
             "to_char(timestamp '2022-01-01' + g * interval '2 minutes', "
             "'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'))::text "
             "FROM generate_series(1, 1000000) AS g");
    raw.exec(
        "INSERT INTO expenses (id, data) SELECT g, json_build_object('id', g, 'category', "
        "(ARRAY['Loyer','Électricité','Fournitures'])[1 + g % 3], 'amount', 1000 + g % 13 * 500, 'date', "
        "to_char(date '2022-01-01' + g / 20, 'YYYY-MM-DD\"T00:00:00.000Z\"'))::text "
        "FROM generate_series(1, 25000) AS g");
    raw.exec("INSERT INTO products (id, data) SELECT g, json_build_object('id', g, 'name', 'p' || g, "
             "'stock', g % 20)::text FROM generate_series(1, 300) AS g");
    raw.exec("SELECT setval('\"transactions_id_seq\"', 1000000), setval('\"expenses_id_seq\"', 25000), "
             "setval('\"products_id_seq\"', 300)");
    // As the server's autovacuum leaves a table at rest: counted from its key index alone.
    raw.exec("VACUUM ANALYZE");
    return target;
}

} // namespace korivano::bench
