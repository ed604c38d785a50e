#pragma once

#include <QString>

#include <cstddef>

namespace korivano::secretHash {

// Passwords and recovery answers as they are stored now: Argon2id (libsodium),
// memory-hard, in the standard text "$argon2id$v=19$m=…,t=…,p=…$salt$hash" that
// carries its own salt and costs, so that the costs can grow without a change
// of format. Hashes written before are a salt and one round of SHA-256
// (Accounts::hashSecret); they are still accepted, and replaced at the next
// successful use.

// The costs of new hashes. By default libsodium's interactive limits (64 MiB,
// 2 passes), which keep a login under half a second on a modest counter PC;
// the tests lower them to keep hundreds of logins quick, through the same code.
struct Costs {
    unsigned long long passes;
    size_t memory; // bytes
};
Costs interactiveCosts();
Costs lowestCosts();
void setCosts(Costs costs);

QString make(const QString& secret);
// True when secret matches stored: an Argon2id text, or else the older
// salted SHA-256 (salt beside it in the record).
bool verify(const QString& secret, const QString& salt, const QString& stored);
// True when stored is an Argon2id text with exactly the costs of new hashes:
// any other is replaced at its next successful use.
bool isCurrent(const QString& stored);
// True when stored is an Argon2id text (its salt is inside it).
bool isArgon2(const QString& stored);

} // namespace korivano::secretHash
