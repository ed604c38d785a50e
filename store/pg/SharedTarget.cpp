/*
 * Turns a counter's SharedDatabase description into libpq connection settings, and puts the
 * outcome of a connection attempt into French for the owner. sharedTarget builds the PgTarget a
 * session opens with. sessionProtection describes a session that did open, and refusalText chooses
 * what a refused one shows. No state is kept between calls; each function reads only its
 * arguments.
 */
#include "store/pg/SharedTarget.h"

#include "store/Store.h"

namespace korivano {

// The password is left empty, so libpq falls back to its password file. sslmode and channelBinding
// come from the sharedDatabase rules, not from PgTarget's defaults.
PgTarget sharedTarget(const SharedDatabase& shared) {
    PgTarget t;
    t.host = shared.host;
    t.port = shared.port;
    t.database = shared.database;
    t.user = shared.user;
    t.sslmode = sharedDatabase::sslModeOf(shared);
    t.sslrootcert = shared.certificate;
    t.channelBinding = sharedDatabase::channelBindingOf(shared);
    return t;
}

QString sessionProtection(const SharedDatabase& shared, const PgConnection& session) {
    // A verified setup is reported as fully protected without asking the session; only otherwise
    // does encrypted() tell TLS without a certificate from plain text.
    if (sharedDatabase::verified(shared))
        return QStringLiteral("connexion chiffrée (TLS), certificat du serveur vérifié, mot de passe jamais "
                              "envoyé (SCRAM lié au canal chiffré).");
    if (session.encrypted())
        return QStringLiteral("connexion chiffrée (TLS) sur cette machine, certificat du serveur non vérifié "
                              "(aucun certificat indiqué).");
    // For libpq, a host starting with '/' is the folder of a Unix socket, so an unencrypted
    // session there went through the local socket.
    return shared.host.startsWith(u'/')
               ? QStringLiteral("connexion non chiffrée, par le socket local de cette machine.")
               : QStringLiteral("connexion non chiffrée, par l’adresse locale de cette machine.");
}

QString refusalText(const SharedDatabase& shared, const StoreError& e) {
    const std::string what = e.what();
    // A refusal counts as a password problem when its message is passwordMissing or when libpq's
    // text carries the English or French wording of a failed password authentication.
    const bool password = e.userMessage() == pgMessages::passwordMissing ||
                          what.find("password authentication failed") != std::string::npos ||
                          what.find("authentification par mot de passe") != std::string::npos;
    if (password) {
        const QString file = sharedDatabase::passwordFileProblem(shared);
        // An empty answer means nothing is wrong with the password file, so the error's own
        // message stands.
        if (!file.isEmpty())
            return file;
    }
    return e.userMessage().isEmpty() ? pgMessages::cannotConnect : e.userMessage();
}

} // namespace korivano
