#include "store/Store.h"

#include "host/AppPaths.h"
#include "host/Clock.h"
#include "host/DiagnosticLog.h"
#include "store/Integrity.h"
#include "store/Journal.h"
#include "store/Keys.h"
#include "store/Lookups.h"
#include "store/Schema.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace korivano {

namespace {

std::string quoted(std::string_view name) {
    return "\"" + std::string(name) + "\"";
}

bool isSettingsTable(std::string_view table) {
    return table == "settings" || table == "cyberSettings";
}

bool isIdentifier(std::string_view field) {
    return !field.empty() && std::all_of(field.begin(), field.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

// The SQL expression that reads a field: its own column when it has one.
std::string fieldExpression(std::string_view table, std::string_view field) {
    if (!isIdentifier(field))
        throw StoreError("invalid field name");
    if (field == key::kId)
        return key::kId;
    if (schema::isIndexedField(table, field))
        return quoted(field);
    return "json_extract(data, '$." + std::string(field) + "')";
}

void bindValue(SqliteStatement& st, int index, const Json& value) {
    switch (value.type()) {
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        st.bind(index, value.get<int64_t>());
        break;
    case Json::value_t::number_float:
        st.bind(index, value.get<double>());
        break;
    case Json::value_t::boolean:
        st.bind(index, static_cast<int64_t>(value.get<bool>() ? 1 : 0));
        break;
    case Json::value_t::string:
        st.bind(index, std::string_view(value.get_ref<const std::string&>()));
        break;
    default:
        st.bindNull(index);
    }
}

// A key record first, then the writer's fields in their order.
Record withKeyFirst(const Json& key, Record&& record) {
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

// The parts of the SQL that write a table's lookup columns beside its record.
struct LookupSql {
    std::string columns;      // , "a", "b"
    std::string placeholders; // , ?, ?
    std::string fromExcluded; // , "a" = excluded."a", …
    std::string assignments;  // , "a" = ?, …
    int count = 0;
};

const LookupSql& lookupSql(std::string_view table) {
    static std::map<std::string, LookupSql, std::less<>> cache;
    auto it = cache.find(table);
    if (it != cache.end())
        return it->second;
    LookupSql sql;
    for (std::string_view field : schema::lookupFields(table)) {
        const std::string column = quoted(field);
        sql.columns += ", " + column;
        sql.placeholders += ", ?";
        sql.fromExcluded += ", " + column + " = excluded." + column;
        sql.assignments += ", " + column + " = ?";
        ++sql.count;
    }
    return cache.emplace(std::string(table), std::move(sql)).first->second;
}

} // namespace

Store::Store(const QString& path, QObject* parent)
    : QObject(parent) {
    try {
        // A journal left by a write cut short (the very first start killed while
        // it created the file, say) makes the file unreadable to the read-only
        // look below until it is rolled back, as any SQLite reader would.
        rollBackInterruptedWrite(path);
        // A later version's database must stay exactly as it is: its version is
        // read through a read-only connection, which never merges a pending
        // write-ahead log into the file nor deletes it on closing.
        const QByteArray name = QFile::encodeName(path);
        if (QFileInfo::exists(path)) {
            const ReadOnlyLookTraces traces(path);
            const int64_t stored = SqliteDb(path, true).scalarInt("PRAGMA user_version");
            if (stored > schema::kCurrentVersion)
                throw StoreError("database version " + std::to_string(stored) + " is newer than " +
                                     std::to_string(schema::kCurrentVersion),
                                 storeMessages::laterVersion);
        } else if (const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
                   fd >= 0) {
            // Customers and password hashes: readable by this user only. SQLite
            // gives its -wal and -shm files the mode of the database file.
            ::close(fd);
        }
        m_db = SqliteDb(path);
        const int64_t version = m_db.scalarInt("PRAGMA user_version");
        if (version > schema::kCurrentVersion)
            throw StoreError("database version " + std::to_string(version) + " is newer than " +
                                 std::to_string(schema::kCurrentVersion),
                             storeMessages::laterVersion);
        m_db.exec("PRAGMA journal_mode = WAL");
        m_db.exec("PRAGMA synchronous = FULL");
        m_db.exec("PRAGMA cache_size = -65536");
        m_db.exec("PRAGMA temp_store = MEMORY");
        if (version < schema::kCurrentVersion) {
            m_db.exec("BEGIN IMMEDIATE");
            try {
                for (int v = static_cast<int>(version) + 1; v <= schema::kCurrentVersion; ++v) {
                    schema::createVersion(m_db, v);
                    schema::upgradeRecords(m_db, v);
                }
                m_db.exec("PRAGMA user_version = " + std::to_string(schema::kCurrentVersion));
                m_db.exec("COMMIT");
            } catch (...) {
                m_db.exec("ROLLBACK");
                throw;
            }
        }
        schema::ensureLateIndexes(m_db);
        try {
            journal::prune(*this, QDateTime::currentDateTimeUtc());
        } catch (const StoreError& e) {
            // Only the journal's size depends on it.
            diagnosticLog::write(QStringLiteral("Journal des opérations non élagué : ") +
                                 QString::fromUtf8(e.what()));
        }
        try {
            schema::dropMediaColumns(m_db);
        } catch (const StoreError& e) {
            // Only the imports' speed depends on it: the database opens all the same.
            diagnosticLog::write(QStringLiteral("Colonnes de recherche des médias non retirées : ") +
                                 QString::fromUtf8(e.what()));
        }
    } catch (const StoreError& e) {
        if (!e.userMessage().isEmpty())
            throw;
        throw StoreError(e.what(), storeMessages::cannotOpen);
    }
}

Store::~Store() {
    m_statements.clear();
}

QString Store::defaultPath() {
    return appPaths::dataFile(QStringLiteral("KorivanoDB.sqlite"));
}

quint64 Store::rewrites(std::string_view table) const {
    const auto it = m_rewrites.find(table);
    return it == m_rewrites.end() ? 0 : it->second;
}

QString Store::filePath() const {
    const char* name = sqlite3_db_filename(m_db.handle(), "main");
    return name ? QFile::decodeName(name) : QString();
}

int Store::schemaVersion() {
    return static_cast<int>(m_db.scalarInt("PRAGMA user_version"));
}

SqliteStatement& Store::cached(const std::string& sql) {
    auto it = m_statements.find(sql);
    if (it == m_statements.end())
        it = m_statements.emplace(sql, SqliteStatement(m_db, sql)).first;
    else
        it->second.reset();
    return it->second;
}

void Store::requireTable(std::string_view table) const {
    if (!schema::isStoreTable(table))
        throw StoreError("unknown table " + std::string(table));
}

void Store::touched(std::string_view table) {
    m_touched.insert(QString::fromUtf8(table.data(), table.size()));
}

void Store::begin() {
    if (m_depth == 0)
        m_db.exec("BEGIN IMMEDIATE");
    else
        m_db.exec("SAVEPOINT g" + std::to_string(m_depth));
    ++m_depth;
}

void Store::commit() {
    --m_depth;
    if (m_depth > 0) {
        m_db.exec("RELEASE g" + std::to_string(m_depth));
        return;
    }
    try {
        rebuildIndexes();
        m_db.exec("COMMIT");
    } catch (...) {
        ++m_depth;
        rollback();
        throw;
    }
    m_nextKeys.clear();
    for (const std::string& table : std::exchange(m_rewritten, {}))
        ++m_rewrites[table];
    const QSet<QString> tables = std::exchange(m_touched, {});
    if (!tables.isEmpty())
        Q_EMIT changed(tables);
}

void Store::rollback() {
    --m_depth;
    if (m_depth > 0) {
        const std::string name = "g" + std::to_string(m_depth);
        m_db.exec("ROLLBACK TO " + name);
        m_db.exec("RELEASE " + name);
        return;
    }
    if (!sqlite3_get_autocommit(m_db.handle()))
        m_db.exec("ROLLBACK");
    m_nextKeys.clear();
    m_touched.clear();
    m_rewritten.clear();
    m_suspendedIndexes.clear(); // the rollback brought them back
}

void Store::transaction(const std::function<void()>& body) {
    begin();
    try {
        body();
    } catch (...) {
        rollback();
        throw;
    }
    commit();
}

template <typename F> auto Store::write(std::string_view table, F&& body) {
    requireTable(table);
    if (m_depth > 0) {
        // Inside a group each of these operations changes one row with one
        // statement, which SQLite applies whole or not at all.
        struct CallerGroup {
            bool& flag;
            bool was;
            ~CallerGroup() { flag = was; }
        } callerGroup{m_inCallerGroup, std::exchange(m_inCallerGroup, true)};
        try {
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
        rollback();
        throw;
    }
}

void Store::bindKey(SqliteStatement& st, int index, std::string_view table, const Json& key) {
    if (schema::hasTextKey(table)) {
        if (!key.is_string())
            throw StoreError("the key of " + std::string(table) + " must be a text");
        st.bind(index, std::string_view(key.get_ref<const std::string&>()));
        return;
    }
    const double n = readNumber(key);
    if (!key.is_number() && !key.is_string())
        throw StoreError("the key of " + std::string(table) + " must be a number");
    if (!(n == static_cast<double>(static_cast<int64_t>(n))))
        throw StoreError("the key of " + std::string(table) + " must be a whole number");
    st.bind(index, static_cast<int64_t>(n));
}

Json Store::nextKey(std::string_view table) {
    auto it = m_nextKeys.find(table);
    if (it == m_nextKeys.end()) {
        SqliteStatement& seq = cached("SELECT seq FROM sqlite_sequence WHERE name = ?");
        seq.bind(1, table);
        const int64_t used = seq.step() ? seq.columnInt(0) : 0;
        seq.reset();
        const int64_t highest = m_db.scalarInt("SELECT coalesce(max(id), 0) FROM " + quoted(table));
        it = m_nextKeys.emplace(std::string(table), std::max(used, highest) + 1).first;
    }
    return Json(it->second++);
}

void Store::deferIndexes(std::string_view table) {
    requireTable(table);
    if (m_depth == 0)
        throw StoreError("indexes are deferred inside a group only");
    std::vector<std::pair<std::string, std::string>> indexes;
    {
        SqliteStatement st = m_db.prepare("SELECT name, sql FROM sqlite_schema WHERE type = 'index' AND "
                                          "tbl_name = ? AND sql IS NOT NULL ORDER BY name");
        st.bind(1, table);
        while (st.step())
            indexes.emplace_back(st.columnText(0), st.columnText(1));
    }
    auto& deferred = m_suspendedIndexes[std::string(table)];
    for (auto& index : indexes) {
        m_db.exec("DROP INDEX \"" + index.first + "\"");
        deferred.push_back(std::move(index));
    }
}

void Store::rebuildIndexes() {
    // A savepoint rolled back inside the group may have brought some back already.
    for (const auto& [table, indexes] : m_suspendedIndexes)
        for (const auto& [name, sql] : indexes) {
            SqliteStatement exists =
                m_db.prepare("SELECT 1 FROM sqlite_schema WHERE type = 'index' AND name = ?");
            exists.bind(1, name);
            if (!exists.step())
                m_db.exec(sql);
        }
    m_suspendedIndexes.clear();
}

void Store::insertOrReplace(std::string_view table, const Json& key, const std::string& data, bool replace) {
    const LookupSql& lookup = lookupSql(table);
    const std::string sql =
        "INSERT INTO " + quoted(table) + " (id, data" + lookup.columns + ") VALUES (?, ?" +
        lookup.placeholders + ")" +
        (replace ? " ON CONFLICT(id) DO UPDATE SET data = excluded.data" + lookup.fromExcluded
                 : std::string());
    SqliteStatement& st = cached(sql);
    if (replace)
        rewritten(table);
    bindKey(st, 1, table, key);
    st.bindStatic(2, std::string_view(data)); // data outlives the statement's run
    lookups::bind(st, 3, table, data);
    st.run();
    if (!schema::hasTextKey(table)) {
        auto it = m_nextKeys.find(table);
        const auto id = static_cast<int64_t>(readNumber(key));
        if (it != m_nextKeys.end() && it->second <= id)
            it->second = id + 1;
    }
}

Json Store::add(std::string_view table, Record record) {
    return write(table, [&] {
        if (!record.is_object())
            throw StoreError("a record must be an object");
        Json key;
        const auto it = record.find(key::kId);
        if (it != record.end() && !it->is_null()) {
            key = *it;
        } else if (schema::hasTextKey(table)) {
            throw StoreError("a record of " + std::string(table) + " needs its id");
        } else {
            key = nextKey(table);
            record = withKeyFirst(key, std::move(record));
        }
        insertOrReplace(table, key, record.dump(), false);
        return key;
    });
}

Json Store::keyText(std::string_view table, std::string& text) {
    if (schema::hasTextKey(table))
        throw StoreError("a record of " + std::string(table) + " needs its id");
    if (text.size() < 2 || text.front() != '{' || text.back() != '}')
        throw StoreError("a record must be an object");
    Json key = nextKey(table);
    text.replace(0, 1, "{\"id\":" + std::to_string(key.get<int64_t>()) + (text.size() > 2 ? "," : ""));
    return key;
}

Json Store::addText(std::string_view table, std::string text) {
    return write(table, [&] {
        const Json key = keyText(table, text);
        insertOrReplace(table, key, text, false);
        return key;
    });
}

void Store::addTexts(std::string_view table, std::vector<std::string>& texts) {
    constexpr size_t kRun = 64;
    requireTable(table);
    transaction([&] {
        for (size_t i = 0; i < texts.size();) {
            const size_t n = texts.size() - i >= kRun ? kRun : 1;
            const LookupSql& lookup = lookupSql(table);
            const std::string row = "(?, ?" + lookup.placeholders + ")";
            std::string sql =
                "INSERT INTO " + quoted(table) + " (id, data" + lookup.columns + ") VALUES " + row;
            for (size_t k = 1; k < n; ++k)
                sql += ", " + row;
            SqliteStatement& st = cached(sql);
            const int width = 2 + lookup.count;
            for (size_t k = 0; k < n; ++k) {
                const Json key = keyText(table, texts[i + k]);
                const int first = static_cast<int>(k) * width + 1;
                st.bind(first, key.get<int64_t>());
                st.bindStatic(first + 1, std::string_view(texts[i + k])); // texts outlive the run
                lookups::bind(st, first + 2, table, texts[i + k]);
            }
            st.run();
            i += n;
        }
        touched(table);
    });
}

std::vector<Json> Store::addMany(std::string_view table, std::vector<Record> records) {
    std::vector<Json> keys;
    keys.reserve(records.size());
    transaction([&] {
        for (Record& r : records)
            keys.push_back(add(table, std::move(r)));
    });
    return keys;
}

void Store::put(std::string_view table, Record record) {
    if (!record.is_object() || !record.contains(key::kId) || record[key::kId].is_null()) {
        add(table, std::move(record));
        return;
    }
    if (journaling() && isSettingsTable(table)) {
        transaction([&] {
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
            updated = [&] {
                m_journalPaused++;
                struct Resume {
                    int& paused;
                    ~Resume() { --paused; }
                } resume{m_journalPaused};
                return update(table, key, fields);
            }();
            if (const std::optional<std::string> after = storedText(table, key); updated && after)
                journalSettingsChange(table, before, *after);
        });
        return updated;
    }
    return write(table, [&] {
        rewritten(table);
        SqliteStatement& select = cached("SELECT data FROM " + quoted(table) + " WHERE id = ?");
        bindKey(select, 1, table, key);
        if (!select.step())
            return false;
        Record record = Json::parse(select.columnText(0));
        select.reset();
        for (auto it = fields.begin(); it != fields.end(); ++it)
            if (it.key() != key::kId)
                record[it.key()] = it.value();
        const LookupSql& lookup = lookupSql(table);
        SqliteStatement& st =
            cached("UPDATE " + quoted(table) + " SET data = ?" + lookup.assignments + " WHERE id = ?");
        const std::string text = record.dump();
        st.bindStatic(1, text);
        lookups::bind(st, 2, table, text);
        bindKey(st, 2 + lookup.count, table, key);
        st.run();
        return true;
    });
}

std::vector<Record> Store::readRecords(SqliteStatement& st) {
    std::vector<Record> out;
    while (st.step()) {
        Record r = Json::parse(st.columnText(0), nullptr, false);
        if (!r.is_object()) {
            // Only a damaged file holds such a record: the read fails whole
            // rather than quietly giving the others as if they were all.
            st.reset();
            throw StoreError("unreadable record: its text is not a JSON object");
        }
        out.push_back(std::move(r));
    }
    st.reset();
    return out;
}

std::optional<Record> Store::get(std::string_view table, const Json& key) {
    requireTable(table);
    SqliteStatement& st = cached("SELECT data FROM " + quoted(table) + " WHERE id = ?");
    bindKey(st, 1, table, key);
    auto rows = readRecords(st);
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

std::vector<Record> Store::all(std::string_view table) {
    requireTable(table);
    return readRecords(cached("SELECT data FROM " + quoted(table) + " ORDER BY id"));
}

int64_t Store::count(std::string_view table) {
    requireTable(table);
    return m_db.scalarInt("SELECT count(*) FROM " + quoted(table));
}

std::vector<Record> Store::where(std::string_view table, std::string_view field, const Json& value) {
    requireTable(table);
    const std::string expr = fieldExpression(table, field);
    if (value.is_null())
        return readRecords(
            cached("SELECT data FROM " + quoted(table) + " WHERE " + expr + " IS NULL ORDER BY id"));
    if (value.is_string() && schema::isIndexedField(table, field) &&
        lookups::mayBeCut(value.get_ref<const std::string&>().size())) {
        // The column holds the start of a long text: the record says the rest.
        const std::string& text = value.get_ref<const std::string&>();
        SqliteStatement& st =
            cached("SELECT data FROM " + quoted(table) + " WHERE " + expr +
                   " = ? AND json_extract(data, '$." + std::string(field) + "') = ? ORDER BY id");
        st.bind(1, lookups::bounded(text)).bind(2, std::string_view(text));
        return readRecords(st);
    }
    SqliteStatement& st = cached("SELECT data FROM " + quoted(table) + " WHERE " + expr + " = ? ORDER BY id");
    bindValue(st, 1, value);
    return readRecords(st);
}

std::vector<Record> Store::orderedBy(std::string_view table, std::string_view field, bool descending) {
    requireTable(table);
    const std::string expr = fieldExpression(table, field);
    std::vector<Record> rows = readRecords(cached("SELECT data FROM " + quoted(table) + " ORDER BY " + expr +
                                                  " COLLATE BINARY" + (descending ? " DESC" : "") + ", id"));
    if (!schema::isIndexedField(table, field))
        return rows;
    // Texts that share the start a column keeps come out in key order: put them
    // in the order of their whole texts.
    const std::string name(field);
    auto whole = [&](const Record& r) -> std::string {
        const auto it = r.find(name);
        if (it == r.end() || it->is_null() || it->is_number() || it->is_boolean())
            return {};
        return it->is_string() ? it->get<std::string>() : it->dump();
    };
    auto longText = [&](const Record& r) {
        const auto it = r.find(name);
        return it != r.end() && (it->is_string() ? lookups::mayBeCut(it->get_ref<const std::string&>().size())
                                                 : (it->is_object() || it->is_array()));
    };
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
            const std::optional<std::string> before = storedText(table, key);
            removed = write(table, [&] {
                rewritten(table);
                SqliteStatement& st = cached("DELETE FROM " + quoted(table) + " WHERE id = ?");
                bindKey(st, 1, table, key);
                st.run();
                return m_db.changes() > 0;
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
        SqliteStatement& st = cached("DELETE FROM " + quoted(table) + " WHERE id = ?");
        bindKey(st, 1, table, key);
        st.run();
        return m_db.changes() > 0;
    });
}

int Store::removeMany(std::string_view table, const std::vector<Json>& keys) {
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
    SqliteStatement& st = cached("SELECT data FROM " + quoted(table) + " WHERE id = ?");
    bindKey(st, 1, table, key);
    std::optional<std::string> text;
    if (st.step())
        text = std::string(st.columnText(0));
    st.reset();
    return text;
}

void Store::journalSettingsChange(std::string_view table, const std::optional<std::string>& before,
                                  const std::string& after) {
    if (before && *before == after)
        return; // saved unchanged: nothing to record
    Json details = Json::object();
    details["before"] = before ? Json::parse(*before, nullptr, false) : Json();
    details["after"] = Json::parse(after, nullptr, false);
    for (auto* side : {&details["before"], &details["after"]})
        if (side->is_discarded())
            *side = nullptr;
    journal({journalActions::settingsChange, {}, std::string(table), Json(1), std::move(details)});
}

void Store::journal(const JournalEntry& entry, const std::optional<JournalUser>& as) {
    const std::optional<JournalUser>& user = as ? as : m_journalUser;
    const QDateTime now = m_journalClock ? m_journalClock->now() : QDateTime::currentDateTimeUtc();
    const std::string at = toIsoUtc(now).toStdString();
    const std::string day = now.toLocalTime().date().toString(Qt::ISODate).toStdString();
    const std::string name = user ? user->name.toStdString() : std::string();
    const std::string summary = entry.summary.toStdString();
    const std::string key = entry.key.is_null()     ? std::string()
                            : entry.key.is_string() ? entry.key.get<std::string>()
                                                    : entry.key.dump();
    const std::string record = entry.record.is_null() ? std::string() : entry.record.dump();
    transaction([&] {
        SqliteStatement& st = cached(
            "INSERT INTO journal (at, day, userId, userName, action, tableName, recordKey, summary, record) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        st.bind(1, std::string_view(at)).bind(2, std::string_view(day));
        if (user && user->id > 0)
            st.bind(3, static_cast<int64_t>(user->id));
        else
            st.bindNull(3);
        st.bind(4, std::string_view(name)).bind(5, entry.action);
        if (entry.table.empty())
            st.bindNull(6);
        else
            st.bind(6, std::string_view(entry.table));
        if (key.empty())
            st.bindNull(7);
        else
            st.bind(7, std::string_view(key));
        st.bind(8, std::string_view(summary));
        if (record.empty())
            st.bindNull(9);
        else
            st.bind(9, std::string_view(record));
        st.run();
        touched("journal");
    });
}

void Store::clear(std::string_view table) {
    write(table, [&] {
        rewritten(table);
        m_db.exec("DELETE FROM " + quoted(table));
        m_nextKeys.erase(std::string(table));
        return 0;
    });
}

} // namespace korivano
