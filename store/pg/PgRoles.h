#pragma once

#include "store/pg/PgConnection.h"

#include <QString>

namespace korivano {

// The two roles of a shared database. The owner's role owns the tables and
// alone creates and upgrades them; the counters' role reads and writes the
// records, may only add to the journal of operations, and can drop, truncate
// or alter nothing. The server enforces it: the counters' role owns nothing
// and holds only the grants below, which the owner applies from the settings
// once, after each upgrade too.
namespace pgRoles {

inline const QString notPrepared = QStringLiteral(
    "La base partagée n’est pas encore préparée. Le propriétaire doit d’abord la préparer dans "
    "« Paramètres », bloc « Base de données partagée », avec le rôle propriétaire de la base.");
// %1: the version found, %2: this program's.
inline const QString olderSchema = QStringLiteral(
    "La base partagée est d’une version plus ancienne (%1) que celle de ce programme (%2). Le "
    "propriétaire doit la mettre à jour dans « Paramètres », bloc « Base de données partagée », "
    "« Préparer la base partagée », avec le rôle propriétaire de la base.");

// Connects as the owner's role (owner.password as typed, used for this session
// only), creates or upgrades the tables, then grants the counters' role what a
// counter needs and nothing more, and takes from everyone else (PUBLIC) what
// PostgreSQL gives by default. All the grants are one transaction. Throws
// StoreError with a French message when it cannot.
void prepareSharedDatabase(const PgTarget& owner, const QString& countersRole);

// Grants only, on a connection of the owner's role whose tables are up to date.
void grantCountersRole(PgConnection& owner, const QString& countersRole);

// Whether this session's role may create the tables (none yet) or upgrade them
// (they exist): the owner's role, or a single role that owns everything.
bool mayChangeSchema(PgConnection& db, bool tablesExist);

// Whether the owner has prepared the database with its pruning function (the
// counters' role may not delete from the journal itself).
bool hasPruneFunction(PgConnection& db);
// Prunes the journal through that function, which keeps its newest
// journal::kKeptEntries entries; gives how many went.
int pruneJournal(PgConnection& db);

} // namespace pgRoles

} // namespace korivano
