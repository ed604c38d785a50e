/*
 * Wraps one libpq session and the results it returns. The constructor connects at once, blocking,
 * through connect(); startReconnect() and continueReconnect() instead reopen the session step by
 * step, with the caller waiting on reconnectSocket() between steps. Either way, opened() sets the
 * session's timeouts and repeats every LISTEN the connection has remembered. Statements go through
 * exec or execPrepared: these send asynchronously, then await() polls the socket and tells the
 * wait observer when a reply is slow. check() turns a failed status into a PgError through fail(),
 * which also closes the session when the failure means the link is gone.
 */
#include "store/pg/PgConnection.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <poll.h>
#include <utility>

namespace korivano {

namespace {

// The server's notices (an IF NOT EXISTS that skipped, …) are not errors; keep them off stderr.
void ignoreNotice(void*, const char*) {}

// True for the SQLSTATE codes that mean the link itself failed. For example, "08006" and "57P01"
// give true, while "08P01" and "23505" give false; fail() uses the answer to decide whether to
// drop the session.
bool isConnectionState(std::string_view sqlState) {
    // 08: connection exception (but for a malformed message, which the server only refuses);
    // 57P01–57P03: the server shuts down or is starting.
    return (sqlState.starts_with("08") && sqlState != "08P01") || sqlState == "57P01" ||
           sqlState == "57P02" || sqlState == "57P03";
}

// A null message gives an empty string. libpq ends its messages with a newline, and this strips
// that along with any trailing spaces.
std::string trimmed(const char* message) {
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// The keywords of every session, whether its caller waits for it or not. Each
// value is handed over as it is (expand_dbname 0): a space or a quote in a field
// is part of that field, never a connection option of its own.
class SessionOptions {
public:
    // Keeps UTF-8 copies of the target's fields so that the pointers in m_values stay valid for as
    // long as this object lives. The buffers are declared before m_values, so they are already
    // built when m_values takes their addresses. Each value sits at the same position as its
    // keyword in kKeywords.
    explicit SessionOptions(const PgTarget& target)
        : m_host(target.host.toUtf8())
        , m_port(std::to_string(target.port))
        , m_database(target.database.toUtf8())
        , m_user(target.user.toUtf8())
        , m_sslmode(target.sslmode.toUtf8())
        , m_rootCert(target.sslrootcert.toUtf8())
        , m_channelBinding(target.channelBinding.toUtf8())
        , m_password(target.password.toUtf8())
        , m_timeout(std::to_string(PgConnection::kConnectTimeoutSeconds))
        , m_values{m_host.constData(),
                   m_port.c_str(),
                   m_database.constData(),
                   m_user.constData(),
                   m_sslmode.constData(),
                   m_rootCert.constData(),
                   m_channelBinding.constData(),
                   m_password.constData(),
                   "KORIVANO",
                   "UTF8",
                   m_timeout.c_str(),
                   "10",
                   "5",
                   "3",
                   nullptr} {}
    // Copying is forbidden because m_values points into this object's own buffers, so a copy would
    // still point at the original's.
    SessionOptions(const SessionOptions&) = delete;
    SessionOptions& operator=(const SessionOptions&) = delete;

    const char* const* keywords() const { return kKeywords; }
    const char* const* values() const { return m_values; }

private:
    // The list ends with nullptr, as PQconnectdbParams expects. m_values takes its size from this
    // array, so both arrays have the same length, terminator included.
    static constexpr const char* kKeywords[] = {"host",
                                                "port",
                                                "dbname",
                                                "user",
                                                "sslmode",
                                                "sslrootcert",
                                                "channel_binding",
                                                "password",
                                                "application_name",
                                                "client_encoding",
                                                "connect_timeout",
                                                "keepalives_idle",
                                                "keepalives_interval",
                                                "keepalives_count",
                                                nullptr};
    QByteArray m_host;
    std::string m_port;
    QByteArray m_database;
    QByteArray m_user;
    QByteArray m_sslmode;
    QByteArray m_rootCert;
    QByteArray m_channelBinding;
    QByteArray m_password;
    std::string m_timeout;
    const char* m_values[std::size(kKeywords)];
};

// True when any of the parts occurs anywhere in the text. An empty list gives false.
bool mentions(const std::string& text, std::initializer_list<const char*> parts) {
    return std::any_of(parts.begin(), parts.end(),
                       [&](const char* part) { return text.find(part) != std::string::npos; });
}

// The French text of a refusal caused by the encryption. libpq's messages are
// in English or, under a French locale, in its own translation: both are looked for.
QString encryptionRefusal(const std::string& message) {
    // The tests run in order and the first match wins. A message that names both the root
    // certificate file and a host-name mismatch is therefore reported as an unreadable
    // certificate.
    if (mentions(message, {"root certificate file", "certificat racine", "could not read certificate",
                           "could not open certificate"}))
        return pgMessages::certificateUnreadable;
    if (mentions(message, {"server does not support SSL", "le serveur ne supporte pas SSL"}))
        return pgMessages::serverWithoutTls;
    if (mentions(message, {"does not match host name", "ne correspond pas au nom d'hôte"}))
        return pgMessages::certificateNameMismatch;
    if (mentions(message,
                 {"certificate verify failed", "certificate signature failure", "self-signed certificate",
                  "self signed certificate", "unable to get local issuer"}))
        return pgMessages::certificateRefused;
    if (mentions(message, {"channel binding", "lien de canal"}))
        return pgMessages::channelBindingRefused;
    // The server's own refusal of a connection its pg_hba.conf takes only over TLS.
    if (mentions(message, {"no encryption", "sans chiffrement", "SSL off"}))
        return pgMessages::serverWantsTls;
    // An empty result means the refusal had nothing to do with encryption, and refuse() then picks
    // another message.
    return {};
}

} // namespace

QString PgTarget::describe() const {
    // For example, user "u", host "h", port 5432 and database "d" give "u@h:5432/d".
    return QStringLiteral("%1@%2:%3/%4").arg(user, host).arg(port).arg(database);
}

// The user message stays empty for ordinary statement errors; fail() fills it only when the link
// was lost.
PgError::PgError(const std::string& what, std::string sqlState, bool connectionLost, QString userMessage)
    : StoreError(what, std::move(userMessage))
    , m_sqlState(std::move(sqlState))
    , m_connectionLost(connectionLost) {}

// --- PgResult

PgResult::~PgResult() {
    // PQclear does nothing on null, so a result that was moved from or never set is harmless here.
    PQclear(m_result);
}

// The source is left holding null, so its destructor frees nothing.
PgResult::PgResult(PgResult&& other) noexcept
    : m_result(std::exchange(other.m_result, nullptr)) {}

PgResult& PgResult::operator=(PgResult&& other) noexcept {
    // The self-assignment guard prevents clearing the very result that is about to be kept.
    if (this != &other) {
        PQclear(m_result);
        m_result = std::exchange(other.m_result, nullptr);
    }
    return *this;
}

// A missing result reads as zero rows; columns() and column() fall back the same way, to 0 and -1.
int PgResult::rows() const {
    return m_result ? PQntuples(m_result) : 0;
}

int PgResult::columns() const {
    return m_result ? PQnfields(m_result) : 0;
}

int PgResult::column(const char* name) const {
    return m_result ? PQfnumber(m_result, name) : -1;
}

// A missing result counts as null everywhere, so text() returns an empty view instead of reading
// through null.
bool PgResult::isNull(int row, int column) const {
    return !m_result || PQgetisnull(m_result, row, column);
}

// The view points into memory owned by the result, so it is valid only while this PgResult lives
// and is not reassigned.
std::string_view PgResult::text(int row, int column) const {
    if (isNull(row, column))
        return {};
    return {PQgetvalue(m_result, row, column), static_cast<size_t>(PQgetlength(m_result, row, column))};
}

QString PgResult::string(int row, int column) const {
    const std::string_view value = text(row, column);
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

// The whole text must be an integer: "42" gives 42, while "42x", an empty string, a null or an
// out-of-range value throw. These errors are marked as not lost.
int64_t PgResult::toInt64(int row, int column) const {
    const std::string_view value = text(row, column);
    int64_t number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (isNull(row, column) || error != std::errc() || end != value.data() + value.size())
        throw PgError("not an integer: '" + std::string(value) + "'", {}, false);
    return number;
}

// Follows the same rule as toInt64: "2.5" gives 2.5, while "2.5x" or a null throws.
double PgResult::toDouble(int row, int column) const {
    const std::string_view value = text(row, column);
    double number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (isNull(row, column) || error != std::errc() || end != value.data() + value.size())
        throw PgError("not a number: '" + std::string(value) + "'", {}, false);
    return number;
}

// PQcmdTuples gives an empty string for commands that report no count, and this reads that as 0.
int64_t PgResult::affectedRows() const {
    const char* count = m_result ? PQcmdTuples(m_result) : "";
    return *count ? std::strtoll(count, nullptr, 10) : 0;
}

// --- PgConnection

PgConnection::PgConnection(PgTarget target)
    : m_target(std::move(target)) {
    // A failure throws a PgError carrying the cannotConnect message, unless refuse() finds a more
    // precise one.
    connect(pgMessages::cannotConnect);
}

// Closes both the reconnection attempt and the open session; either may be null, which PQfinish
// accepts.
PgConnection::~PgConnection() {
    PQfinish(m_pending);
    PQfinish(m_conn);
}

PgConnection::PgConnection(PgConnection&& other) noexcept
    : m_target(std::move(other.m_target))
    , m_conn(std::exchange(other.m_conn, nullptr))
    , m_pending(std::exchange(other.m_pending, nullptr))
    , m_channels(std::move(other.m_channels))
    , m_prepared(std::move(other.m_prepared))
    , m_waitObserver(std::move(other.m_waitObserver)) {}

// Closes this object's own sessions before taking the other's, so none of them leaks.
PgConnection& PgConnection::operator=(PgConnection&& other) noexcept {
    if (this != &other) {
        PQfinish(m_pending);
        PQfinish(m_conn);
        m_target = std::move(other.m_target);
        m_conn = std::exchange(other.m_conn, nullptr);
        m_pending = std::exchange(other.m_pending, nullptr);
        m_channels = std::move(other.m_channels);
        m_prepared = std::move(other.m_prepared);
        m_waitObserver = std::move(other.m_waitObserver);
    }
    return *this;
}

// Drops any attempt and the old session first. Prepared names belong to the session, so they are
// forgotten, and execPrepared prepares its statements again on the new one.
void PgConnection::connect(const QString& failureMessage) {
    abandonReconnect();
    PQfinish(std::exchange(m_conn, nullptr));
    m_prepared.clear();
    const SessionOptions options(m_target);
    pg_conn* conn = PQconnectdbParams(options.keywords(), options.values(), 0);
    // refuse() always throws, so m_conn is set only to a session that is open.
    if (!conn || PQstatus(conn) != CONNECTION_OK)
        refuse(conn, failureMessage);
    m_conn = conn;
    opened();
}

// Always throws, closing conn. The user message prefers an encryption cause, then a missing
// password, then the caller's message; a null conn is reported as a lack of memory.
void PgConnection::refuse(pg_conn* conn, const QString& failureMessage) {
    if (!conn)
        throw PgError("cannot connect to " + m_target.describe().toStdString() + ": out of memory", "08001",
                      true, failureMessage);
    // The message and the password flag are read before PQfinish, because both read from conn.
    const std::string message = trimmed(PQerrorMessage(conn));
    const bool needsPassword = PQconnectionNeedsPassword(conn);
    PQfinish(conn);
    const QString encryption = encryptionRefusal(message);
    throw PgError("cannot connect to " + m_target.describe().toStdString() + ": " + message, "08001", true,
                  !encryption.isEmpty() ? encryption
                  : needsPassword       ? pgMessages::passwordMissing
                                        : failureMessage);
}

// Runs for every new session, whether opened by blocking or step by step; if one of these
// statements fails, exec throws and the session is not reported as open.
void PgConnection::opened() {
    PQsetNoticeProcessor(m_conn, ignoreNotice, nullptr);
    // A counter stopped in the middle of a sale must not hold the others'
    // records: see kLockTimeoutMs. The server's keepalives cover TCP sessions
    // only, libpq's (SessionOptions) the other direction.
    exec("SET lock_timeout = " + std::to_string(kLockTimeoutMs) +
         "; SET idle_in_transaction_session_timeout = " + std::to_string(kIdleInGroupMs) +
         "; SET tcp_keepalives_idle = 10; SET tcp_keepalives_interval = 5; SET tcp_keepalives_count = 3");
    // Restores each remembered LISTEN, since a new session starts with none.
    for (const std::string& channel : m_channels)
        exec("LISTEN " + quoteIdentifier(channel));
}

bool PgConnection::isOpen() const {
    return m_conn && PQstatus(m_conn) == CONNECTION_OK;
}

// Reconnects by blocking, with connectionLost as the failure message instead of cannotConnect.
void PgConnection::reconnect() {
    connect(pgMessages::connectionLost);
}

// Starts a reconnection without blocking. The caller waits on reconnectSocket() for the returned
// Step, then calls continueReconnect() until it returns Open.
PgConnection::Step PgConnection::startReconnect() {
    abandonReconnect();
    // The old session goes at once: nothing runs on it while the new one opens.
    PQfinish(std::exchange(m_conn, nullptr));
    m_prepared.clear();
    const SessionOptions options(m_target);
    m_pending = PQconnectStartParams(options.keywords(), options.values(), 0);
    // A status of CONNECTION_BAD right after the start means the attempt failed immediately;
    // refuse() clears m_pending and throws.
    if (!m_pending || PQstatus(m_pending) == CONNECTION_BAD)
        refuse(std::exchange(m_pending, nullptr), pgMessages::connectionLost);
    // libpq has sent its connect and waits for the socket to take what comes next.
    return Step::WaitWrite;
}

// Call this only once the socket is ready for the Step last returned. It returns the next thing to
// wait for, or Open; on failure it throws and the attempt is dropped.
PgConnection::Step PgConnection::continueReconnect() {
    if (!m_pending)
        throw PgError("no connection attempt under way to " + m_target.describe().toStdString(), "08003",
                      true, pgMessages::connectionLost);
    switch (PQconnectPoll(m_pending)) {
    case PGRES_POLLING_READING:
        return Step::WaitRead;
    case PGRES_POLLING_WRITING:
        return Step::WaitWrite;
    case PGRES_POLLING_OK:
        break;
    default:
        refuse(std::exchange(m_pending, nullptr), pgMessages::connectionLost);
    }
    // The finished attempt becomes the session, so m_pending is null again once the session is
    // open.
    m_conn = std::exchange(m_pending, nullptr);
    opened();
    return Step::Open;
}

void PgConnection::abandonReconnect() {
    PQfinish(std::exchange(m_pending, nullptr));
}

// Gives -1 when no attempt is under way, so there is nothing for the caller to watch.
int PgConnection::reconnectSocket() const {
    return m_pending ? PQsocket(m_pending) : -1;
}

// Gives 0 when there is no session.
int PgConnection::backendPid() const {
    return m_conn ? PQbackendPID(m_conn) : 0;
}

bool PgConnection::encrypted() const {
    return m_conn && PQsslInUse(m_conn);
}

// Always throws. An error is treated as a lost link when the session is no longer open, the error
// has no SQLSTATE, its severity is FATAL or PANIC, or isConnectionState() matches. For example,
// "23505" on an open session keeps the session with an empty user message, while "57P01" closes
// it.
void PgConnection::fail(pg_result* result, std::string_view sql) {
    PgResult owned(result);
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    std::string sqlState = state ? state : "";
    std::string message = trimmed(result ? PQresultErrorMessage(result) : nullptr);
    // When the result has no text, for example when the send itself failed, the connection's own
    // message is used instead.
    if (message.empty())
        message = m_conn ? trimmed(PQerrorMessage(m_conn)) : "no connection";
    const char* severity = result ? PQresultErrorField(result, PG_DIAG_SEVERITY_NONLOCALIZED) : nullptr;
    const bool fatal =
        severity && (std::strcmp(severity, "FATAL") == 0 || std::strcmp(severity, "PANIC") == 0);
    // An error without SQLSTATE comes from libpq itself: a server that went away
    // mid-statement leaves only that, while the connection may still read as good.
    const bool lost = !isOpen() || sqlState.empty() || fatal || isConnectionState(sqlState);
    if (lost) {
        // Closed here so that nothing more is tried on it before reconnect().
        PQfinish(std::exchange(m_conn, nullptr));
        // Gives a connection-class code to a loss that libpq reported without one.
        if (sqlState.empty())
            sqlState = "08006";
    }
    throw PgError(message + " in: " + std::string(sql), std::move(sqlState), lost,
                  lost ? pgMessages::connectionLost : QString());
}

// Returns an owning result for the success statuses; any other status, or a null result, goes to
// fail(), which throws.
PgResult PgConnection::check(pg_result* result, std::string_view sql) {
    switch (result ? PQresultStatus(result) : PGRES_FATAL_ERROR) {
    case PGRES_COMMAND_OK:
    case PGRES_TUPLES_OK:
    case PGRES_EMPTY_QUERY:
        return PgResult(result);
    default:
        fail(result, sql);
    }
}

// Returns null when the send failed, and check() then reports that. Each result is read until
// there are none left and only the last is kept, so a multi-statement text such as the SET chain
// in opened() yields its final result.
pg_result* PgConnection::await(bool sent) {
    if (!sent)
        return nullptr;
    // The flag holds for the whole wait and is reset by Awaiting's destructor even when an
    // exception leaves early, so refuseWhileAwaiting() rejects a statement started from inside the
    // wait observer.
    m_awaiting = true;
    struct Awaiting {
        bool& flag;
        ~Awaiting() { flag = false; }
    } awaiting{m_awaiting};
    // As PQexec(), but watching the time: the caller's window shows the wait.
    const auto start = std::chrono::steady_clock::now();
    bool told = false;
    pg_result* last = nullptr;
    for (;;) {
        while (PQisBusy(m_conn)) {
            // Without an observer, or once it has been told, poll waits without limit. Otherwise
            // the limit is whatever is left of kWaitNoticeMs, and 0 once that time has passed.
            int timeout = -1;
            if (m_waitObserver && !told) {
                const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - start)
                                        .count();
                timeout = static_cast<int>(std::max<long long>(0, kWaitNoticeMs - waited));
            }
            pollfd socket{PQsocket(m_conn), POLLIN, 0};
            const int ready = ::poll(&socket, 1, timeout);
            // A timeout can only happen under a timed poll: the observer is told once, and after
            // that the wait has no limit.
            if (ready == 0) {
                told = true;
                m_waitObserver(true);
                continue;
            }
            // An interrupted poll is simply repeated.
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0 || !PQconsumeInput(m_conn))
                break; // PQgetResult() then reports the failure
        }
        pg_result* result = PQgetResult(m_conn);
        if (!result)
            break;
        PQclear(last);
        last = result;
        // A dead session stops the loop so that it does not keep asking a broken connection for
        // results.
        if (PQstatus(m_conn) == CONNECTION_BAD)
            break;
    }
    // Closes every true given to the observer with a false.
    if (told)
        m_waitObserver(false);
    return last;
}

void PgConnection::refuseWhileAwaiting(std::string_view sql) const {
    if (m_awaiting)
        throw PgError("a statement is under way on this connection: " + std::string(sql), "55006", false);
}

// Uses the simple query protocol, which accepts several statements separated by semicolons;
// opened() relies on this.
PgResult PgConnection::exec(std::string_view sql) {
    refuseWhileAwaiting(sql);
    // With no session, fail(nullptr) throws a lost-link error with code "08006" and the message
    // "no connection".
    if (!m_conn)
        fail(nullptr, sql);
    const std::string text(sql);
    return check(await(PQsendQuery(m_conn, text.c_str()) == 1), sql);
}

namespace {

// A parameter that tests false becomes a null pointer, which is SQL NULL. The pointers refer into
// params, which must outlive this object.
struct ParamArrays {
    std::vector<const char*> values;
    explicit ParamArrays(const PgParams& params) {
        values.reserve(params.size());
        for (const PgParam& p : params)
            values.push_back(p ? p->c_str() : nullptr);
    }
    int count() const { return static_cast<int>(values.size()); }
};

} // namespace

// Every value is sent as text, and the server infers the types because none are given.
PgResult PgConnection::exec(std::string_view sql, const PgParams& params) {
    refuseWhileAwaiting(sql);
    if (!m_conn)
        fail(nullptr, sql);
    const std::string text(sql);
    const ParamArrays arrays(params);
    return check(await(PQsendQueryParams(m_conn, text.c_str(), arrays.count(), nullptr, arrays.values.data(),
                                         nullptr, nullptr, 0) == 1),
                 sql);
}

// Each distinct SQL text is prepared once per session, under the names "korivano_1", "korivano_2"
// and so on, in order. A prepare that fails throws before emplace, so it is not recorded and the
// next call tries again.
PgResult PgConnection::execPrepared(const std::string& sql, const PgParams& params) {
    refuseWhileAwaiting(sql);
    if (!m_conn)
        fail(nullptr, sql);
    auto it = m_prepared.find(sql);
    if (it == m_prepared.end()) {
        std::string name = "korivano_" + std::to_string(m_prepared.size() + 1);
        check(await(PQsendPrepare(m_conn, name.c_str(), sql.c_str(), 0, nullptr) == 1), sql);
        it = m_prepared.emplace(sql, std::move(name)).first;
    }
    const ParamArrays arrays(params);
    return check(await(PQsendQueryPrepared(m_conn, it->second.c_str(), arrays.count(), arrays.values.data(),
                                           nullptr, nullptr, 0) == 1),
                 sql);
}

// Doubles each double quote and wraps the name in double quotes, so ab"c becomes "ab""c". An empty
// name or one containing NUL throws.
std::string PgConnection::quoteIdentifier(std::string_view name) {
    if (name.empty() || name.find('\0') != std::string_view::npos)
        throw PgError("invalid identifier", "42602", false);
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

void PgConnection::listen(std::string_view channel) {
    const std::string name(channel);
    const std::string sql = "LISTEN " + quoteIdentifier(name);
    // Kept first, so that a connection lost right now listens again once reconnected.
    if (std::find(m_channels.begin(), m_channels.end(), name) == m_channels.end())
        m_channels.push_back(name);
    // If this LISTEN fails, the channel stays remembered, and opened() listens to it on the next
    // session.
    exec(sql);
}

int PgConnection::socket() const {
    return m_conn ? PQsocket(m_conn) : -1;
}

// Reads whatever has already arrived on the socket without waiting, then drains the queue. A
// failed read goes through fail(), which treats it as a lost link.
std::vector<PgNotification> PgConnection::takeNotifications() {
    if (!m_conn || !PQconsumeInput(m_conn))
        fail(nullptr, "reading notifications");
    std::vector<PgNotification> received;
    while (PGnotify* n = PQnotifies(m_conn)) {
        // Stores the channel, the payload and the process id of the sending server session, then
        // frees each notice.
        received.push_back({QString::fromUtf8(n->relname), QString::fromUtf8(n->extra), n->be_pid});
        PQfreemem(n);
    }
    return received;
}

void PgConnection::notify(std::string_view channel, std::string_view payload) {
    // pg_notify takes the channel and the payload as parameters, so neither is spliced into the
    // SQL text.
    exec("SELECT pg_notify($1, $2)", {std::string(channel), std::string(payload)});
}

} // namespace korivano
