#pragma once

#include "store/Store.h"
#include "store/pg/PgBackend.h"
#include "support/PgCluster.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace korivano::test {

// A store on either database, for the cases that must hold on both: "sqlite"
// (a file in a temporary folder) or "postgresql" (a fresh database of the
// test process's throwaway cluster).
struct BackendStore {
    QString kind;
    QTemporaryDir dir;
    PgTarget target;
    std::unique_ptr<Store> store;

    explicit BackendStore(QString which)
        : kind(std::move(which)) {
        if (shared())
            target = PgCluster::shared().freshDatabase();
        reopen();
    }
    bool shared() const { return kind == QLatin1String("postgresql"); }
    Store& reopen() {
        store.reset();
        store = open();
        return *store;
    }
    // Another connection to the same database.
    std::unique_ptr<Store> open() const {
        if (shared())
            return openSharedStore(target);
        return std::make_unique<Store>(dir.filePath(QStringLiteral("KorivanoDB.sqlite")));
    }
    Store* operator->() { return store.get(); }
    Store& operator*() { return *store; }

    // The backends as the rows of a data-driven test.
    static void rows() {
        QTest::addColumn<QString>("backend");
        QTest::newRow("sqlite") << QStringLiteral("sqlite");
        QTest::newRow("postgresql") << QStringLiteral("postgresql");
    }
};

} // namespace korivano::test
