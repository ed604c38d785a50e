#pragma once

#include "core/Accounts.h"
#include "core/AppContext.h"
#include "core/InitialPasswords.h"
#include "core/SecretHash.h"
#include "store/Seed.h"
#include "support/FakeHost.h"
#include "support/FixedClock.h"
#include "support/ScriptedDialogs.h"
#include "support/TempStore.h"

#include <QTemporaryDir>

namespace korivano::test {

// For any module screen: a seeded store, the two accounts, scripted dialogs and a fake host whose
// downloads land in a temporary folder; log in as "owner" or "cashier".
struct ScreenFixture {
    TempStore store;
    FixedClock clock{QDateTime(QDate(2024, 5, 1), QTime(8, 30, 15), Qt::UTC)};
    ScriptedDialogs dialogs;
    QTemporaryDir files;
    FakeHost host{files.filePath(QStringLiteral("downloads"))};
    InitialPasswords initial =
        InitialPasswords::fromPasswords(QStringLiteral("owner-pass-1"), QStringLiteral("cashier-pass-1"));
    Accounts accounts{*store, clock, [this](QString*) { return std::optional(initial); }};
    AppContext context{*store, dialogs, host, clock, accounts};

    explicit ScreenFixture(const QString& role = roles::owner) {
        // Argon2id at its lowest costs: the same code, hundreds of logins in a blink.
        secretHash::setCosts(secretHash::lowestCosts());
        QDir().mkpath(files.filePath(QStringLiteral("downloads")));
        seedDefaults(*store, clock.now(), clock.now());
        accounts.ensureDefaultAccounts();
        logIn(role);
    }
    void logIn(const QString& role) {
        accounts.logout();
        if (role == roles::owner)
            accounts.login(QStringLiteral("admin"), QStringLiteral("owner-pass-1"));
        else
            accounts.login(QStringLiteral("caissier"), QStringLiteral("cashier-pass-1"));
    }
    Json addSale(const char* type, double amount, const QDateTime& when,
                 const char* customer = "Client comptoir") {
        return store->add("transactions", Json{{"type", type},
                                               {"description", "Services Multiservice : 1x Reliure"},
                                               {"amount", amount},
                                               {"date", toIsoUtc(when).toStdString()},
                                               {"customerName", customer},
                                               {"category", "Multiservice"}});
    }
};

} // namespace korivano::test
