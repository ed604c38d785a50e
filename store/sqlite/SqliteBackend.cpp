#include "store/sqlite/SqliteBackend.h"

#include "host/DiagnosticLog.h"
#include "store/Integrity.h"
#include "store/Keys.h"
#include "store/Lookups.h"
#include "store/Schema.h"
#include "store/Store.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace korivano {

namespace {

std::string quoted(std::string_view name) {
    return "\"" + std::string(name) + "\"";
}

// Only letters, digits and '_' pass, so a field can end neither the '$.' path nor the quoted SQL
// string it is written into; a name such as a'b is refused.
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

// Booleans are bound as 1 and 0 because json_extract returns true and false as 1 and 0, so the
// comparison can match. Arrays, objects and null bind NULL, which no "= ?" matches; readWhere
// handles null separately.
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

void bindKey(SqliteStatement& st, int index, const StoreKey& key) {
    if (const auto* n = std::get_if<int64_t>(&key))
        st.bind(index, *n);
    else
        st.bind(index, std::get<std::string_view>(key));
}

// The parts of the SQL that write a table's lookup columns beside its record.
struct LookupSql {
    std::string columns;      // , "a", "b"
    std::string placeholders; // , ?, ?
    std::string fromExcluded; // , "a" = excluded."a", …
    std::string assignments;  // , "a" = ?, …
    int count = 0;
};

// Each table's text is built once and kept in a function-local static map. For lookup fields a and
// b, columns is ', "a", "b"', placeholders is ', ?, ?' and count is 2.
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

SqliteBackend::SqliteBackend(const QString& path) {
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
    // A file created just above reads version 0, so it goes through every upgrade step below.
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
    // Versions are applied one by one. For example, stored 3 and current 5 creates and upgrades 4,
    // then 5, then writes 5. A throw at any step rolls the whole upgrade back, leaving version 3.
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
}

SqliteBackend::~SqliteBackend() {
    // Clearing first finalizes every cached statement while the connection is still open, whatever
    // order the members are declared in.
    m_statements.clear();
}

QString SqliteBackend::filePath() const {
    // An empty QString is returned when SQLite gives no name for the main database.
    const char* name = sqlite3_db_filename(m_db.handle(), "main");
    return name ? QFile::decodeName(name) : QString();
}

int SqliteBackend::schemaVersion() {
    return static_cast<int>(m_db.scalarInt("PRAGMA user_version"));
}

// Statements are keyed by their exact SQL text: the first use prepares one, and later uses reset
// it. A caller must not keep a cached statement across another call that asks for the same SQL
// text, since that call resets it.
SqliteStatement& SqliteBackend::cached(const std::string& sql) {
    auto it = m_statements.find(sql);
    if (it == m_statements.end())
        it = m_statements.emplace(sql, SqliteStatement(m_db, sql)).first;
    else
        it->second.reset();
    return it->second;
}

// BEGIN IMMEDIATE takes the write lock at once, so a later write in the group cannot fail for want
// of it. Depth 1 opens SAVEPOINT g1, depth 2 opens g2, and so on.
void SqliteBackend::begin(int depth) {
    if (depth == 0)
        m_db.exec("BEGIN IMMEDIATE");
    else
        m_db.exec("SAVEPOINT g" + std::to_string(depth));
}

void SqliteBackend::commit(int depth, const QSet<QString>&, const std::set<std::string, std::less<>>&,
                           const WriteId&) {
    // RELEASE folds a savepoint into the enclosing level. Only the outermost commit rebuilds
    // deferred indexes, inside the same transaction, and forgets the key counters.
    if (depth > 0) {
        m_db.exec("RELEASE g" + std::to_string(depth));
        return;
    }
    rebuildIndexes();
    m_db.exec("COMMIT");
    m_nextKeys.clear();
}

void SqliteBackend::rollback(int depth) {
    if (depth > 0) {
        const std::string name = "g" + std::to_string(depth);
        // ROLLBACK TO undoes the savepoint's work but leaves it open, hence the RELEASE that
        // follows.
        m_db.exec("ROLLBACK TO " + name);
        m_db.exec("RELEASE " + name);
        return;
    }
    // SQLite may already have ended the transaction itself after some errors, and a ROLLBACK with
    // no transaction open would fail.
    if (!sqlite3_get_autocommit(m_db.handle()))
        m_db.exec("ROLLBACK");
    m_nextKeys.clear();
    m_suspendedIndexes.clear(); // the rollback brought them back
}

// The first call per table reads the AUTOINCREMENT counter and the highest id and starts one above
// the larger; later calls count up in memory. For example, seq 40 and max id 35 give 41, then 42.
// The counter is dropped at commit, rollback or clear.
int64_t SqliteBackend::nextKey(std::string_view table) {
    auto it = m_nextKeys.find(table);
    if (it == m_nextKeys.end()) {
        SqliteStatement& seq = cached("SELECT seq FROM sqlite_sequence WHERE name = ?");
        seq.bind(1, table);
        const int64_t used = seq.step() ? seq.columnInt(0) : 0;
        seq.reset();
        const int64_t highest = m_db.scalarInt("SELECT coalesce(max(id), 0) FROM " + quoted(table));
        it = m_nextKeys.emplace(std::string(table), std::max(used, highest) + 1).first;
    }
    return it->second++;
}

// Drops every explicit index on the table and remembers its name and SQL so the outermost commit
// can recreate it; indexes SQLite creates on its own have NULL sql and stay. A second call for the
// same table finds nothing left to drop.
void SqliteBackend::deferIndexes(std::string_view table) {
    std::vector<std::pair<std::string, std::string>> indexes;
    {
        // The statement's scope ends here, so its read of sqlite_schema is finished before the
        // drops change the schema.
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

// An index is recreated only when it is absent, so one already restored is not created twice.
void SqliteBackend::rebuildIndexes() {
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

// The key binds at index 1, the data at 2 and the lookup values from 3. With replace, an existing
// id has its data and lookup columns updated; without it, SQLite rejects a duplicate id.
void SqliteBackend::insert(std::string_view table, const StoreKey& key, const std::string& data,
                           bool replace) {
    const LookupSql& lookup = lookupSql(table);
    const std::string sql =
        "INSERT INTO " + quoted(table) + " (id, data" + lookup.columns + ") VALUES (?, ?" +
        lookup.placeholders + ")" +
        (replace ? " ON CONFLICT(id) DO UPDATE SET data = excluded.data" + lookup.fromExcluded
                 : std::string());
    SqliteStatement& st = cached(sql);
    bindKey(st, 1, key);
    st.bindStatic(2, std::string_view(data)); // data outlives the statement's run
    lookups::bind(st, 3, table, data);
    st.run();
    // A caller-chosen key at or past the counter moves it on. For example, with the counter at 10,
    // inserting id 15 sets it to 16, so nextKey never hands out 15.
    if (const auto* id = std::get_if<int64_t>(&key)) {
        auto it = m_nextKeys.find(table);
        if (it != m_nextKeys.end() && it->second <= *id)
            it->second = *id + 1;
    }
}

// keys must hold one entry per text. Runs of 64 are used while at least 64 remain, then single
// rows: 150 texts go as 64, 64 and 22 single inserts. Only two SQL shapes are therefore cached per
// table, and duplicate ids are rejected by SQLite.
void SqliteBackend::insertMany(std::string_view table, std::span<const int64_t> keys,
                               std::span<const std::string> texts) {
    // A run of them goes into one statement, which spares the work each
    // statement costs on its own (the key counter's upkeep above all).
    constexpr size_t kRun = 64;
    const LookupSql& lookup = lookupSql(table);
    const std::string row = "(?, ?" + lookup.placeholders + ")";
    for (size_t i = 0; i < texts.size();) {
        const size_t n = texts.size() - i >= kRun ? kRun : 1;
        std::string sql = "INSERT INTO " + quoted(table) + " (id, data" + lookup.columns + ") VALUES " + row;
        for (size_t k = 1; k < n; ++k)
            sql += ", " + row;
        SqliteStatement& st = cached(sql);
        const int width = 2 + lookup.count;
        for (size_t k = 0; k < n; ++k) {
            // Each row takes width placeholders. With 2 lookup columns, width is 4, and row k = 1
            // binds from index 5.
            const int first = static_cast<int>(k) * width + 1;
            st.bind(first, keys[i + k]);
            st.bindStatic(first + 1, std::string_view(texts[i + k])); // texts outlive the run
            lookups::bind(st, first + 2, table, texts[i + k]);
        }
        st.run();
        i += n;
    }
}

// The data binds at 1, the lookup values from 2, and the key last at 2 + count; with 2 lookups,
// the key binds at 4. A missing key updates nothing and raises no error.
void SqliteBackend::replace(std::string_view table, const StoreKey& key, const std::string& data) {
    const LookupSql& lookup = lookupSql(table);
    SqliteStatement& st =
        cached("UPDATE " + quoted(table) + " SET data = ?" + lookup.assignments + " WHERE id = ?");
    st.bindStatic(1, data);
    lookups::bind(st, 2, table, data);
    bindKey(st, 2 + lookup.count, key);
    st.run();
}

// The statement is reset on both paths, so the cached statement ends its read and is ready for
// reuse even when the reader throws.
void SqliteBackend::readRows(SqliteStatement& st, const RowReader& row) {
    try {
        while (st.step())
            row(st.columnText(0));
    } catch (...) {
        st.reset();
        throw;
    }
    st.reset();
}

bool SqliteBackend::read(std::string_view table, const StoreKey& key, const RowReader& row) {
    SqliteStatement& st = cached("SELECT data FROM " + quoted(table) + " WHERE id = ?");
    bindKey(st, 1, key);
    bool found = false;
    readRows(st, [&](std::string_view data) {
        found = true;
        row(data);
    });
    return found;
}

void SqliteBackend::readAll(std::string_view table, const RowReader& row) {
    readRows(cached("SELECT data FROM " + quoted(table) + " ORDER BY id"), row);
}

int64_t SqliteBackend::count(std::string_view table) {
    return m_db.scalarInt("SELECT count(*) FROM " + quoted(table));
}

// There are three cases. A null value uses IS NULL, which also matches records whose JSON lacks
// the field. A long string in an indexed column compares the column's shortened start, then the
// full text in the record. Anything else uses plain equality on the bound value.
void SqliteBackend::readWhere(std::string_view table, std::string_view field, const Json& value,
                              const RowReader& row) {
    const std::string expr = fieldExpression(table, field);
    if (value.is_null()) {
        readRows(cached("SELECT data FROM " + quoted(table) + " WHERE " + expr + " IS NULL ORDER BY id"),
                 row);
        return;
    }
    if (value.is_string() && schema::isIndexedField(table, field) &&
        lookups::mayBeCut(value.get_ref<const std::string&>().size())) {
        // The column holds the start of a long text: the record says the rest.
        const std::string& text = value.get_ref<const std::string&>();
        SqliteStatement& st =
            cached("SELECT data FROM " + quoted(table) + " WHERE " + expr +
                   " = ? AND json_extract(data, '$." + std::string(field) + "') = ? ORDER BY id");
        st.bind(1, lookups::bounded(text)).bind(2, std::string_view(text));
        readRows(st, row);
        return;
    }
    SqliteStatement& st = cached("SELECT data FROM " + quoted(table) + " WHERE " + expr + " = ? ORDER BY id");
    bindValue(st, 1, value);
    readRows(st, row);
}

// Ordering is by byte value and then by id, so equal values keep key order. For indexed fields,
// the column's stored start of text decides the order, as ordersByTextStart reports.
void SqliteBackend::readOrdered(std::string_view table, std::string_view field, bool descending,
                                const RowReader& row) {
    const std::string expr = fieldExpression(table, field);
    readRows(cached("SELECT data FROM " + quoted(table) + " ORDER BY " + expr + " COLLATE BINARY" +
                    (descending ? " DESC" : "") + ", id"),
             row);
}

bool SqliteBackend::ordersByTextStart(std::string_view table, std::string_view field) const {
    return schema::isIndexedField(table, field);
}

bool SqliteBackend::remove(std::string_view table, const StoreKey& key) {
    SqliteStatement& st = cached("DELETE FROM " + quoted(table) + " WHERE id = ?");
    bindKey(st, 1, key);
    st.run();
    // changes() counts the rows of the last statement, so true means a row with that key existed
    // and was deleted.
    return m_db.changes() > 0;
}

void SqliteBackend::clear(std::string_view table) {
    m_db.exec("DELETE FROM " + quoted(table));
    // Forgetting the counter makes the next nextKey read the table's counter and highest id again.
    m_nextKeys.erase(std::string(table));
}

// Each optional part binds NULL when it is absent. The new line's rowid is returned.
int64_t SqliteBackend::insertJournal(const JournalLine& line) {
    SqliteStatement& st = cached(
        "INSERT INTO journal (at, day, userId, userName, action, tableName, recordKey, summary, record) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    st.bind(1, std::string_view(line.at)).bind(2, std::string_view(line.day));
    if (line.userId)
        st.bind(3, *line.userId);
    else
        st.bindNull(3);
    st.bind(4, std::string_view(line.userName)).bind(5, line.action);
    auto optional = [&](int index, const std::optional<std::string>& text) {
        if (text)
            st.bind(index, std::string_view(*text));
        else
            st.bindNull(index);
    };
    optional(6, line.table);
    optional(7, line.key);
    st.bind(8, std::string_view(line.summary));
    optional(9, line.record);
    st.run();
    return m_db.lastInsertRowId();
}

void SqliteBackend::putJournalRun(int64_t entryId, int64_t count, const std::string& lastAt) {
    // INSERT OR REPLACE overwrites a row whose unique key conflicts instead of failing.
    cached("INSERT OR REPLACE INTO journalRuns (entryId, count, lastAt) VALUES (?, ?, ?)")
        .bind(1, entryId)
        .bind(2, count)
        .bind(3, std::string_view(lastAt))
        .run();
}

} // namespace korivano
