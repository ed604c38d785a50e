#pragma once

#include "host/SharedDatabase.h"
#include "store/pg/PgConnection.h"

#include <QString>

namespace korivano {

class StoreError;

// The connection a counter makes from its description, with the encryption
// rules of SharedDatabase.
PgTarget sharedTarget(const SharedDatabase& shared);

// How a session that opened is protected, in French, for the owner's test:
// "chiffrée (TLS) …" or "non chiffrée …".
QString sessionProtection(const SharedDatabase& shared, const PgConnection& session);

// The French text of a refusal: the password file's own mistake when the
// server asked for a password, else the error's message (or the fixed one).
QString refusalText(const SharedDatabase& shared, const StoreError& e);

} // namespace korivano
