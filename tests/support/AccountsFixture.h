#pragma once

#include "core/Accounts.h"
#include "core/InitialPasswords.h"
#include "core/SecretHash.h"
#include "support/FixedClock.h"
#include "support/TempStore.h"

namespace korivano::test {

// A fresh store whose two default accounts were created from known initial
// passwords; helpers take an account through its first-use profile.
struct AccountsFixture {
    inline static const QString ownerInitial = QStringLiteral("owner-initial-1");
    inline static const QString cashierInitial = QStringLiteral("cashier-initial-1");

    TempStore store;
    FixedClock clock;
    InitialPasswords initial = InitialPasswords::fromPasswords(ownerInitial, cashierInitial);
    Accounts accounts{*store, clock, [this](QString*) { return std::optional(initial); }};

    AccountsFixture() {
        // Argon2id at its lowest costs: the same code, hundreds of logins in a blink.
        secretHash::setCosts(secretHash::lowestCosts());
        accounts.ensureDefaultAccounts();
    }

    // Logs in with the initial password and completes the profile.
    QString personalise(const QString& initialUsername, const QString& initialPassword,
                        const QString& fullName, const QString& username, const QString& password,
                        const QString& answer = QStringLiteral("Lycée Jean-Joseph")) {
        if (QString e = accounts.login(initialUsername, initialPassword); !e.isEmpty())
            return e;
        QString e = accounts.completeProfile(fullName, username, password, password,
                                             recoveryQuestions().at(0), answer);
        accounts.logout();
        return e;
    }
};

} // namespace korivano::test
