#pragma once

#include "store/Store.h"

#include <QTemporaryDir>

#include <memory>

namespace korivano::test {

// A real database file in a temporary folder, removed with the fixture.
struct TempStore {
    QTemporaryDir dir;
    std::unique_ptr<Store> store;

    TempStore() { reopen(); }
    QString path() const { return dir.filePath(QStringLiteral("KorivanoDB.sqlite")); }
    Store& reopen()
    {
        store.reset();
        store = std::make_unique<Store>(path());
        return *store;
    }
    Store* operator->() { return store.get(); }
    Store& operator*() { return *store; }
};

} // namespace korivano::test
