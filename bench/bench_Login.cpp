// A login at the card as the counter runs it: the account found, the password
// checked against its Argon2id hash (libsodium's interactive costs), the
// session's journal entry written; and the first login after an upgrade, which
// checks the older SHA-256 hash and replaces it. Both must stay well under
// half a second on a modest counter PC.
#include "core/Accounts.h"
#include "core/SecretHash.h"
#include "store/Records.h"
#include "support/AccountsFixture.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

using namespace korivano;

namespace {

const QString kPassword = QStringLiteral("mot-de-passe-du-comptoir");

void BM_HashArgon2id(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(secretHash::make(kPassword));
}
BENCHMARK(BM_HashArgon2id)->Unit(benchmark::kMillisecond);

void BM_Login(benchmark::State& state) {
    test::AccountsFixture f;
    secretHash::setCosts(secretHash::interactiveCosts()); // the counter's, not the tests'
    f.store->update(
        "userAccounts", Json(1),
        Record{{"passwordSalt", ""}, {"passwordHash", secretHash::make(kPassword).toStdString()}});
    for (auto _ : state) {
        if (!f.accounts.login(QStringLiteral("admin"), kPassword).isEmpty())
            state.SkipWithError("login refused");
        f.accounts.logout();
    }
}
BENCHMARK(BM_Login)->Unit(benchmark::kMillisecond);

void BM_LoginReplacingAnOlderHash(benchmark::State& state) {
    test::AccountsFixture f;
    secretHash::setCosts(secretHash::interactiveCosts());
    const QString salt = Accounts::newSalt();
    const Record older{{"passwordSalt", salt.toStdString()},
                       {"passwordHash", Accounts::hashSecret(kPassword, salt).toStdString()}};
    for (auto _ : state) {
        state.PauseTiming();
        f.store->update("userAccounts", Json(1), older);
        state.ResumeTiming();
        if (!f.accounts.login(QStringLiteral("admin"), kPassword).isEmpty())
            state.SkipWithError("login refused");
        f.accounts.logout();
    }
}
BENCHMARK(BM_LoginReplacingAnOlderHash)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
