#include "store/pg/PgRoles.h"

#include "store/Journal.h"
#include "store/pg/PgBackend.h"

namespace korivano::pgRoles {

namespace {

std::string ident(const QString& name) {
    return PgConnection::quoteIdentifier(name.toStdString());
}

constexpr char kPrune[] = "korivano_prune_journal()";

// A refusal of the grants themselves (42501) means the owner's role does not own the database.
[[noreturn]] void refuse(const std::string& why, const QString& message) {
    throw StoreError(why, message);
}

} // namespace

bool mayChangeSchema(PgConnection& db, bool tablesExist) {
    const PgResult r =
        db.exec(tablesExist ? "SELECT pg_has_role(relowner, 'USAGE') FROM pg_class WHERE oid = "
                              "'korivano_version'::regclass"
                            : "SELECT has_schema_privilege('public', 'CREATE')");
    return r.rows() == 1 && r.text(0, 0) == "t";
}

bool hasPruneFunction(PgConnection& db) {
    return !db.exec("SELECT to_regprocedure($1)", {std::string(kPrune)}).isNull(0, 0);
}

int pruneJournal(PgConnection& db) {
    return static_cast<int>(db.exec(std::string("SELECT ") + kPrune).toInt64(0, 0));
}

void grantCountersRole(PgConnection& db, const QString& countersRole) {
    const PgResult role = db.exec(
        "SELECT r.rolsuper OR r.rolcreaterole OR r.rolbypassrls, pg_has_role(r.oid, current_user, 'MEMBER'), "
        "r.rolname = current_user, EXISTS (SELECT 1 FROM pg_class c JOIN pg_namespace n ON n.oid = "
        "c.relnamespace WHERE n.nspname = 'public' AND c.relowner = r.oid) FROM pg_roles r WHERE r.rolname = "
        "$1",
        {countersRole.toStdString()});
    if (role.rows() == 0)
        refuse("no role " + countersRole.toStdString(),
               QStringLiteral("Le rôle des caisses « %1 » n’existe pas sur le serveur : créez-le d’abord "
                              "(createuser, voir le README).")
                   .arg(countersRole));
    if (role.text(0, 2) == "t")
        refuse("the counters' role is the owner's",
               QStringLiteral("Le rôle propriétaire doit être un autre rôle que celui des caisses (« %1 »).")
                   .arg(countersRole));
    if (role.text(0, 0) == "t" || role.text(0, 1) == "t")
        refuse("the counters' role has administrative rights",
               QStringLiteral("Le rôle des caisses « %1 » a des droits d’administration sur le serveur "
                              "(superuser, createrole ou membre du rôle propriétaire) : donnez aux caisses "
                              "un rôle ordinaire.")
                   .arg(countersRole));
    if (role.text(0, 3) == "t")
        refuse("the counters' role owns tables",
               QStringLiteral("Des tables appartiennent encore au rôle des caisses « %1 » : sur le serveur, "
                              "donnez-les au rôle propriétaire (REASSIGN OWNED, voir le README), puis "
                              "recommencez.")
                   .arg(countersRole));
    const std::string c = ident(countersRole);
    const std::string database = PgConnection::quoteIdentifier(db.target().database.toStdString());
    db.exec("BEGIN");
    try {
        // What PostgreSQL grants everyone goes first; then the counters get back only what they use.
        db.exec("REVOKE ALL ON DATABASE " + database + " FROM PUBLIC");
        db.exec("GRANT CONNECT ON DATABASE " + database + " TO " + c);
        db.exec("REVOKE ALL ON SCHEMA public FROM PUBLIC");
        db.exec("GRANT USAGE ON SCHEMA public TO " + c);
        db.exec("REVOKE ALL ON ALL TABLES IN SCHEMA public FROM PUBLIC, " + c);
        db.exec("REVOKE ALL ON ALL SEQUENCES IN SCHEMA public FROM PUBLIC, " + c);
        // Every table the program writes, its count and sum tables included (their triggers run as the
        // counter); never TRUNCATE, REFERENCES or TRIGGER.
        db.exec("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO " + c);
        db.exec("REVOKE INSERT, UPDATE, DELETE ON korivano_version FROM " + c);
        // The journal only grows: what was done stays written.
        db.exec("REVOKE UPDATE, DELETE ON journal FROM " + c);
        // setval moves a sequence above the keys a restore brings.
        db.exec("GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA public TO " + c);
        // The pruning of the journal, the only deletion from it: the newest entries
        // are kept, counted by key as the local file does, never by a clock; the
        // count is written here so that no caller chooses it.
        const std::string keep = std::to_string(journal::kKeptEntries);
        db.exec("CREATE OR REPLACE FUNCTION " + std::string(kPrune) +
                " RETURNS bigint LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog, public AS $$ "
                "WITH cut AS (SELECT id FROM public.journal WHERE (SELECT max(id) - min(id) FROM "
                "public.journal) >= " +
                keep + " ORDER BY id DESC OFFSET " + std::to_string(journal::kKeptEntries - 1) +
                " LIMIT 1), runs AS (DELETE FROM public.journalRuns WHERE entryId < (SELECT id FROM cut)), "
                "gone AS (DELETE FROM public.journal WHERE id < (SELECT id FROM cut) RETURNING 1) "
                "SELECT count(*) FROM gone $$");
        db.exec(std::string("REVOKE ALL ON FUNCTION ") + kPrune + " FROM PUBLIC");
        db.exec(std::string("GRANT EXECUTE ON FUNCTION ") + kPrune + " TO " + c);
        db.exec("COMMIT");
    } catch (const PgError& e) {
        try {
            db.exec("ROLLBACK");
        } catch (const StoreError&) {
            // The link went with the transaction.
        }
        if (e.sqlState() == "42501")
            refuse(e.what(), QStringLiteral("Le rôle « %1 » n’est pas le propriétaire de la base « %2 » : "
                                            "créez la base avec createdb -O %1 (voir le README).")
                                 .arg(db.target().user, db.target().database));
        throw;
    }
}

void prepareSharedDatabase(const PgTarget& owner, const QString& countersRole) {
    // Opening as the owner creates or upgrades the tables first.
    PgBackend backend(owner);
    grantCountersRole(*backend.pg(), countersRole);
}

} // namespace korivano::pgRoles
