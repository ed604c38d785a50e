#include "store/Journal.h"

#include "host/Clock.h"
#include "store/Store.h"
#include "store/pg/PgConnection.h"
#include "store/pg/PgRoles.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace korivano::journal {

namespace {

QString text(const SqliteStatement& st, int column) {
    const std::string_view t = st.columnText(column);
    return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
}

// The WHERE clause of a filter and its parameters, in order.
struct Where {
    std::string sql;
    std::vector<std::string> values;
};

// shared: a PostgreSQL server's SQL ($1, $2… and a search that ignores case
// as the local file's LIKE does).
Where where(const JournalFilter& filter, bool shared = false) {
    Where w;
    auto next = [&] { return shared ? "$" + std::to_string(w.values.size() + 1) : std::string("?"); };
    auto add = [&](const char* column, const QString& value) {
        w.sql += w.sql.empty() ? " WHERE " : " AND ";
        w.sql += std::string(column) + " = " + next();
        w.values.push_back(value.toStdString());
    };
    if (!filter.action.isEmpty())
        add("action", filter.action);
    if (!filter.userName.isEmpty())
        add("userName", filter.userName);
    if (!filter.day.isEmpty())
        add("day", filter.day);
    const QString search = filter.search.trimmed();
    if (!search.isEmpty()) {
        QString pattern = search;
        pattern.replace(u'\\', QStringLiteral("\\\\"))
            .replace(u'%', QStringLiteral("\\%"))
            .replace(u'_', QStringLiteral("\\_"));
        pattern = u'%' + pattern + u'%';
        w.sql += w.sql.empty() ? " WHERE " : " AND ";
        const std::string like = shared ? " ILIKE " : " LIKE ";
        w.sql += "(";
        for (const char* column : {"userName", "summary", "coalesce(record, '')"}) {
            w.sql += std::string(w.sql.back() != '(' ? " OR " : "") + column + like + next() + " ESCAPE '\\'";
            w.values.push_back(pattern.toStdString());
        }
        w.sql += ")";
    }
    return w;
}

constexpr char kColumns[] = "id, at, day, userId, userName, action, tableName, recordKey, summary, record";

JournalRow row(const PgResult& r, int i) {
    JournalRow out;
    out.id = r.toInt64(i, 0);
    out.at = r.string(i, 1);
    out.day = r.string(i, 2);
    out.userId = r.isNull(i, 3) ? 0 : r.toInt64(i, 3);
    out.userName = r.string(i, 4);
    out.action = r.string(i, 5);
    out.table = r.string(i, 6);
    out.key = r.string(i, 7);
    out.summary = r.string(i, 8);
    out.record = r.string(i, 9);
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
    return r;
}

} // namespace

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
    if (PgConnection* pg = store.pg()) {
        Where w = where(filter, true);
        if (beforeId > 0) {
            w.sql += w.sql.empty() ? " WHERE " : " AND ";
            w.sql += "id < " + std::to_string(beforeId);
        }
        const PgResult r = pg->exec(std::string("SELECT ") + kColumns + " FROM journal" + w.sql +
                                        " ORDER BY id DESC LIMIT " + std::to_string(std::max(0, limit)),
                                    params(w));
        std::vector<JournalRow> rows;
        for (int i = 0; i < r.rows(); ++i)
            rows.push_back(row(r, i));
        return rows;
    }
    Where w = where(filter);
    if (beforeId > 0) {
        w.sql += w.sql.empty() ? " WHERE " : " AND ";
        w.sql += "id < " + std::to_string(beforeId);
    }
    SqliteStatement st = store.db().prepare(std::string("SELECT ") + kColumns + " FROM journal" + w.sql +
                                            " ORDER BY id DESC LIMIT " + std::to_string(std::max(0, limit)));
    for (size_t i = 0; i < w.values.size(); ++i)
        st.bind(static_cast<int>(i) + 1, std::string_view(w.values[i]));
    std::vector<JournalRow> rows;
    while (st.step())
        rows.push_back(row(st));
    return rows;
}

int64_t count(Store& store, const JournalFilter& filter, int64_t upTo) {
    const Where w = where(filter, store.pg() != nullptr);
    if (PgConnection* pg = store.pg())
        return pg
            ->exec(upTo == INT64_MAX ? "SELECT count(*) FROM journal" + w.sql
                                     : "SELECT count(*) FROM (SELECT 1 FROM journal" + w.sql + " LIMIT " +
                                           std::to_string(std::max<int64_t>(0, upTo)) + ") AS j",
                   params(w))
            .toInt64(0, 0);
    SqliteStatement st = store.db().prepare(
        upTo == INT64_MAX ? "SELECT count(*) FROM journal" + w.sql
                          : "SELECT count(*) FROM (SELECT 1 FROM journal" + w.sql + " LIMIT " +
                                std::to_string(std::max<int64_t>(0, upTo)) + ")");
    for (size_t i = 0; i < w.values.size(); ++i)
        st.bind(static_cast<int>(i) + 1, std::string_view(w.values[i]));
    return st.step() ? st.columnInt(0) : 0;
}

std::optional<JournalRow> entry(Store& store, qint64 id) {
    if (PgConnection* pg = store.pg()) {
        const PgResult r =
            pg->exec(std::string("SELECT ") + kColumns + " FROM journal WHERE id = $1", {std::to_string(id)});
        if (r.rows() == 0)
            return std::nullopt;
        return row(r, 0);
    }
    SqliteStatement st = store.db().prepare(std::string("SELECT ") + kColumns + " FROM journal WHERE id = ?");
    st.bind(1, static_cast<int64_t>(id));
    if (!st.step())
        return std::nullopt;
    return row(st);
}

QStringList userNames(Store& store) {
    if (PgConnection* pg = store.pg()) {
        const PgResult r =
            pg->exec("SELECT userName FROM journal GROUP BY userName ORDER BY userName COLLATE \"C\"");
        QStringList names;
        for (int i = 0; i < r.rows(); ++i)
            names << r.string(i, 0);
        return names;
    }
    SqliteStatement st = store.db().prepare("SELECT DISTINCT userName FROM journal ORDER BY userName");
    QStringList names;
    while (st.step())
        names << text(st, 0);
    return names;
}

int prune(Store& store, const QDateTime& now) {
    // By local day, which has an index: a day more or less is within the margin kept.
    const std::string limit =
        now.toLocalTime().date().addDays(-kKeptDays).toString(Qt::ISODate).toStdString();
    if (PgConnection* pg = store.pg())
        return pgRoles::pruneJournal(*pg, limit);
    SqliteStatement st = store.db().prepare("DELETE FROM journal WHERE day < ?");
    st.bind(1, std::string_view(limit));
    st.run();
    return store.db().changes();
}

} // namespace korivano::journal
