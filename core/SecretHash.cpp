/*
 * Hashes and checks secrets with libsodium's Argon2id, using a cost pair that `setCosts` can
 * change for the whole program. `make()` writes new hashes at the current costs. `verify()`
 * accepts both Argon2id texts and the older salted form, and `isCurrent()` says whether a stored
 * text still matches the current costs. Each libsodium call goes through `ready()` first.
 */
#include "core/SecretHash.h"

#include "core/Accounts.h"
#include "store/Store.h"

#include <QtGlobal>

#include <sodium.h>

#include <array>
#include <cstring>

namespace korivano::secretHash {

namespace {

// Shared by `make()` and `isCurrent()`. A change through `setCosts` affects later hashes and marks
// earlier ones as not current.
Costs g_costs = interactiveCosts();

// `sodium_init` returns 0 on the first success, 1 when already initialised and -1 on failure. The
// result is kept in a static, so a failure throws on every later call too.
void ready() {
    // Picks the fastest implementations once; safe to call again.
    static const bool once = [] { return sodium_init() >= 0; }();
    if (!once)
        throw StoreError("libsodium could not be initialised");
}

} // namespace

Costs interactiveCosts() {
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

Costs lowestCosts() {
    return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

void setCosts(Costs costs) {
    g_costs = costs;
}

bool isArgon2(const QString& stored) {
    return stored.startsWith(QLatin1String("$argon2id$"));
}

QString make(const QString& secret) {
    ready();
    const QByteArray bytes = secret.toUtf8();
    // Sized to libsodium's maximum encoded length. The output is NUL-terminated, so `fromLatin1`
    // stops at its end.
    std::array<char, crypto_pwhash_STRBYTES> out{};
    // Fails only when the memory cannot be had: the caller keeps what is stored.
    if (crypto_pwhash_str_alg(out.data(), bytes.constData(), static_cast<unsigned long long>(bytes.size()),
                              g_costs.passes, g_costs.memory, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw StoreError("Argon2id hashing failed (out of memory)");
    return QString::fromLatin1(out.data());
}

bool verify(const QString& secret, const QString& salt, const QString& stored) {
    if (isArgon2(stored)) {
        ready();
        const QByteArray text = stored.toLatin1();
        const QByteArray bytes = secret.toUtf8();
        return crypto_pwhash_str_verify(text.constData(), bytes.constData(),
                                        static_cast<unsigned long long>(bytes.size())) == 0;
    }
    // An empty stored value never matches, even for an empty secret.
    if (stored.isEmpty())
        return false;
    // The older form, compared in constant time as the new one is.
    const QByteArray expected = stored.toLatin1();
    const QByteArray given = Accounts::hashSecret(secret, salt).toLatin1();
    // `sodium_memcmp` needs two buffers of the same length, so the sizes are compared first.
    return expected.size() == given.size() &&
           sodium_memcmp(expected.constData(), given.constData(), static_cast<size_t>(given.size())) == 0;
}

bool isCurrent(const QString& stored) {
    if (!isArgon2(stored))
        return false;
    ready();
    // `crypto_pwhash_str_needs_rehash` gives 0 when the costs match, 1 when they differ and -1 on
    // a bad text. Only 0 counts as current.
    return crypto_pwhash_str_needs_rehash(stored.toLatin1().constData(), g_costs.passes, g_costs.memory) == 0;
}

} // namespace korivano::secretHash
