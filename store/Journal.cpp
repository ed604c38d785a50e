/*
 * Reads, counts and prunes the journal on either the shared PostgreSQL server or the local SQLite
 * file. Each query is built from one column list and one filter clause, so both back ends return
 * rows in the same shape. where() turns a JournalFilter into a WHERE clause, using ? or $1, $2… on
 * the server, plus a list of values bound in the same order. read() pages downward by id, count()
 * can stop early and entry() fetches one row. accounts() merges current user accounts with ids
 * only the journal still names, and prune() deletes all but the newest entries, with their runs,
 * in one transaction.
 */
#include "store/Journal.h"

#include "store/Keys.h"
#include "store/Records.h"
#include "store/Store.h"
#include "store/pg/PgConnection.h"
#include "store/pg/PgRoles.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>

namespace korivano::journal {

namespace {

// Takes the column's UTF-8 bytes with their length, so the text needs no terminator.
QString text(const SqliteStatement& st, int column) {
    const std::string_view t = st.columnText(column);
    return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
}

// The user name as it may be shown: a failed login written before it named
// accounts only kept whatever was typed, perhaps a password. Read, never rewritten.
constexpr char kShownName[] =
    "(CASE WHEN j.userId IS NULL AND j.action = 'loginFailed' THEN '' ELSE j.userName END)";

// The WHERE clause of a filter and its parameters, in order.
struct Where {
    std::string sql;
    std::vector<std::string> values;
};

// The accounts whose current name holds text, ignoring case.
std::vector<qint64> accountsNamed(Store& store, const QString& text) {
    std::vector<qint64> ids;
    for (const Record& account : store.all(table::kUserAccounts)) {
        const Json key = account.value(key::kId, Json());
        if (key.is_number_integer() &&
            accountName(textField(account, key::kFullName), textField(account, key::kUsername))
                .contains(text, Qt::CaseInsensitive))
            ids.push_back(key.get<qint64>());
    }
    return ids;
}

// shared: a PostgreSQL server's SQL ($1, $2… and a search that ignores case
// as the local file's LIKE does).
Where where(Store& store, const JournalFilter& filter, bool shared = false) {
    Where w;
    // next() is called before its value is pushed, so with two values already held it gives $3.
    auto next = [&] { return shared ? "$" + std::to_string(w.values.size() + 1) : std::string("?"); };
    auto clause = [&](const std::string& sql) {
        w.sql += w.sql.empty() ? " WHERE " : " AND ";
        w.sql += sql;
    };
    auto add = [&](const char* column, const QString& value) {
        clause(std::string(column) + " = " + next());
        w.values.push_back(value.toStdString());
    };
    if (!filter.action.isEmpty())
        add("j.action", filter.action);
    // kUnknownName selects failed logins with no account, whose shown name is blanked. A positive
    // id is written into the SQL as a number; zero or any other negative value adds no condition.
    if (filter.userId == kUnknownName)
        clause("j.userId IS NULL AND j.action = 'loginFailed'");
    else if (filter.userId > 0)
        clause("j.userId = " + std::to_string(filter.userId));
    if (!filter.day.isEmpty())
        add("j.day", filter.day);
    const QString search = filter.search.trimmed();
    if (!search.isEmpty()) {
        QString pattern = search;
        // The backslash is escaped first so the escapes added for % and _ are not doubled. For
        // example, 50%_a becomes %50\%\_a% and matches those characters literally.
        pattern.replace(u'\\', QStringLiteral("\\\\"))
            .replace(u'%', QStringLiteral("\\%"))
            .replace(u'_', QStringLiteral("\\_"));
        pattern = u'%' + pattern + u'%';
        const std::string like = shared ? " ILIKE " : " LIKE ";
        std::string any = "(";
        // One placeholder and one copy of the pattern per column: the shown name, the summary and
        // the record, where a missing record counts as empty.
        for (const char* column : {kShownName, "j.summary", "coalesce(j.record, '')"}) {
            any += std::string(any.size() > 1 ? " OR " : "") + column + like + next() + " ESCAPE '\\'";
            w.values.push_back(pattern.toStdString());
        }
        // An account is found under its current name too.
        for (qint64 id : accountsNamed(store, search))
            any += " OR j.userId = " + std::to_string(id);
        clause(any + ")");
    }
    return w;
}

// The left join keeps entries that have no run row; their run count reads as null.
constexpr char kFrom[] = " FROM journal AS j LEFT JOIN journalRuns AS r ON r.entryId = j.id";

// The column order is the one both row() readers use by index, so a change here must move them
// too.
std::string columns() {
    return std::string("SELECT j.id, j.at, j.day, j.userId, ") + kShownName +
           ", j.action, j.tableName, j.recordKey, j.summary, j.record, r.count, r.lastAt";
}

JournalRow row(const PgResult& r, int i) {
    JournalRow out;
    out.id = r.toInt64(i, 0);
    out.at = r.string(i, 1);
    out.day = r.string(i, 2);
    // A null userId reads as 0, and a missing run count reads as 1, meaning the entry stands once.
    out.userId = r.isNull(i, 3) ? 0 : r.toInt64(i, 3);
    out.userName = r.string(i, 4);
    out.action = r.string(i, 5);
    out.table = r.string(i, 6);
    out.key = r.string(i, 7);
    out.summary = r.string(i, 8);
    out.record = r.string(i, 9);
    out.count = r.isNull(i, 10) ? 1 : r.toInt64(i, 10);
    out.lastAt = r.string(i, 11);
    return out;
}

PgParams params(const Where& w) {
    return PgParams(w.values.begin(), w.values.end());
}

JournalRow row(const SqliteStatement& st) {
    JournalRow r;
    r.id = st.columnInt(0);
    r.at = text(st, 1);
    r.day = text(st, 2);
    r.userId = st.isNull(3) ? 0 : st.columnInt(3);
    r.userName = text(st, 4);
    r.action = text(st, 5);
    r.table = text(st, 6);
    r.key = text(st, 7);
    r.summary = text(st, 8);
    r.record = text(st, 9);
    r.count = st.isNull(10) ? 1 : st.columnInt(10);
    r.lastAt = text(st, 11);
    return r;
}

} // namespace

// A linear look over the nine names; any other table name gives false.
bool journalsDeletionsOf(std::string_view table) {
    static constexpr std::array<std::string_view, 9> kTables = {
        "transactions", "rentals",    "expenses",     "customers",    "products",
        "medias",       "mediaPacks", "serviceItems", "cyberMachines"};
    for (std::string_view t : kTables)
        if (t == table)
            return true;
    return false;
}

std::vector<JournalRow> read(Store& store, const JournalFilter& filter, int limit, qint64 beforeId) {
    // beforeId is added after the filter's values and as a literal, so the placeholder numbering
    // stays the filter's own.
    Where w = where(store, filter, store.pg() != nullptr);
    if (beforeId > 0) {
        w.sql += w.sql.empty() ? " WHERE " : " AND ";
        w.sql += "j.id < " + std::to_string(beforeId);
    }
    // Newest first; a caller pages by passing the smallest id it got as beforeId. A negative limit
    // reads as 0 and returns nothing.
    const std::string sql =
        columns() + kFrom + w.sql + " ORDER BY j.id DESC LIMIT " + std::to_string(std::max(0, limit));
    std::vector<JournalRow> rows;
    if (PgConnection* pg = store.pg()) {
        const PgResult r = pg->exec(sql, params(w));
        for (int i = 0; i < r.rows(); ++i)
            rows.push_back(row(r, i));
        return rows;
    }
    SqliteStatement st = store.db().prepare(sql);
    for (size_t i = 0; i < w.values.size(); ++i)
        st.bind(static_cast<int>(i) + 1, std::string_view(w.values[i]));
    while (st.step())
        rows.push_back(row(st));
    return rows;
}

int64_t count(Store& store, const JournalFilter& filter, int64_t upTo) {
    const Where w = where(store, filter, store.pg() != nullptr);
    // INT64_MAX counts every match. Any other bound wraps the filter in a subquery with LIMIT, so
    // the count stops at upTo: 50 000 matches with upTo 1000 give 1000. A negative bound counts as
    // 0.
    const std::string sql = upTo == INT64_MAX
                                ? "SELECT count(*) FROM journal AS j" + w.sql
                                : "SELECT count(*) FROM (SELECT 1 FROM journal AS j" + w.sql + " LIMIT " +
                                      std::to_string(std::max<int64_t>(0, upTo)) + ") AS c";
    if (PgConnection* pg = store.pg())
        return pg->exec(sql, params(w)).toInt64(0, 0);
    SqliteStatement st = store.db().prepare(sql);
    for (size_t i = 0; i < w.values.size(); ++i)
        st.bind(static_cast<int>(i) + 1, std::string_view(w.values[i]));
    return st.step() ? st.columnInt(0) : 0;
}

std::optional<JournalRow> entry(Store& store, qint64 id) {
    // id is written as a number, so no parameters are bound.
    const std::string sql = columns() + kFrom + " WHERE j.id = " + std::to_string(id);
    if (PgConnection* pg = store.pg()) {
        const PgResult r = pg->exec(sql);
        if (r.rows() == 0)
            return std::nullopt;
        return row(r, 0);
    }
    SqliteStatement st = store.db().prepare(sql);
    if (!st.step())
        return std::nullopt;
    return row(st);
}

QString accountName(const QString& fullName, const QString& username) {
    // A blank full name, even one of only spaces, falls back to the username.
    return fullName.trimmed().isEmpty() ? username : fullName;
}

namespace {
// The accounts the journal names, one index lookup each rather than a walk
// over every entry.
constexpr char kDistinctUsers[] =
    "WITH RECURSIVE u(id) AS (SELECT min(userId) FROM journal UNION ALL SELECT (SELECT min(userId) FROM "
    "journal WHERE userId > u.id) FROM u WHERE u.id IS NOT NULL) SELECT id FROM u WHERE id IS NOT NULL";
} // namespace

std::vector<Account> accounts(Store& store) {
    std::vector<Account> out;
    std::set<qint64> known;
    for (const Record& account : store.all(table::kUserAccounts)) {
        const Json key = account.value(key::kId, Json());
        // Accounts without an integer id are left out of both the list and the known set.
        if (!key.is_number_integer())
            continue;
        out.push_back({key.get<qint64>(),
                       accountName(textField(account, key::kFullName), textField(account, key::kUsername))});
        known.insert(out.back().id);
    }
    // Accounts a restore replaced: the journal still names them.
    std::vector<qint64> gone;
    // Called only for ids no current account has. It gives the name on the newest entry for that
    // id, or an empty name when none is left.
    auto lastName = [&](qint64 id) {
        const std::string sql =
            "SELECT userName FROM journal WHERE userId = " + std::to_string(id) + " ORDER BY id DESC LIMIT 1";
        if (PgConnection* pg = store.pg()) {
            const PgResult r = pg->exec(sql);
            return r.rows() ? r.string(0, 0) : QString();
        }
        SqliteStatement st = store.db().prepare(sql);
        return st.step() ? text(st, 0) : QString();
    };
    // kDistinctUsers walks the userId index one step per distinct id, each step taking the next id
    // above the last.
    if (PgConnection* pg = store.pg()) {
        const PgResult r = pg->exec(kDistinctUsers);
        for (int i = 0; i < r.rows(); ++i)
            gone.push_back(r.toInt64(i, 0));
    } else {
        SqliteStatement st = store.db().prepare(kDistinctUsers);
        while (st.step())
            gone.push_back(st.columnInt(0));
    }
    for (qint64 id : gone)
        if (!known.count(id))
            out.push_back({id, lastName(id)});
    // Sorted by the user's locale. stable_sort keeps current accounts ahead of journal-only ones
    // when their names compare equal.
    std::stable_sort(out.begin(), out.end(), [](const Account& a, const Account& b) {
        return QString::localeAwareCompare(a.name, b.name) < 0;
    });
    return out;
}

int prune(Store& store, int64_t keep) {
    // On a shared database prepared with two roles the counters may not delete
    // from the journal: the owner's function prunes it, keeping kKeptEntries.
    if (PgConnection* pg = store.pg(); pg && pgRoles::hasPruneFunction(*pg))
        return pgRoles::pruneJournal(*pg);
    // A keep below 1 is raised to 1, so the newest entry is never deleted.
    keep = std::max<int64_t>(keep, 1);
    // By key alone, never by a date: the keys grow whatever the clock says.
    auto scalar = [&](const std::string& sql) -> std::optional<int64_t> {
        if (PgConnection* pg = store.pg()) {
            const PgResult r = pg->exec(sql);
            if (r.rows() == 0 || r.isNull(0, 0))
                return std::nullopt;
            return r.toInt64(0, 0);
        }
        SqliteStatement st = store.db().prepare(sql);
        if (!st.step() || st.isNull(0))
            return std::nullopt;
        return st.columnInt(0);
    };
    // Keys are never reused, so fewer than keep apart means fewer than keep
    // entries: the usual opening costs two index lookups.
    const auto first = scalar("SELECT min(id) FROM journal");
    const auto last = scalar("SELECT max(id) FROM journal");
    // Example: keep 1000 with ids 1 to 1000 gives 999 < 1000, so nothing is done. An empty journal
    // gives no min and also stops here.
    if (!first || !last || *last - *first < keep)
        return 0;
    // cut is the id of the keep-th newest entry: ids 1 to 1500 with keep 1000 give cut 501, and
    // the deletes below remove ids 1 to 500.
    const auto cut =
        scalar("SELECT id FROM journal ORDER BY id DESC LIMIT 1 OFFSET " + std::to_string(keep - 1));
    if (!cut)
        return 0;
    const std::string limit = std::to_string(*cut);
    int removed = 0;
    // Runs are deleted before their entries, both inside store.transaction, so no run is left
    // pointing at a removed entry.
    store.transaction([&] {
        if (PgConnection* pg = store.pg()) {
            pg->exec("DELETE FROM journalRuns WHERE entryId < " + limit);
            removed = static_cast<int>(pg->exec("DELETE FROM journal WHERE id < " + limit).affectedRows());
            return;
        }
        store.db().exec("DELETE FROM journalRuns WHERE entryId < " + limit);
        store.db().exec("DELETE FROM journal WHERE id < " + limit);
        // Read right after the journal delete, so the count is of entries, not runs.
        removed = store.db().changes();
    });
    return removed;
}

} // namespace korivano::journal
