#include "store/pg/PgBackend.h"

#include "host/DiagnosticLog.h"
#include "store/BarcodeFiling.h"
#include "store/Keys.h"
#include "store/Schema.h"
#include "store/Store.h"
#include "store/pg/PgRoles.h"

#include <algorithm>

namespace korivano {

namespace {

constexpr char kChannel[] = "korivano";
// Taken by the group that creates or upgrades the tables, so that two counters
// opening a new database at once do it one after the other.
constexpr char kSchemaLock[] = "SELECT pg_advisory_xact_lock(7013351902)";

std::string ident(std::string_view name) {
    return PgConnection::quoteIdentifier(name);
}

std::string sequenceOf(std::string_view table) {
    return ident(std::string(table) + "_id_seq");
}

bool isIdentifier(std::string_view field) {
    return !field.empty() && std::all_of(field.begin(), field.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

std::string keyText(const StoreKey& key) {
    if (const auto* n = std::get_if<int64_t>(&key))
        return std::to_string(*n);
    return std::string(std::get<std::string_view>(key));
}

// The tables of records that version 9 created: the twelve and the cash closings.
std::vector<std::string_view> firstRecordTables() {
    std::vector<std::string_view> tables(schema::kTableNames.begin(), schema::kTableNames.end());
    tables.push_back(schema::kClosingsTable);
    return tables;
}

// Every table of records, with those that later versions added.
std::vector<std::string_view> recordTables() {
    std::vector<std::string_view> tables = firstRecordTables();
    tables.push_back(schema::kWithdrawalsTable);
    return tables;
}

// A table of records as version 9 made them: its key counter, the record as
// text and as jsonb, an index per lookup field, and its number of records kept
// by the server.
void createRecordTable(PgConnection& db, std::string_view table) {
    const bool textKey = schema::hasTextKey(table);
    if (!textKey)
        db.exec("CREATE SEQUENCE " + sequenceOf(table));
    db.exec("CREATE TABLE " + ident(table) + " (id " + (textKey ? std::string("text") : "bigint") +
            " PRIMARY KEY, data text NOT NULL, doc jsonb GENERATED ALWAYS AS (data::jsonb) STORED)");
    // The lookups of where(): one expression index per lookup field.
    for (std::string_view field : schema::lookupFields(table))
        db.exec("CREATE INDEX ON " + ident(table) + " ((doc->'" + std::string(field) + "'))");
}

void countRecords(PgConnection& db, std::string_view table) {
    db.exec("INSERT INTO \"korivanoCounts\" VALUES ($1, 0)", {std::string(table)});
    db.exec("CREATE TRIGGER counted_in AFTER INSERT ON " + ident(table) +
            " REFERENCING NEW TABLE AS added FOR EACH STATEMENT EXECUTE FUNCTION korivano_added()");
    db.exec("CREATE TRIGGER counted_out AFTER DELETE ON " + ident(table) +
            " REFERENCING OLD TABLE AS removed FOR EACH STATEMENT EXECUTE FUNCTION korivano_removed()");
}

// See store/BarcodeFiling.h.
void fileStoredBarcodes(PgConnection& db) {
    std::vector<barcodeFiling::Item> items;
    for (const auto& [table, nameField] :
         {std::pair{table::kProducts, key::kName}, std::pair{table::kMedias, key::kTitle}}) {
        const PgResult r =
            db.exec(std::string("SELECT id, doc->>'barcode', doc->>'") + nameField + "' FROM " +
                    ident(table) + " WHERE jsonb_typeof(doc->'barcode') = 'string' ORDER BY id");
        for (int i = 0; i < r.rows(); ++i)
            items.push_back({table, r.toInt64(i, 0), std::string(r.text(i, 1)),
                             r.isNull(i, 2) ? std::string() : std::string(r.text(i, 2))});
    }
    const barcodeFiling::Plan plan = barcodeFiling::plan(items);
    for (const auto& [k, i] : plan.keys)
        db.exec("INSERT INTO barcodes (code, tableName, itemId) VALUES ($1, $2, $3)",
                {k, items[i].table, std::to_string(items[i].id)});
    for (const barcodeFiling::Plan::SetAside& s : plan.setAside) {
        const barcodeFiling::Item& item = items[s.item];
        const PgResult r =
            db.exec("SELECT data FROM " + ident(item.table) + " WHERE id = $1", {std::to_string(item.id)});
        if (r.rows() == 0)
            continue;
        db.exec("UPDATE " + ident(item.table) + " SET data = $2 WHERE id = $1",
                {std::to_string(item.id), barcodeFiling::withoutBarcode(std::string(r.text(0, 0)))});
        const JournalLine line = barcodeFiling::setAsideLine(item, items[s.keptBy]);
        db.exec(
            "INSERT INTO journal (at, day, userName, action, tableName, recordKey, summary, record) VALUES "
            "($1, $2, '', $3, $4, $5, $6, $7)",
            {line.at, line.day, std::string(line.action), *line.table, *line.key, line.summary,
             *line.record});
    }
}

// Version 9 is the first a shared database knows: it is created whole, with
// what the local file gained step by step. Later versions add their steps here
// as they do to the local file.
void createSharedVersion(PgConnection& db, int version) {
    switch (version) {
    case 9: {
        db.exec("CREATE TABLE korivano_version (version integer NOT NULL)");
        for (std::string_view table : firstRecordTables())
            createRecordTable(db, table);
        // One account per user name and a single owner, as in the local file.
        db.exec("CREATE UNIQUE INDEX ON \"userAccounts\" ((doc->>'username'))");
        db.exec("CREATE UNIQUE INDEX ON \"userAccounts\" ((doc->>'role'))");
        // The figures read receipts and expenses by date, and sales by type then date, in the order
        // the local file compares values: kind (none, number, text), text byte by byte, number, then
        // the key. These are the very expressions of the named queries (store/queries/pg), so that
        // a page, a day or a month is a range of an index.
        const std::string dateOrder =
            "(CASE jsonb_typeof(doc->'date') WHEN 'string' THEN 2 WHEN 'object' THEN 2 WHEN 'array' THEN 2 "
            "WHEN 'number' THEN 1 WHEN 'boolean' THEN 1 ELSE 0 END), "
            "((CASE WHEN jsonb_typeof(doc->'date') IN ('string', 'object', 'array') THEN doc->>'date' END) "
            "COLLATE \"C\"), "
            "(CASE jsonb_typeof(doc->'date') WHEN 'number' THEN (doc->'date')::numeric WHEN 'boolean' THEN "
            "(CASE WHEN (doc->'date')::boolean THEN 1 ELSE 0 END) END), id DESC";
        db.exec("CREATE INDEX ON transactions (" + dateOrder + ")");
        db.exec("CREATE INDEX ON transactions ((CASE WHEN jsonb_typeof(doc->'type') = 'string' THEN "
                "doc->>'type' END), " +
                dateOrder + ")");
        db.exec("CREATE INDEX ON expenses (" + dateOrder + ")");
        // A scanned code finds its product or film.
        db.exec("CREATE INDEX ON products ((doc->>'barcode'))");
        db.exec("CREATE INDEX ON medias ((doc->>'barcode'))");
        db.exec(
            "CREATE TABLE journal (id bigserial PRIMARY KEY, at text NOT NULL, day text NOT NULL, "
            "userId bigint, userName text NOT NULL, action text NOT NULL, tableName text, recordKey text, "
            "summary text NOT NULL, record text)");
        db.exec("CREATE INDEX ON journal (day)");
        db.exec("CREATE INDEX ON journal (action)");
        db.exec("CREATE INDEX ON journal (userName)");
        // The document numbers the counters took, so that two never print the same.
        db.exec("CREATE TABLE \"invoiceNumbers\" (number text PRIMARY KEY)");
        // The number of records of each table, kept by the server as they come
        // and go: the screens that follow a table ask it after every sale, and
        // counting a million rows each time would take most of a second.
        db.exec("CREATE TABLE \"korivanoCounts\" (tableName text PRIMARY KEY, records bigint NOT NULL)");
        db.exec(R"(CREATE FUNCTION korivano_added() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN
                     UPDATE "korivanoCounts" SET records = records + (SELECT count(*) FROM added)
                     WHERE tableName = TG_TABLE_NAME; RETURN NULL; END $$)");
        db.exec(R"(CREATE FUNCTION korivano_removed() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN
                     UPDATE "korivanoCounts" SET records = records - (SELECT count(*) FROM removed)
                     WHERE tableName = TG_TABLE_NAME; RETURN NULL; END $$)");
        for (std::string_view table : firstRecordTables())
            countRecords(db, table);
        // The receipts of each type (its stored JSON text, "null" when
        // absent): their count, smallest key and amount sum, kept the same
        // way. The dashboard's total and the accounting screen's modules read
        // them on opening; summing a million records takes seconds. Only
        // amounts stored as numbers are summed; the rare amount stored as text
        // or true/false is counted in `others`, and while there is one the
        // readings fall back to the whole sums. A smallest key deleted leaves
        // NULL, found again by the next reading.
        db.exec("CREATE TABLE \"korivanoTypeSums\" (t text PRIMARY KEY, firstKey bigint, "
                "records bigint NOT NULL, numbers numeric NOT NULL, others bigint NOT NULL)");
        auto groups = [](const char* rows) {
            return std::string(
                       "SELECT coalesce((doc->'type')::text, 'null') AS t, min(id) AS firstKey, count(*) AS "
                       "records, coalesce(sum(CASE WHEN jsonb_typeof(doc->'amount') = 'number' THEN "
                       "(doc->'amount')::numeric END), 0) AS numbers, count(*) FILTER (WHERE "
                       "jsonb_typeof(doc->'amount') IN ('string', 'boolean')) AS others FROM ") +
                   rows + " GROUP BY 1";
        };
        const std::string in =
            "INSERT INTO \"korivanoTypeSums\" AS s " + groups("added") +
            " ON CONFLICT (t) DO UPDATE SET firstKey = CASE WHEN s.firstKey IS NULL THEN "
            "NULL ELSE least(s.firstKey, excluded.firstKey) END, records = s.records + "
            "excluded.records, numbers = s.numbers + excluded.numbers, others = s.others + "
            "excluded.others;";
        const std::string out =
            "UPDATE \"korivanoTypeSums\" AS s SET records = s.records - g.records, numbers = s.numbers - "
            "g.numbers, others = s.others - g.others, firstKey = CASE WHEN g.firstKey <= s.firstKey THEN "
            "NULL "
            "ELSE s.firstKey END FROM (" +
            groups("removed") +
            ") AS g WHERE s.t = g.t; DELETE FROM \"korivanoTypeSums\" WHERE records <= 0;";
        auto sumFunction = [&](const std::string& name, const std::string& body) {
            db.exec("CREATE FUNCTION " + name + "() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN " + body +
                    " RETURN NULL; END $$");
        };
        sumFunction("korivano_summed_in", in);
        sumFunction("korivano_summed_out", out);
        sumFunction("korivano_summed_again", out + " " + in);
        db.exec("CREATE TRIGGER summed_in AFTER INSERT ON transactions REFERENCING NEW TABLE AS added "
                "FOR EACH STATEMENT EXECUTE FUNCTION korivano_summed_in()");
        db.exec("CREATE TRIGGER summed_out AFTER DELETE ON transactions REFERENCING OLD TABLE AS removed "
                "FOR EACH STATEMENT EXECUTE FUNCTION korivano_summed_out()");
        db.exec("CREATE TRIGGER summed_again AFTER UPDATE ON transactions REFERENCING OLD TABLE AS removed "
                "NEW TABLE AS added FOR EACH STATEMENT EXECUTE FUNCTION korivano_summed_again()");
        db.exec("INSERT INTO korivano_version VALUES (9)");
        break;
    }
    case 10:
        // Each barcode key (the GTIN a code stands for) once across the
        // products and the media, the server refusing a second holder even
        // when two counters file it at the same moment.
        db.exec(
            "CREATE TABLE barcodes (code text PRIMARY KEY, tableName text NOT NULL, itemId bigint NOT NULL)");
        db.exec("CREATE INDEX ON barcodes (tableName, itemId)");
        fileStoredBarcodes(db);
        break;
    case 11:
        // The identity of every committed write group, written in the group's
        // own transaction: a group sent again after its answer was lost is
        // refused by the key, and a counter can ask whether it went through.
        db.exec(
            "CREATE TABLE \"korivanoWrites\" (id uuid PRIMARY KEY, at timestamptz NOT NULL DEFAULT now())");
        db.exec("CREATE INDEX ON \"korivanoWrites\" (at)");
        break;
    case 12:
        createRecordTable(db, schema::kWithdrawalsTable);
        countRecords(db, schema::kWithdrawalsTable);
        // A closing reads the withdrawals of its period: a range of instants, compared as the local file
        // does.
        db.exec(
            "CREATE INDEX ON withdrawals ((CASE jsonb_typeof(doc->'at') WHEN 'string' THEN 2 WHEN 'object' "
            "THEN 2 WHEN 'array' THEN 2 WHEN 'number' THEN 1 WHEN 'boolean' THEN 1 ELSE 0 END), "
            "((CASE WHEN jsonb_typeof(doc->'at') IN ('string', 'object', 'array') THEN doc->>'at' END) "
            "COLLATE \"C\"))");
        break;
    case 13:
        // How many times a journal entry happened (a run of failed logins): the
        // journal's own rows are only ever added.
        db.exec("CREATE TABLE journalRuns (entryId bigint PRIMARY KEY, count bigint NOT NULL, "
                "lastAt text NOT NULL)");
        // The journal's screen filters by account.
        db.exec("CREATE INDEX ON journal (userId)");
        break;
    default:
        throw StoreError("unknown schema version " + std::to_string(version));
    }
}

} // namespace

PgBackend::PgBackend(const PgTarget& target)
    : m_conn(target) {
    m_conn.exec("BEGIN");
    try {
        m_conn.exec(kSchemaLock);
        const bool exists = !m_conn.exec("SELECT to_regclass('korivano_version')").isNull(0, 0);
        int version = 0;
        if (exists) {
            const PgResult r = m_conn.exec("SELECT max(version) FROM korivano_version");
            version = r.isNull(0, 0) ? 0 : static_cast<int>(r.toInt64(0, 0));
        }
        if (version > schema::kCurrentVersion)
            throw StoreError("shared database version " + std::to_string(version) + " is newer than " +
                                 std::to_string(schema::kCurrentVersion),
                             storeMessages::laterVersion);
        // With the two roles of a shop, only the owner's creates or upgrades the
        // tables; a counter that finds them missing or older says so.
        if ((!exists || version < schema::kCurrentVersion) && !pgRoles::mayChangeSchema(m_conn, exists))
            throw StoreError("the shared database is at version " + std::to_string(version) +
                                 " and this role may not change its tables",
                             exists ? pgRoles::olderSchema.arg(version).arg(schema::kCurrentVersion)
                                    : pgRoles::notPrepared);
        if (!exists)
            createSharedVersion(m_conn, 9);
        for (int v = std::max(version, 9) + 1; v <= schema::kCurrentVersion; ++v) {
            createSharedVersion(m_conn, v);
            m_conn.exec("UPDATE korivano_version SET version = " + std::to_string(v));
        }
        // A group's identity is asked about only by the counter that sent it,
        // while its basket waits: a month is far beyond that.
        m_conn.exec("DELETE FROM \"korivanoWrites\" WHERE at < now() - interval '30 days'");
        m_conn.exec("COMMIT");
    } catch (...) {
        try {
            m_conn.exec("ROLLBACK");
        } catch (const StoreError&) {
            // The server has dropped the transaction already.
        }
        throw;
    }
    m_conn.setWaitObserver([this](bool waiting) {
        if (onWaiting)
            onWaiting(waiting);
    });
    m_conn.listen(kChannel);
    watchSocket();
    m_reconnect.setInterval(kReconnectMs);
    QObject::connect(&m_reconnect, &QTimer::timeout, this, [this] {
        // A group under way fails whole first: its transaction went with the link.
        if (m_depth == 0 && !m_conn.isReconnecting())
            startAttempt();
    });
    // libpq's own connect timeout does not apply to an attempt driven from here.
    m_attemptDeadline.setSingleShot(true);
    m_attemptDeadline.setInterval(PgConnection::kConnectTimeoutSeconds * 1000);
    QObject::connect(&m_attemptDeadline, &QTimer::timeout, this, &PgBackend::attemptFailed);
    QObject::connect(&m_attemptRead, &QSocketNotifier::activated, this, &PgBackend::stepAttempt);
    QObject::connect(&m_attemptWrite, &QSocketNotifier::activated, this, &PgBackend::stepAttempt);
    m_listen.setInterval(200);
    QObject::connect(&m_listen, &QTimer::timeout, this, &PgBackend::readNotifications);
    m_listen.start();
}

PgBackend::~PgBackend() = default;

void PgBackend::watchSocket() {
    m_notifier.reset();
    const int socket = m_conn.socket();
    if (socket < 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, this, &PgBackend::readNotifications);
}

void PgBackend::readNotifications() {
    if (!m_connected)
        return;
    if (!m_conn.isOpen()) {
        // A statement sent straight to the connection (pg()) found the link gone.
        lost();
        return;
    }
    std::vector<PgNotification> notes;
    try {
        notes = m_conn.takeNotifications();
    } catch (const PgError& e) {
        if (e.isConnectionLost())
            lost();
        return;
    }
    const int self = m_conn.backendPid();
    for (const PgNotification& note : notes) {
        if (note.senderPid == self || note.channel != QLatin1String(kChannel))
            continue;
        for (const QString& part : note.payload.split(u',', Qt::SkipEmptyParts)) {
            if (part.startsWith(u'!')) {
                m_pendingRewritten.insert(part.mid(1));
                m_pendingTables.insert(part.mid(1));
            } else {
                m_pendingTables.insert(part);
            }
        }
    }
    deliver();
}

void PgBackend::deliver() {
    // A screen that reads what changed must not do so in the middle of this
    // connection's own group: it waits for the group's end.
    if (m_depth > 0 || m_pendingTables.isEmpty())
        return;
    const QSet<QString> tables = std::exchange(m_pendingTables, {});
    const QSet<QString> rewritten = std::exchange(m_pendingRewritten, {});
    if (onOtherChanges)
        onOtherChanges(tables, rewritten);
}

void PgBackend::lost() {
    m_notifier.reset();
    if (!m_reconnect.isActive() && !m_conn.isReconnecting())
        m_reconnect.start();
    if (!m_connected)
        return;
    m_connected = false;
    diagnosticLog::write(QStringLiteral("Connexion à la base partagée perdue : ") +
                         m_conn.target().describe());
    if (onConnection)
        onConnection(false);
}

void PgBackend::startAttempt() {
    m_reconnect.stop();
    m_attemptDeadline.start();
    try {
        followAttempt(m_conn.startReconnect());
    } catch (const PgError&) {
        attemptFailed();
    }
}

void PgBackend::stepAttempt() {
    try {
        followAttempt(m_conn.continueReconnect());
    } catch (const PgError&) {
        attemptFailed();
    }
}

void PgBackend::followAttempt(PgConnection::Step step) {
    stopWatchingAttempt();
    if (step == PgConnection::Step::Open) {
        reconnected();
        return;
    }
    // The socket may be another one at each step: libpq moves on to the host's next address.
    const int socket = m_conn.reconnectSocket();
    if (socket < 0) {
        attemptFailed();
        return;
    }
    QSocketNotifier& notifier = step == PgConnection::Step::WaitRead ? m_attemptRead : m_attemptWrite;
    notifier.setSocket(socket);
    notifier.setEnabled(true);
}

void PgBackend::stopWatchingAttempt() {
    m_attemptRead.setEnabled(false);
    m_attemptWrite.setEnabled(false);
}

void PgBackend::attemptFailed() {
    stopWatchingAttempt();
    m_attemptDeadline.stop();
    m_conn.abandonReconnect();
    m_reconnect.start();
}

void PgBackend::reconnected() {
    m_attemptDeadline.stop();
    m_reconnect.stop();
    watchSocket();
    const bool was = m_connected;
    m_connected = true;
    if (!was) {
        diagnosticLog::write(QStringLiteral("Connexion à la base partagée rétablie."));
        if (onConnection)
            onConnection(true);
    }
    // What the others did meanwhile was not heard: every table may have changed.
    for (std::string_view table : recordTables()) {
        m_pendingTables.insert(QString::fromUtf8(table.data(), static_cast<qsizetype>(table.size())));
        m_pendingRewritten.insert(QString::fromUtf8(table.data(), static_cast<qsizetype>(table.size())));
    }
    m_pendingTables.insert(QStringLiteral("journal"));
    deliver();
}

PgResult PgBackend::run(const std::string& sql, const PgParams& params) {
    if (!m_conn.isOpen() || !m_connected) {
        // Never a wait for the server here: the window would freeze with it. The
        // link is mended in the background, and inside a group it could not be
        // anyway (the server dropped the group's transaction with it).
        lost();
        throw PgError("no connection to the shared database", "08003", true, pgMessages::connectionLost);
    }
    try {
        return m_conn.execPrepared(sql, params);
    } catch (const PgError& e) {
        if (e.isConnectionLost())
            lost();
        throw;
    }
}

int PgBackend::schemaVersion() {
    return static_cast<int>(run("SELECT max(version) FROM korivano_version").toInt64(0, 0));
}

void PgBackend::begin(int depth) {
    if (depth == 0) {
        run("BEGIN");
        m_depth = 1;
        return;
    }
    run("SAVEPOINT g" + std::to_string(depth));
    m_depth = depth + 1;
}

void PgBackend::commit(int depth, const QSet<QString>& touched,
                       const std::set<std::string, std::less<>>& rewritten, const WriteId& id) {
    if (depth > 0) {
        run("RELEASE g" + std::to_string(depth));
        m_depth = depth;
        return;
    }
    while (!m_highestKeys.empty())
        raiseSequence(m_highestKeys.begin()->first);
    if (!touched.isEmpty()) {
        // Kept with the writes: the key refuses a group the server already holds.
        try {
            run("INSERT INTO \"korivanoWrites\" (id) VALUES ($1)", {id.text()});
        } catch (const PgError& e) {
            if (e.isUniqueViolation())
                throw AlreadyStored("write group " + id.text() + " is stored already");
            throw;
        }
        // Delivered to the others by the commit itself, and only if it commits.
        QString payload;
        for (const QString& table : touched) {
            if (!payload.isEmpty())
                payload += u',';
            if (rewritten.contains(table.toStdString()))
                payload += u'!';
            payload += table;
        }
        run("SELECT pg_notify($1, $2)", {std::string(kChannel), payload.toStdString()});
    }
    // A link already known lost refuses the commit at once: not sent, not in doubt.
    const bool sent = m_conn.isOpen() && m_connected;
    try {
        run("COMMIT");
    } catch (const PgError& e) {
        // Sent, and the link went before its answer: the server may have stored it.
        if (sent && e.isConnectionLost())
            throw CommitInDoubt("commit of write group " + id.text() + " unanswered: " + e.what(),
                                pgMessages::connectionLost);
        throw;
    }
    m_depth = 0;
    m_highestKeys.clear();
    deliver();
}

bool PgBackend::committed(const WriteId& id) {
    return run("SELECT 1 FROM \"korivanoWrites\" WHERE id = $1", {id.text()}).rows() > 0;
}

void PgBackend::rollback(int depth) {
    if (depth > 0) {
        const std::string name = "g" + std::to_string(depth);
        run("ROLLBACK TO " + name);
        run("RELEASE " + name);
        m_depth = depth;
        return;
    }
    m_depth = 0;
    m_highestKeys.clear();
    if (m_conn.isOpen() && m_connected) {
        try {
            m_conn.exec("ROLLBACK");
        } catch (const PgError& e) {
            // A link lost now has taken the transaction with it.
            if (e.isConnectionLost())
                lost();
        }
    }
    deliver();
}

bool PgBackend::retryable(const std::exception& e) const {
    const auto* error = dynamic_cast<const PgError*>(&e);
    return error && error->isRetryable();
}

void PgBackend::raiseSequence(std::string_view table) {
    const auto it = m_highestKeys.find(table);
    if (it == m_highestKeys.end())
        return;
    const std::string seq = sequenceOf(table);
    run("SELECT setval('" + seq + "', $1) FROM " + seq + " WHERE NOT is_called OR last_value < $1",
        {std::to_string(it->second)});
    m_highestKeys.erase(it);
}

int64_t PgBackend::nextKey(std::string_view table) {
    // Records written with their own keys in this group: the sequence goes above them first.
    raiseSequence(table);
    const int64_t key = run("SELECT nextval('" + sequenceOf(table) + "')").toInt64(0, 0);
    m_issued[std::string(table)] = key;
    return key;
}

void PgBackend::insert(std::string_view table, const StoreKey& key, const std::string& data, bool replace) {
    run("INSERT INTO " + ident(table) + " (id, data) VALUES ($1, $2)" +
            (replace ? " ON CONFLICT (id) DO UPDATE SET data = excluded.data" : ""),
        {keyText(key), data});
    const auto* id = std::get_if<int64_t>(&key);
    if (id && *id > 0 && !schema::hasTextKey(table)) {
        // A key the sequence gave needs no care; one the record brought does.
        if (const auto issued = m_issued.find(table); issued != m_issued.end() && issued->second == *id)
            return;
        int64_t& highest = m_highestKeys[std::string(table)];
        highest = std::max(highest, *id);
    }
}

void PgBackend::insertMany(std::string_view table, std::span<const int64_t> keys,
                           std::span<const std::string> texts) {
    constexpr size_t kRun = 64;
    for (size_t i = 0; i < texts.size();) {
        const size_t n = std::min(kRun, texts.size() - i);
        std::string sql = "INSERT INTO " + ident(table) + " (id, data) VALUES ";
        PgParams params;
        params.reserve(2 * n);
        for (size_t k = 0; k < n; ++k) {
            sql += (k ? ", ($" : "($") + std::to_string(2 * k + 1) + ", $" + std::to_string(2 * k + 2) +
                   "::jsonb)";
            params.emplace_back(std::to_string(keys[i + k]));
            params.emplace_back(texts[i + k]);
        }
        run(sql, params);
        i += n;
    }
}

void PgBackend::replace(std::string_view table, const StoreKey& key, const std::string& data) {
    run("UPDATE " + ident(table) + " SET data = $2 WHERE id = $1", {keyText(key), data});
}

bool PgBackend::read(std::string_view table, const StoreKey& key, const RowReader& row) {
    const PgResult r =
        run("SELECT data FROM " + ident(table) + " WHERE id = $1" + (m_depth > 0 ? " FOR UPDATE" : ""),
            {keyText(key)});
    for (int i = 0; i < r.rows(); ++i)
        row(r.text(i, 0));
    return r.rows() > 0;
}

void PgBackend::readAll(std::string_view table, const RowReader& row) {
    const PgResult r = run("SELECT data FROM " + ident(table) + " ORDER BY id");
    for (int i = 0; i < r.rows(); ++i)
        row(r.text(i, 0));
}

int64_t PgBackend::count(std::string_view table) {
    return run("SELECT count(*) FROM " + ident(table)).toInt64(0, 0);
}

void PgBackend::readWhere(std::string_view table, std::string_view field, const Json& value,
                          const RowReader& row) {
    if (!isIdentifier(field))
        throw StoreError("invalid field name");
    const std::string lock = m_depth > 0 ? " FOR UPDATE" : "";
    const std::string from = "SELECT data FROM " + ident(table) + " WHERE ";
    PgResult r;
    if (field == key::kId) {
        if (value.is_null())
            return;
        r = run(from + "id::text = $1 ORDER BY id" + lock,
                {value.is_string() ? value.get<std::string>() : value.dump()});
    } else {
        const std::string expr = "doc->'" + std::string(field) + "'";
        if (value.is_null()) {
            r = run(from + "(" + expr + " IS NULL OR " + expr + " = 'null'::jsonb) ORDER BY id" + lock);
        } else if (value.is_boolean()) {
            // A true field and a 1 are the same value to the local file's lookups.
            r = run(from + expr + " IN ($1::jsonb, $2::jsonb) ORDER BY id" + lock,
                    {value.dump(), std::string(value.get<bool>() ? "1" : "0")});
        } else {
            r = run(from + expr + " = $1::jsonb ORDER BY id" + lock, {value.dump()});
        }
    }
    for (int i = 0; i < r.rows(); ++i)
        row(r.text(i, 0));
}

void PgBackend::readOrdered(std::string_view table, std::string_view field, bool descending,
                            const RowReader& row) {
    if (!isIdentifier(field))
        throw StoreError("invalid field name");
    const std::string dir = descending ? " DESC" : "";
    std::string order;
    if (field == key::kId) {
        order = "id" + dir;
    } else {
        // As the local file orders them: missing and null, then numbers, then
        // texts by character codes; equal values in key order.
        const std::string v = "(doc->'" + std::string(field) + "')";
        const std::string type = "jsonb_typeof(" + v + ")";
        order = "CASE " + type + " WHEN 'number' THEN 1 WHEN 'boolean' THEN 1 WHEN 'null' THEN 0 " +
                "ELSE CASE WHEN " + v + " IS NULL THEN 0 ELSE 2 END END" + dir + ", CASE " + type +
                " WHEN 'number' THEN (" + v + "#>>'{}')::numeric WHEN 'boolean' THEN CASE WHEN " + v +
                " = 'true'::jsonb THEN 1 ELSE 0 END END" + dir + ", CASE " + type + " WHEN 'string' THEN " +
                v + "#>>'{}' WHEN 'object' THEN " + v + "::text WHEN 'array' THEN " + v +
                "::text END COLLATE \"C\"" + dir + ", id";
    }
    const PgResult r = run("SELECT data FROM " + ident(table) + " ORDER BY " + order);
    for (int i = 0; i < r.rows(); ++i)
        row(r.text(i, 0));
}

bool PgBackend::remove(std::string_view table, const StoreKey& key) {
    return run("DELETE FROM " + ident(table) + " WHERE id = $1", {keyText(key)}).affectedRows() > 0;
}

void PgBackend::clear(std::string_view table) {
    run("DELETE FROM " + ident(table));
}

int64_t PgBackend::insertJournal(const JournalLine& line) {
    return run("INSERT INTO journal (at, day, userId, userName, action, tableName, recordKey, summary, "
               "record) "
               "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9) RETURNING id",
               {line.at, line.day, line.userId ? PgParam(std::to_string(*line.userId)) : PgParam(),
                line.userName, std::string(line.action), line.table, line.key, line.summary, line.record})
        .toInt64(0, 0);
}

void PgBackend::putJournalRun(int64_t entryId, int64_t count, const std::string& lastAt) {
    run("INSERT INTO journalRuns (entryId, count, lastAt) VALUES ($1, $2, $3) ON CONFLICT (entryId) DO "
        "UPDATE SET count = excluded.count, lastAt = excluded.lastAt",
        {std::to_string(entryId), std::to_string(count), lastAt});
}

bool PgBackend::claimNumber(const std::string& number) {
    return run("INSERT INTO \"invoiceNumbers\" VALUES ($1) ON CONFLICT DO NOTHING", {number})
               .affectedRows() == 1;
}

std::unique_ptr<Store> openSharedStore(const PgTarget& target) {
    return std::make_unique<Store>(std::make_unique<PgBackend>(target));
}

} // namespace korivano
