#pragma once

#include "store/Sqlite.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct pg_conn;
struct pg_result;

namespace korivano {

// Where the shared database lives, in libpq's own terms. host is a name, an
// address or, when it starts with '/', the folder of the server's Unix socket;
// an empty field leaves the choice to libpq (its environment variables and
// defaults). A counter gives no password: libpq reads ~/.pgpass (or PGPASSFILE)
// itself; only the owner's setup hands one over, typed, for that session alone.
//
// The defaults send nothing to a server that has not proved itself: TLS verified
// against sslrootcert and the server's name, then SCRAM bound to that channel
// (libpq 15 refuses any other exchange of the password under channel_binding
// require, and a server that lets the client in without it).
struct PgTarget {
    QString host;
    int port = 5432;
    QString database;
    QString user;
    QString sslmode = QStringLiteral("verify-full");
    QString sslrootcert; // the server's certificate (PEM); "": libpq's default
    QString channelBinding = QStringLiteral("require");
    QString password; // never stored; "" leaves it to the password file

    bool operator==(const PgTarget&) const = default;
    // "user@host:port/database", for the diagnostic log.
    QString describe() const;
};

namespace pgMessages {
inline const QString connectionLost =
    QStringLiteral("La connexion à la base partagée est perdue. Nouvelle tentative en cours…");
inline const QString cannotConnect =
    QStringLiteral("Impossible de joindre la base partagée. Vérifiez le serveur, le port, la base et "
                   "l’utilisateur dans « Base de données partagée ».");
inline const QString passwordMissing =
    QStringLiteral("La base partagée demande un mot de passe. Ajoutez-le pour cet utilisateur dans le "
                   "fichier .pgpass de votre dossier personnel.");
// What a refused connection says when its cause is the encryption, so that the
// owner knows it was asked for and what failed.
inline const QString serverWithoutTls = QStringLiteral(
    "Le serveur n’accepte pas les connexions chiffrées (TLS) : rien ne lui a été envoyé. Activez le "
    "chiffrement sur le serveur (ssl = on, voir le README).");
inline const QString certificateRefused = QStringLiteral(
    "Le serveur n’a pas présenté le certificat indiqué dans « Base de données partagée » : ce n’est "
    "peut-être pas le serveur de la boutique. Rien ne lui a été envoyé.");
inline const QString certificateNameMismatch = QStringLiteral(
    "Le certificat du serveur ne porte pas le nom indiqué dans « Serveur » : indiquez le serveur "
    "exactement comme dans son certificat. Rien ne lui a été envoyé.");
inline const QString certificateUnreadable = QStringLiteral(
    "Le certificat du serveur indiqué dans « Base de données partagée » est introuvable ou illisible.");
inline const QString channelBindingRefused = QStringLiteral(
    "Le serveur n’a pas prouvé qu’il connaît le mot de passe (SCRAM lié au canal chiffré) : le mot "
    "de passe ne lui a pas été envoyé. Sur le serveur, l’accès doit se faire en scram-sha-256 "
    "(pg_hba.conf) et le mot de passe du rôle doit être enregistré en SCRAM.");
inline const QString serverWantsTls = QStringLiteral(
    "Le serveur n’accepte que les connexions chiffrées (TLS), et celle-ci ne l’était pas. Indiquez le "
    "certificat du serveur dans « Base de données partagée ».");
} // namespace pgMessages

// A failure reported by the server or by libpq. what() is technical; sqlState()
// is the five-character SQLSTATE ("" when libpq had none to give).
class PgError : public StoreError {
public:
    PgError(const std::string& what, std::string sqlState, bool connectionLost, QString userMessage = {});
    const std::string& sqlState() const { return m_sqlState; }
    // A serialization failure or a deadlock: the whole transaction may be run again.
    bool isRetryable() const { return m_sqlState == "40001" || m_sqlState == "40P01"; }
    // The connection is gone or was never made: reconnect() before anything else.
    bool isConnectionLost() const override { return m_connectionLost; }
    bool isUniqueViolation() const { return m_sqlState == "23505"; }
    // The session's lock_timeout ran out.
    bool isLockRefused() const override { return m_sqlState == "55P03"; }

private:
    std::string m_sqlState;
    bool m_connectionLost;
};

// A text parameter; std::nullopt is SQL NULL.
using PgParam = std::optional<std::string>;
using PgParams = std::vector<PgParam>;

// One result, read in text form; row and column indexes start at 0.
class PgResult {
public:
    PgResult() = default;
    explicit PgResult(pg_result* result)
        : m_result(result) {}
    ~PgResult();
    PgResult(const PgResult&) = delete;
    PgResult& operator=(const PgResult&) = delete;
    PgResult(PgResult&& other) noexcept;
    PgResult& operator=(PgResult&& other) noexcept;

