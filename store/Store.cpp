#include "store/Store.h"

#include "host/AppPaths.h"
#include "host/DiagnosticLog.h"
#include "store/Integrity.h"
#include "store/Keys.h"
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

// The members of a record's top level whose written value takes at least
// `bytes`, read from its text without building it: the record may be huge.
std::vector<std::string> largeMembers(std::string_view text, size_t bytes) {
    std::vector<std::string> out;
    size_t i = 0;
    const size_t n = text.size();
    auto skipString = [&] { // at the opening quote; stops after the closing one
        for (++i; i < n; ++i) {
            if (text[i] == '\\')
                ++i;
            else if (text[i] == '"')
                break;
        }
        ++i;
    };
    auto skipSpace = [&] {
        while (i < n && (text[i] == ' ' || text[i] == '\n' || text[i] == '\r' || text[i] == '\t'))
            ++i;
    };
    skipSpace();
    if (i >= n || text[i] != '{')
        return out;
    ++i;
    while (i < n) {
        skipSpace();
        if (i >= n || text[i] != '"')
            break;
        const size_t nameStart = i + 1;
        skipString();
        const std::string_view name = text.substr(nameStart, i - 1 - nameStart);
        skipSpace();
        if (i >= n || text[i] != ':')
            break;
        ++i;
        skipSpace();
        const size_t valueStart = i;
        int depth = 0;
        while (i < n) {
            const char c = text[i];
            if (c == '"') {
                skipString();
                if (depth == 0)
                    break;
                continue;
            }
            if (c == '{' || c == '[')
                ++depth;
            else if (c == '}' || c == ']') {
                if (depth == 0)
                    break;
                if (--depth == 0) {
                    ++i;
                    break;
                }
            } else if (c == ',' && depth == 0)
                break;
            ++i;
        }
        if (i - valueStart >= bytes)
            out.emplace_back(name);
        skipSpace();
        if (i >= n || text[i] != ',')
            break;
        ++i;
    }
    return out;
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
    if (!schema::isTable(table))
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

void Store::suspendIndexes(std::string_view table, const std::vector<std::string>& fields) {
    std::vector<std::pair<std::string, std::string>> indexes;
    {
        SqliteStatement st = m_db.prepare(
            "SELECT DISTINCT s.name, s.sql FROM sqlite_schema AS s, pragma_index_info(s.name) AS c "
            "WHERE s.type = 'index' AND s.tbl_name = ? AND s.sql IS NOT NULL AND c.name = ?");
        for (const std::string& field : fields) {
            st.bind(1, table).bind(2, std::string_view(field));
            while (st.step())
                indexes.emplace_back(st.columnText(0), st.columnText(1));
            st.reset();
        }
    }
    auto& suspended = m_suspendedIndexes[std::string(table)];
    for (auto& index : indexes) {
        if (std::any_of(suspended.begin(), suspended.end(),
                        [&](const auto& s) { return s.first == index.first; }))
            continue;
        m_db.exec("DROP INDEX \"" + index.first + "\"");
        suspended.push_back(std::move(index));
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
    // Every later insert whose search in an index passes a key longer than a
    // page reads that key whole from its overflow pages: a restore with one
    // customer name of 100 MiB took seconds per following customer. Within a
    // group of many writes, the indexes over such a field are dropped before
    // the record goes in and built again, in one sorted pass, just before the
    // group commits.
    constexpr size_t kLargeRecord = size_t(1) << 20;
    constexpr size_t kLargeKey = 512;
    if (m_inCallerGroup && data.size() >= kLargeRecord)
        if (const auto fields = largeMembers(data, kLargeKey); !fields.empty())
            suspendIndexes(table, fields);
    const std::string sql = "INSERT INTO " + quoted(table) + " (id, data) VALUES (?, ?)" +
                            (replace ? " ON CONFLICT(id) DO UPDATE SET data = excluded.data" : "");
    SqliteStatement& st = cached(sql);
    bindKey(st, 1, table, key);
    st.bindStatic(2, std::string_view(data)); // data outlives the statement's run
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
            std::string sql = "INSERT INTO " + quoted(table) + " (id, data) VALUES (?, ?)";
            for (size_t k = 1; k < n; ++k)
                sql += ", (?, ?)";
            SqliteStatement& st = cached(sql);
            for (size_t k = 0; k < n; ++k) {
                const Json key = keyText(table, texts[i + k]);
                st.bind(static_cast<int>(2 * k + 1), key.get<int64_t>());
                st.bind(static_cast<int>(2 * k + 2), std::string_view(texts[i + k]));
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
    return write(table, [&] {
        SqliteStatement& select = cached("SELECT data FROM " + quoted(table) + " WHERE id = ?");
        bindKey(select, 1, table, key);
        if (!select.step())
            return false;
        Record record = Json::parse(select.columnText(0));
        select.reset();
        for (auto it = fields.begin(); it != fields.end(); ++it)
            if (it.key() != key::kId)
                record[it.key()] = it.value();
        SqliteStatement& st = cached("UPDATE " + quoted(table) + " SET data = ? WHERE id = ?");
        st.bind(1, record.dump());
        bindKey(st, 2, table, key);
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
    SqliteStatement& st = cached("SELECT data FROM " + quoted(table) + " WHERE " + expr + " = ? ORDER BY id");
    bindValue(st, 1, value);
    return readRecords(st);
}

std::vector<Record> Store::orderedBy(std::string_view table, std::string_view field, bool descending) {
    requireTable(table);
    const std::string expr = fieldExpression(table, field);
    return readRecords(cached("SELECT data FROM " + quoted(table) + " ORDER BY " + expr + " COLLATE BINARY" +
                              (descending ? " DESC" : "") + ", id"));
}

std::optional<Record> Store::findUsername(const QString& username) {
    const QString wanted = username.toCaseFolded();
    for (Record& account : all(table::kUserAccounts))
        if (textField(account, key::kUsername).toCaseFolded() == wanted)
            return std::move(account);
    return std::nullopt;
}

bool Store::remove(std::string_view table, const Json& key) {
    return write(table, [&] {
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

void Store::clear(std::string_view table) {
    write(table, [&] {
        m_db.exec("DELETE FROM " + quoted(table));
        m_nextKeys.erase(std::string(table));
        return 0;
    });
}

} // namespace korivano
