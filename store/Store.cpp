/*
 * Store puts record-level operations on JSON records in front of a StoreBackend and gathers writes
 * into groups that can nest. begin, commit and rollback keep a depth counter: only the outermost
 * commit really reaches the database; it then raises the rewrite counters and emits changed with
 * the touched tables. A failed outermost commit rolls back, and when the outcome is unknown its
 * write id is marked in doubt. runGroup runs a whole outermost group again, after a random pause,
 * when the backend calls the failure retryable. Tables holding barcodes file their codes through
 * barcodeFiling in the same group, and journaled deletions and settings changes write their
 * journal entry in the group of the change.
 */
#include "store/Store.h"

#include "host/AppPaths.h"
#include "host/Clock.h"
#include "host/DiagnosticLog.h"
#include "store/BarcodeFiling.h"
#include "store/Journal.h"
#include "store/Keys.h"
#include "store/Lookups.h"
#include "store/Schema.h"
#include "store/sqlite/SqliteBackend.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

namespace korivano {

namespace {

bool isSettingsTable(std::string_view table) {
    // Only these two settings tables have their puts and updates journaled field by field.
    return table == "settings" || table == "cyberSettings";
}

// A key record first, then the writer's fields in their order.
Record withKeyFirst(const Json& key, Record&& record) {
    // A new object is built so the id member comes first; any id member of the source is skipped,
    // so the record keeps only the given key. object_t accepts reserve and emplace_back here
    // because it is a sequence of name/value pairs, which is what keeps the members in their
    // order.
    Record out = Json::object();
    auto& members = out.get_ref<Json::object_t&>();
    auto& source = record.get_ref<Json::object_t&>();
    members.reserve(source.size() + 1);
    members.emplace_back(key::kId, key);
    for (auto& [name, value] : source)
        if (name != key::kId)
            members.emplace_back(name, std::move(value));
    return out;
}

// The key as the database holds it; key must outlive the result.
StoreKey storeKey(std::string_view table, const Json& key) {
    // For serviceItems the result is a view into key's own string, which is why key must outlive
    // it. For every other table the value must survive a round trip through int64_t: 12.5 against
    // its truncation 12 is refused.
    if (schema::hasTextKey(table)) {
        if (!key.is_string())
            throw StoreError("the key of " + std::string(table) + " must be a text");
        return std::string_view(key.get_ref<const std::string&>());
    }
    const double n = readNumber(key);
    if (!key.is_number() && !key.is_string())
        throw StoreError("the key of " + std::string(table) + " must be a number");
    if (!(n == static_cast<double>(static_cast<int64_t>(n))))
        throw StoreError("the key of " + std::string(table) + " must be a whole number");
    return static_cast<int64_t>(n);
}

// Before a refused group runs again: a random pause lets the group it
// collided with finish first. Without it both retry at once, take their first
// rows again and can deadlock round after round.
void pauseBeforeRetry(int attempt) {
    // bounded(10 * attempt) gives 0 to 10*attempt - 1, and then 1 is added. Attempt 1 waits 1 to
    // 10 ms and attempt 3 waits 1 to 30 ms, so the waits spread further apart on each round.
    const int ms = 1 + static_cast<int>(QRandomGenerator::global()->bounded(10 * attempt));
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int64_t wholeKey(const StoreKey& key) {
    // A text key gives 0; only a numeric key names a row to barcodeFiling.
    const auto* n = std::get_if<int64_t>(&key);
    return n ? *n : 0;
}

// A write of a product or media: its barcode keys are filed in the same
// group, and put back when the record's own write fails.
template <typename F>
void withCodes(Store& store, std::string_view table, const StoreKey& key, std::string_view text,
               bool freshKey, F&& write) {
    if (!barcodeFiling::holdsBarcodes(table)) {
        write();
        return;
    }
    // The codes are filed before the record is written, so a code the filing refuses stops the
    // write; freshKey says the key held no codes before.
    const barcodeFiling::Change change = barcodeFiling::file(store, table, wholeKey(key), text, freshKey);
    try {
        write();
    } catch (...) {
        // A rollback of the caller's group would also remove the filing. Undoing it here also
        // covers a caller that catches this exception and carries on with its group.
        barcodeFiling::undo(store, change);
        throw;
    }
}

bool removeWithCodes(Store& store, StoreBackend& backend, std::string_view table, const StoreKey& key) {
    // Codes are dropped only when a row was really removed, so a missing key changes nothing.
    const bool removed = backend.remove(table, key);
    if (removed && barcodeFiling::holdsBarcodes(table))
        barcodeFiling::drop(store, table, wholeKey(key));
    return removed;
}

} // namespace

Store::Store(const QString& path, QObject* parent)
    : QObject(parent) {
    try {
        // An error that already has a user message is passed on unchanged; any other error gets
        // storeMessages::cannotOpen as its user message, and its technical text stays in what().
        m_backend = std::make_unique<SqliteBackend>(path);
    } catch (const StoreError& e) {
        if (!e.userMessage().isEmpty())
            throw;
        throw StoreError(e.what(), storeMessages::cannotOpen);
    }
    attach();
}

Store::Store(std::unique_ptr<StoreBackend> backend, QObject* parent)
    : QObject(parent)
    , m_backend(std::move(backend)) {
    attach();
}

void Store::attach() {
    // Changes made by another connection: its rewritten tables raise the same counters a local
    // commit raises, and changed is emitted only when the set of tables is not empty.
    m_backend->onOtherChanges = [this](const QSet<QString>& tables, const QSet<QString>& rewrittenTables) {
        for (const QString& table : rewrittenTables)
            ++m_rewrites[table.toStdString()];
        if (!tables.isEmpty())
            Q_EMIT changed(tables);
    };
    m_backend->onConnection = [this](bool connected) { Q_EMIT connectionChanged(connected); };
    m_backend->onWaiting = [this](bool waiting) { Q_EMIT this->waiting(waiting); };
    try {
        journal::prune(*this);
    } catch (const StoreError& e) {
        // Only the journal's size depends on it.
        diagnosticLog::write(QStringLiteral("Journal des opérations non élagué : ") +
                             QString::fromUtf8(e.what()));
    }
}

Store::~Store() = default;

QString Store::defaultPath() {
    return appPaths::dataFile(QStringLiteral("KorivanoDB.sqlite"));
}

SqliteDb& Store::db() {
    // Only a backend that runs on a local SQLite file gives a connection; with any other backend,
    // queries that need raw SQL fail with a StoreError.
    SqliteDb* db = m_backend->sqlite();
    if (!db)
        throw StoreError("this query needs the local SQLite database");
    return *db;
}

quint64 Store::rewrites(std::string_view table) const {
    // find with a string_view needs the map to compare transparently; a table that was never
    // rewritten counts 0.
    const auto it = m_rewrites.find(table);
    return it == m_rewrites.end() ? 0 : it->second;
}

QString Store::filePath() const {
    return m_backend->filePath();
}

int Store::schemaVersion() {
    return m_backend->schemaVersion();
}

void Store::requireTable(std::string_view table) const {
    if (!schema::isStoreTable(table))
        throw StoreError("unknown table " + std::string(table));
}

void Store::touched(std::string_view table) {
    // Names gathered over the whole group and emitted once, by the outermost commit.
    m_touched.insert(QString::fromUtf8(table.data(), table.size()));
}

void Store::begin(const WriteId* id) {
    // Only the outermost begin picks the group's write id: the one given, so that a retried group
    // keeps its id, or else a new one. The backend receives the depth before the increment, which
    // is 0 for the outermost level.
    if (m_depth == 0)
        m_groupId = id ? *id : WriteId::make();
    m_backend->begin(m_depth);
    ++m_depth;
}

void Store::commit() {
    // A nested commit only closes its own level in the backend; the touched and rewritten sets
    // wait for the outermost commit.
    --m_depth;
    if (m_depth > 0) {
        m_backend->commit(m_depth, m_touched, m_rewritten, m_groupId);
        return;
    }
    try {
        m_backend->commit(0, m_touched, m_rewritten, m_groupId);
    } catch (const CommitInDoubt&) {
        m_inDoubt.insert(m_groupId);
        ++m_depth;
        rollback();
        throw;
    } catch (...) {
        ++m_depth;
        rollback();
        throw;
    }
    // Counters rise and changed is emitted only after the database has accepted the outermost
    // commit.
    for (const std::string& table : std::exchange(m_rewritten, {}))
        ++m_rewrites[table];
    const QSet<QString> tables = std::exchange(m_touched, {});
    if (!tables.isEmpty())
        Q_EMIT changed(tables);
}

void Store::rollback() {
    // The sets are cleared only when the outermost level ends; a nested rollback leaves them for
    // its enclosing group.
    --m_depth;
    m_backend->rollback(m_depth);
    if (m_depth > 0)
        return;
    m_touched.clear();
    m_rewritten.clear();
}

void Store::transaction(const std::function<void()>& body) {
    runGroup(body, nullptr);
}

void Store::transaction(const std::function<void()>& body, const WriteId& id) {
    // Only an outermost group checks for doubt, since nested calls run inside their caller's
    // group. When the earlier attempt was stored, AlreadyStored is thrown so the body is not
    // applied twice; when it was not, the doubt is dropped and the body runs as new.
    if (m_depth == 0 && m_inDoubt.contains(id)) {
        // Its last commit went unanswered: the answer is asked for now (this
        // throws while the link is still down, and the doubt stays).
        const bool stored = m_backend->committed(id);
        m_inDoubt.erase(id);
        if (stored)
            throw AlreadyStored("write group " + id.text() + " was stored by its earlier attempt");
    }
    runGroup(body, &id);
}

void Store::runGroup(const std::function<void()>& body, const WriteId* id) {
    // A shared database may refuse a group because another counter's group
    // held what it needed: the outermost group then runs again whole.
    constexpr int kAttempts = 8;
    for (int attempt = 1;; ++attempt) {
        // outermost is read before begin raises the depth. With kAttempts at 8 there are at most 8
        // runs, and the eighth failure is thrown whatever its kind.
        const bool outermost = m_depth == 0;
        begin(id);
        try {
            body();
        } catch (const std::exception& e) {
            // A nested group never retries on its own: its failure rises to the outermost group,
            // which runs the whole body again.
            rollback();
            if (outermost && attempt < kAttempts && m_backend->retryable(e)) {
                pauseBeforeRetry(attempt);
                continue;
            }
            throw;
        } catch (...) {
            // Anything that is not a std::exception is never retried.
            rollback();
            throw;
        }
        try {
            commit();
        } catch (const std::exception& e) {
            // No rollback is needed here: a failing outermost commit has already rolled back and
            // left the depth at 0.
            if (outermost && attempt < kAttempts && m_backend->retryable(e)) {
                pauseBeforeRetry(attempt);
                continue;
            }
            throw;
        }
        return;
    }
}

template <typename F> auto Store::write(std::string_view table, F&& body) {
    // Returns what body returns. Inside a group, json exceptions from building or parsing a record
    // become a StoreError carrying the json message.
    requireTable(table);
    if (m_depth > 0) {
        // Inside a group each of these operations changes one row with one
        // statement, which the database applies whole or not at all.
        struct CallerGroup {
            // The guard puts m_inCallerGroup back to its earlier value on every exit, including a
            // throw from body.
            bool& flag;
            bool was;
            ~CallerGroup() { flag = was; }
        } callerGroup{m_inCallerGroup, std::exchange(m_inCallerGroup, true)};
        try {
            // Nothing is rolled back here: a failure is left to the caller's group, and touched is
            // recorded only when body succeeded.
            auto result = body();
            touched(table);
            return result;
        } catch (const nlohmann::json::exception& e) {
            throw StoreError(std::string("invalid record: ") + e.what());
        }
    }
    begin();
    try {
        auto result = body();
        touched(table);
        commit();
        return result;
    } catch (const nlohmann::json::exception& e) {
        rollback();
        throw StoreError(std::string("invalid record: ") + e.what());
    } catch (...) {
        // commit has already rolled back when it threw and left the depth at 0; only a failure in
        // body still leaves the group open.
        if (m_depth > 0)
            rollback();
        throw;
    }
}

void Store::deferIndexes(std::string_view table) {
    requireTable(table);
    // Refused outside a group.
    if (m_depth == 0)
        throw StoreError("indexes are deferred inside a group only");
    m_backend->deferIndexes(table);
}

void Store::insertOrReplace(std::string_view table, const Json& key, const std::string& data, bool replace) {
    // A replace raises the table's rewrite counter; a plain insert does not.
    if (replace)
        rewritten(table);
    const StoreKey k = storeKey(table, key);
    withCodes(*this, table, k, data, false, [&] { m_backend->insert(table, k, data, replace); });
}

Json Store::add(std::string_view table, Record record) {
    return write(table, [&] {
        if (!record.is_object())
            throw StoreError("a record must be an object");
        Json key;
        const auto it = record.find(key::kId);
        // A null id counts as missing, so a record whose id is null gets a new number on a
        // numbered table.
        if (it != record.end() && !it->is_null()) {
            key = *it;
        } else if (schema::hasTextKey(table)) {
            throw StoreError("a record of " + std::string(table) + " needs its id");
        } else {
            // A new number holds no barcode keys yet.
            key = Json(m_backend->nextKey(table));
            record = withKeyFirst(key, std::move(record));
            const std::string text = record.dump();
            const StoreKey k = storeKey(table, key);
            withCodes(*this, table, k, text, true, [&] { m_backend->insert(table, k, text, false); });
            return key;
        }
        // A given key may already name a row that holds codes, so freshKey is false here.
        insertOrReplace(table, key, record.dump(), false);
        return key;
    });
}

int64_t Store::keyText(std::string_view table, std::string& text) {
    if (schema::hasTextKey(table))
        throw StoreError("a record of " + std::string(table) + " needs its id");
    // Only the outer braces are checked; the text between them is taken as it is.
    if (text.size() < 2 || text.front() != '{' || text.back() != '}')
        throw StoreError("a record must be an object");
    const int64_t key = m_backend->nextKey(table);
    // With nextKey 42, {"a":1} becomes {"id":42,"a":1} and {} becomes {"id":42}; the comma is
    // added only when the object is not empty.
    text.replace(0, 1, "{\"id\":" + std::to_string(key) + (text.size() > 2 ? "," : ""));
    return key;
}

Json Store::addText(std::string_view table, std::string text) {
    return write(table, [&] {
        const Json key(keyText(table, text));
        const StoreKey k = storeKey(table, key);
        withCodes(*this, table, k, text, true, [&] { m_backend->insert(table, k, text, false); });
        return key;
    });
}

void Store::addTexts(std::string_view table, std::vector<std::string>& texts) {
    requireTable(table);
    transaction([&] {
        std::vector<int64_t> keys;
        keys.reserve(texts.size());
        // Each text receives its number in place, so afterwards the caller's vector holds the
        // texts as stored.
        for (std::string& text : texts)
            keys.push_back(keyText(table, text));
        // A refused code fails the whole group: nothing to put back.
        if (barcodeFiling::holdsBarcodes(table))
            for (size_t i = 0; i < texts.size(); ++i)
                barcodeFiling::file(*this, table, keys[i], texts[i], true);
        // Every row goes to the backend in one call, after all the codes have been filed.
        m_backend->insertMany(table, keys, texts);
        touched(table);
    });
}

std::vector<Json> Store::addMany(std::string_view table, std::vector<Record> records) {
    std::vector<Json> keys;
    keys.reserve(records.size());
    // Each add joins this one group, so either every record is stored or none is; the keys come
    // back in record order.
    transaction([&] {
        for (Record& r : records)
            keys.push_back(add(table, std::move(r)));
    });
    return keys;
}

void Store::put(std::string_view table, Record record) {
    // A record with no usable id is added as new: it takes a number, or throws for serviceItems.
    if (!record.is_object() || !record.contains(key::kId) || record[key::kId].is_null()) {
        add(table, std::move(record));
        return;
    }
    if (journaling() && isSettingsTable(table)) {
        transaction([&] {
            // The old text is read inside the group, so the entry's before is the text the replace
            // overwrote.
            const std::optional<std::string> before = storedText(table, record["id"]);
            const std::string after = record.dump();
            write(table, [&] {
                insertOrReplace(table, record["id"], after, true);
                return 0;
            });
            journalSettingsChange(table, before, after);
        });
        return;
    }
    write(table, [&] {
        insertOrReplace(table, record[key::kId], record.dump(), true);
        return 0;
    });
}

void Store::putText(std::string_view table, const Json& key, const std::string& text) {
    write(table, [&] {
        insertOrReplace(table, key, text, true);
        return 0;
    });
}

bool Store::update(std::string_view table, const Json& key, const Record& fields) {
    if (journaling() && isSettingsTable(table)) {
        bool updated = false;
        transaction([&] {
            const std::optional<std::string> before = storedText(table, key);
            // The inner call takes the plain path below; raising m_journalPaused is what keeps it
            // off this branch, and the guard lowers it again even when the call throws.
            updated = [&] {
                m_journalPaused++;
                struct Resume {
                    int& paused;
                    ~Resume() { --paused; }
                } resume{m_journalPaused};
                return update(table, key, fields);
            }();
            // An entry is written only when the row existed, was updated and can still be read.
            if (const std::optional<std::string> after = storedText(table, key); updated && after)
                journalSettingsChange(table, before, *after);
        });
        return updated;
    }
    // Reads the stored text, lays fields over it member by member and writes the whole record
    // back; an id inside fields is ignored, so the key cannot change. Stored {id:3,name:A,stock:5}
    // with fields {stock:4} becomes {id:3,name:A,stock:4}. A missing row gives false and writes
    // nothing.
    return write(table, [&] {
        rewritten(table);
        const std::optional<std::string> stored = storedText(table, key);
        if (!stored)
            return false;
        Record record = Json::parse(*stored);
        for (auto it = fields.begin(); it != fields.end(); ++it)
            if (it.key() != key::kId)
                record[it.key()] = it.value();
        const std::string text = record.dump();
        const StoreKey k = storeKey(table, key);
        // A sale's stock update leaves the codes as they are.
        if (!fields.contains(key::kBarcode))
            m_backend->replace(table, k, text);
        else
            withCodes(*this, table, k, text, false, [&] { m_backend->replace(table, k, text); });
        return true;
    });
}

std::vector<Record> Store::readRecords(const std::function<void(const RowReader&)>& read) {
    std::vector<Record> out;
    read([&](std::string_view text) {
        // Parsed without exceptions: a bad text becomes a discarded value, which is not an object
        // and so fails the check below.
        Record r = Json::parse(text, nullptr, false);
        if (!r.is_object()) {
            // Only a damaged file holds such a record: the read fails whole
            // rather than quietly giving the others as if they were all.
            throw StoreError("unreadable record: its text is not a JSON object");
        }
        out.push_back(std::move(r));
    });
    return out;
}

std::optional<Record> Store::get(std::string_view table, const Json& key) {
    requireTable(table);
    const StoreKey k = storeKey(table, key);
    auto rows = readRecords([&](const RowReader& row) { m_backend->read(table, k, row); });
    // When the key names no row, the result is nullopt.
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

std::vector<Record> Store::all(std::string_view table) {
    requireTable(table);
    return readRecords([&](const RowReader& row) { m_backend->readAll(table, row); });
}

int64_t Store::count(std::string_view table) {
    requireTable(table);
    return m_backend->count(table);
}

std::vector<Record> Store::where(std::string_view table, std::string_view field, const Json& value) {
    requireTable(table);
    return readRecords([&](const RowReader& row) { m_backend->readWhere(table, field, value, row); });
}

std::vector<Record> Store::orderedBy(std::string_view table, std::string_view field, bool descending) {
    requireTable(table);
    std::vector<Record> rows =
        readRecords([&](const RowReader& row) { m_backend->readOrdered(table, field, descending, row); });
    if (!m_backend->ordersByTextStart(table, field))
        return rows;
    // Texts that share the start a column keeps come out in key order: put them
    // in the order of their whole texts.
    const std::string name(field);
    // The text the comparison uses: a string as it is, an object or array as its JSON text, and
    // empty for a missing, null, number or boolean value.
    auto whole = [&](const Record& r) -> std::string {
        const auto it = r.find(name);
        if (it == r.end() || it->is_null() || it->is_number() || it->is_boolean())
            return {};
        return it->is_string() ? it->get<std::string>() : it->dump();
    };
    // Only values the column may have cut (decided by lookups::mayBeCut on their length), or
    // objects and arrays, take part in the second sort.
    auto longText = [&](const Record& r) {
        const auto it = r.find(name);
        return it != r.end() && (it->is_string() ? lookups::mayBeCut(it->get_ref<const std::string&>().size())
                                                 : (it->is_object() || it->is_array()));
    };
    // Walks runs of adjacent long values whose bounded starts match, sorting each run by whole
    // text; stable_sort keeps key order among equal texts. Three rows that agree in their bounded
    // start and differ later are reordered, while a run of one is left alone.
    for (size_t i = 0; i < rows.size();) {
        if (!longText(rows[i])) {
            ++i;
            continue;
        }
        const std::string start(lookups::bounded(whole(rows[i])));
        size_t j = i + 1;
        while (j < rows.size() && longText(rows[j]) && lookups::bounded(whole(rows[j])) == start)
            ++j;
        if (j - i > 1)
            std::stable_sort(rows.begin() + static_cast<std::ptrdiff_t>(i),
                             rows.begin() + static_cast<std::ptrdiff_t>(j),
                             [&](const Record& a, const Record& b) {
                                 return descending ? whole(b) < whole(a) : whole(a) < whole(b);
                             });
        i = j;
    }
    return rows;
}

std::optional<Record> Store::findUsername(const QString& username) {
    // Case folding makes the match ignore case; every account is read, and the first match wins.
    const QString wanted = username.toCaseFolded();
    for (Record& account : all(table::kUserAccounts))
        if (textField(account, key::kUsername).toCaseFolded() == wanted)
            return std::move(account);
    return std::nullopt;
}

bool Store::remove(std::string_view table, const Json& key) {
    if (journaling() && journal::journalsDeletionsOf(table)) {
        // Its own group, even inside the caller's: the deletion and its entry
        // are kept together or dropped together, whatever the caller catches.
        bool removed = false;
        transaction([&] {
            // The text is read before the removal, so the entry can hold the record that was
            // deleted.
            const std::optional<std::string> before = storedText(table, key);
            removed = write(table, [&] {
                rewritten(table);
                return removeWithCodes(*this, *m_backend, table, storeKey(table, key));
            });
            if (!removed || !before)
                return;
            JournalEntry entry{
                journalActions::deletion, {}, std::string(table), key, Json::parse(*before, nullptr, false)};
            if (entry.record.is_discarded())
                entry.record = Json(*before); // kept as the text it was
            journal(entry);
        });
        return removed;
    }
    return write(table, [&] {
        rewritten(table);
        return removeWithCodes(*this, *m_backend, table, storeKey(table, key));
    });
}

int Store::removeMany(std::string_view table, const std::vector<Json>& keys) {
    // Only keys that named a row are counted; a missing key adds 0.
    int removed = 0;
    transaction([&] {
        for (const Json& key : keys)
            removed += remove(table, key) ? 1 : 0;
    });
    return removed;
}

void Store::setJournalUser(std::optional<JournalUser> user, const Clock* clock) {
    m_journalUser = std::move(user);
    if (clock)
        m_journalClock = clock;
}

void Store::withoutAutomaticJournal(const std::function<void()>& body) {
    // A counter rather than a flag, so nested calls work: the journal resumes only when the
    // outermost call ends, whether it returns or throws.
    ++m_journalPaused;
    try {
        body();
    } catch (...) {
        --m_journalPaused;
        throw;
    }
    --m_journalPaused;
}

std::optional<std::string> Store::storedText(std::string_view table, const Json& key) {
    requireTable(table);
    std::optional<std::string> text;
    // The raw stored text, not parsed; nullopt when the key names no row.
    m_backend->read(table, storeKey(table, key), [&](std::string_view data) { text = std::string(data); });
    return text;
}

namespace {

// A value as a settings entry keeps it: a long text (a logo's data URL) is
// kept as its length, its start and a digest, which say that it changed and
// to what kind of content, without copying it into the journal at each change.
Json journalValue(const Json& value) {
    // A string of 512 bytes or fewer is kept whole. A 20000-byte text becomes its length 20000,
    // the first 40 characters of its first 160 bytes, and the hex SHA-256 of all its bytes.
    constexpr size_t kLongText = 512;
    if (!value.is_string() || value.get_ref<const std::string&>().size() <= kLongText)
        return value;
    const std::string& text = value.get_ref<const std::string&>();
    return Json{{"length", text.size()},
                {"start", QString::fromUtf8(text.data(), 160).left(40).toStdString()},
                {"sha256", QCryptographicHash::hash(
                               QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())),
                               QCryptographicHash::Sha256)
                               .toHex()
                               .toStdString()}};
}

} // namespace

void Store::journalSettingsChange(std::string_view table, const std::optional<std::string>& before,
                                  const std::string& after) {
    if (before && *before == after)
        return; // saved unchanged: nothing to record
    // A text that does not parse becomes a discarded value, which is not an object and so adds no
    // field below.
    const Json old = before ? Json::parse(*before, nullptr, false) : Json::object();
    const Json now = Json::parse(after, nullptr, false);
    // Only the fields that changed, each side with its own: a field added has
    // no "before", a field removed no "after". The stamps of the save say nothing.
    Json details = Json::object();
    details["before"] = Json::object();
    details["after"] = Json::object();
    // Puts into into each field of from that to lacks or holds differently; run both ways, it
    // fills before with old values and after with new ones. Old {price:100} with new
    // {price:150,tag:x} gives before {price:100} and after {price:150,tag:x}.
    auto changed = [&](const Json& from, const Json& to, Json& into) {
        if (!from.is_object())
            return;
        for (auto it = from.begin(); it != from.end(); ++it) {
            if (it.key() == key::kId || it.key() == key::kUpdatedAt || it.key() == key::kCreatedAt)
                continue;
            const auto other = to.is_object() ? to.find(it.key()) : to.end();
            if (!to.is_object() || other == to.end() || *other != it.value())
                into[it.key()] = journalValue(it.value());
        }
    };
    changed(old, now, details["before"]);
    changed(now, old, details["after"]);
    // When either side failed to parse, an entry is still written, even with empty details.
    if (details["before"].empty() && details["after"].empty() && old.is_object() && now.is_object())
        return; // only the stamps moved
    // The entry's key is the literal 1, whatever key the settings record has.
    journal({journalActions::settingsChange, {}, std::string(table), Json(1), std::move(details)});
}

qint64 Store::journal(const JournalEntry& entry, const std::optional<JournalUser>& as) {
    // as takes the place of the user set by setJournalUser, for this entry only.
    const std::optional<JournalUser>& user = as ? as : m_journalUser;
    const QDateTime now = m_journalClock ? m_journalClock->now() : QDateTime::currentDateTimeUtc();
    const std::string at = toIsoUtc(now).toStdString();
    // day is the local calendar date of the moment, while at is its text from toIsoUtc.
    const std::string day = now.toLocalTime().date().toString(Qt::ISODate).toStdString();
    const std::string name = user ? user->name.toStdString() : std::string();
    // A text key is kept as it is and any other key as its JSON text; a null key gives empty,
    // which leaves line.key unset.
    const std::string key = entry.key.is_null()     ? std::string()
                            : entry.key.is_string() ? entry.key.get<std::string>()
                                                    : entry.key.dump();
    const std::string record = entry.record.is_null() ? std::string() : entry.record.dump();
    JournalLine line{at, day, {}, name, entry.action, {}, {}, entry.summary.toStdString(), {}};
    // A user id of 0 or less is left unset.
    if (user && user->id > 0)
        line.userId = user->id;
    if (!entry.table.empty())
        line.table = entry.table;
    if (!key.empty())
        line.key = key;
    if (!record.empty())
        line.record = record;
    qint64 id = 0;
    // The insert is its own group, or a part of the caller's group when one is open, so the entry
    // is dropped together with a change that rolls back.
    transaction([&] {
        id = m_backend->insertJournal(line);
        touched("journal");
    });
    return id;
}

void Store::journalRepeated(qint64 entryId, int64_t count) {
    const QDateTime now = m_journalClock ? m_journalClock->now() : QDateTime::currentDateTimeUtc();
    transaction([&] {
        // The time of this repeat is taken from the same clock as journal's stamps.
        m_backend->putJournalRun(entryId, count, toIsoUtc(now).toStdString());
        touched("journal");
    });
}

void Store::clear(std::string_view table) {
    write(table, [&] {
        rewritten(table);
        m_backend->clear(table);
        // drop with nullopt removes the codes of every row in the table, to match the emptied
        // table.
        if (barcodeFiling::holdsBarcodes(table))
            barcodeFiling::drop(*this, table, std::nullopt);
        return 0;
    });
}

} // namespace korivano
