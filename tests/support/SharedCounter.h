#pragma once

#include "core/Accounts.h"
#include "core/AppContext.h"
#include "core/InitialPasswords.h"
#include "store/Seed.h"
#include "store/Store.h"
#include "support/FakeHost.h"
#include "support/FixedClock.h"
#include "support/PgCluster.h"
#include "support/ScriptedDialogs.h"

#include <memory>

namespace korivano::test {

// One counter on a shop's shared database, as the application wires it: its own
// connection, as a first start leaves the database (seeded, the two accounts),
// scripted dialogs, a fake host, the owner logged in. ScreenFixture's
// counterpart for a store opened elsewhere (openSharedStore, BackendStore::open).
struct SharedCounter {
    std::unique_ptr<Store> store;
    FixedClock clock;
    ScriptedDialogs dialogs;
    FakeHost host;
    InitialPasswords initial =
        InitialPasswords::fromPasswords(QStringLiteral("owner-pass-1"), QStringLiteral("cashier-pass-1"));
    Accounts accounts{*store, clock, [this](QString*) { return std::optional(initial); }};
    AppContext context{*store, dialogs, host, clock, accounts};

    explicit SharedCounter(std::unique_ptr<Store> connection,
                           const QDateTime& now = QDateTime(QDate(2024, 5, 1), QTime(8, 30, 15), Qt::UTC))
        : store(std::move(connection))
        , clock(now) {
        seedDefaults(*store, clock.now(), clock.now());
        accounts.ensureDefaultAccounts();
        accounts.login(QStringLiteral("admin"), QStringLiteral("owner-pass-1"));
    }
};

// Ends the session of this counter's connection on the server, as a dropped
// link ends it: its next statement finds the link gone, and it reconnects in
// the background.
inline void dropLink(Store& counter) {
    const PgTarget& target = counter.pg()->target();
    PgConnection(PgCluster::shared().target(target.database))
        .exec("SELECT pg_terminate_backend($1::int)", {std::to_string(counter.pg()->backendPid())});
}

} // namespace korivano::test