    int rows() const;
    int columns() const;
    // The index of a column by name, -1 when there is none.
    int column(const char* name) const;
    bool isNull(int row, int column) const;
    // Valid as long as this result; empty for NULL.
    std::string_view text(int row, int column) const;
    QString string(int row, int column) const;
    // Throw PgError when the value is NULL or not a number.
    int64_t toInt64(int row, int column) const;
    double toDouble(int row, int column) const;
    // Rows changed by an INSERT, UPDATE or DELETE.
    int64_t affectedRows() const;
    pg_result* handle() const { return m_result; }

private:
    pg_result* m_result = nullptr;
};

struct PgNotification {
    QString channel;
    QString payload;
    int senderPid = 0;
};

// The one RAII wrapper around a libpq connection. Every failure throws PgError.
// Not thread-safe: one connection per thread.
class PgConnection {
public:
    PgConnection() = default;
    // Connects at once (a few seconds at most); throws PgError, isConnectionLost(), when it cannot.
    explicit PgConnection(PgTarget target);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;
    PgConnection(PgConnection&& other) noexcept;
    PgConnection& operator=(PgConnection&& other) noexcept;

    // How long a connection may take before libpq gives up on it, in seconds.
    static constexpr int kConnectTimeoutSeconds = 5;
    // The limits every session sets on itself. A statement waits at most
    // kLockTimeoutMs for a record another session holds (then fails with SQLSTATE
    // 55P03, isLockRefused()); the server ends a session left inside a
    // transaction for kIdleInGroupMs (a counter frozen in the middle of a sale
    // frees what it held), and asks a silent peer of a TCP session whether it is
    // still there after 10 s, every 5 s, three times.
    static constexpr int kLockTimeoutMs = 5000;
    static constexpr int kIdleInGroupMs = 30000;
    // How long a statement runs before the wait observer hears of it.
    static constexpr int kWaitNoticeMs = 400;

    const PgTarget& target() const { return m_target; }
    // false from the moment an error isConnectionLost() until a reconnection succeeds.
    bool isOpen() const;
    // A fresh session to the same target. The channels listened to are listened
    // to again; what was sent on them meanwhile is lost, and socket() changes.
    // Waits for the server (a few seconds at most).
    void reconnect();

    // The same without waiting, for a caller with an event loop. startReconnect()
    // begins; then, each time reconnectSocket() is ready for what the last step
    // asked, continueReconnect() goes on, until Step::Open. Both throw PgError,
    // isConnectionLost(), when the attempt fails. The server's silence has no limit
    // here: the caller gives up when it sees fit with abandonReconnect(). Until the
    // attempt succeeds the connection refuses statements as a lost one does. Only a host
    // given by name still waits, once, for the system's resolver to look it up.
    enum class Step { WaitRead, WaitWrite, Open };
    Step startReconnect();
    Step continueReconnect();
    void abandonReconnect();
    bool isReconnecting() const { return m_pending != nullptr; }
    // The descriptor the attempt waits on; it may change from one step to the next
    // (the next address of the host, say). -1 when no attempt is under way.
    int reconnectSocket() const;
    // The server process serving this session.
    int backendPid() const;
    // Whether this session runs over TLS.
    bool encrypted() const;

    // One statement or a script of several, without parameters.
    PgResult exec(std::string_view sql);
    // One statement with $1, $2… as text parameters, their types inferred by the server.
    PgResult exec(std::string_view sql, const PgParams& params);
    // The same, prepared once per session and then reused by its text.
    PgResult execPrepared(const std::string& sql, const PgParams& params);

    // Notifications: listen() once, watch socket() for reading, then takeNotifications().
    void listen(std::string_view channel);
    // -1 while the connection is not open. The descriptor is closed as soon as an
    // error isConnectionLost(), and reconnect() brings another: a socket notifier
    // on it is dropped with the first and made again after the second.
    int socket() const;
    // Reads what the server sent and returns the notifications received so far
    // (also those that came in during exec()), oldest first.
    std::vector<PgNotification> takeNotifications();
    void notify(std::string_view channel, std::string_view payload);

    // Told true when a statement has waited kWaitNoticeMs for the server's answer,
    // then false once the answer is there: the caller shows that it waits.
    void setWaitObserver(std::function<void(bool waiting)> observer) { m_waitObserver = std::move(observer); }

    // A name for SQL text ("a""b" for a"b), for the places where a parameter cannot stand.
    static std::string quoteIdentifier(std::string_view name);

    pg_conn* handle() const { return m_conn; }

private:
    void connect(const QString& failureMessage);
    // Throws the failure of a connection that did not open, and closes it.
    [[noreturn]] void refuse(pg_conn* conn, const QString& failureMessage);
    // What every new session needs before its first statement.
    void opened();
    Step pollPending();
    // The result of the query just sent (failed: whether it was sent), telling the wait observer.
    pg_result* await(bool sent);
    void refuseWhileAwaiting(std::string_view sql) const;
    PgResult check(pg_result* result, std::string_view sql);
    [[noreturn]] void fail(pg_result* result, std::string_view sql);

    PgTarget m_target;
    pg_conn* m_conn = nullptr;
    pg_conn* m_pending = nullptr; // a reconnection under way, not yet open
    std::vector<std::string> m_channels;
    std::unordered_map<std::string, std::string> m_prepared;
    std::function<void(bool)> m_waitObserver;
    bool m_awaiting = false; // a statement is under way: the wait observer must not run another
};

} // namespace korivano
