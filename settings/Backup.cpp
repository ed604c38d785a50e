#include "settings/Backup.h"

#include "host/Clock.h"
#include "host/DiagnosticLog.h"
#include "settings/JsonLayout.h"
#include "store/Seed.h"
#include "store/Store.h"

#include <QSet>

#include <algorithm>
#include <optional>
#include <set>
#include <vector>

namespace korivano {

namespace {

constexpr int kMaxDepth = 64; // records of the application are a few levels deep

bool isTableName(std::string_view name) {
    return std::find(backup::kTables.begin(), backup::kTables.end(), name) != backup::kTables.end();
}

std::string_view tableName(std::string_view name) {
    return *std::find(backup::kTables.begin(), backup::kTables.end(), name);
}

void appendHead(std::string& out, const QDateTime& exportedAt) {
    out += "{\n  \"version\": ";
    out += std::to_string(backup::kFormatVersion);
    out += ",\n  \"appName\": ";
    jsonLayout::appendString(out, backup::kAppName);
    out += ",\n  \"exportedAt\": ";
    jsonLayout::appendString(out, toIsoUtc(exportedAt).toStdString());
}

// Writes the records of a backup into the store, inside the caller's transaction.
class Restorer {
public:
    explicit Restorer(Store& store)
        : m_store(store) {
        for (std::string_view table : backup::kTables)
            if (table != "userAccounts")
                m_store.clear(table);
    }

    void record(std::string_view table, Json&& record) {
        if (!record.is_object())
            throw BackupError("a record of " + std::string(table) + " is not an object");
        jsonLayout::normaliseNumbers(record);
        const auto key = record.find("id");
        if (key == record.end())
            throw BackupError("a record of " + std::string(table) + " has no id");
        if (table == "serviceItems") {
            if (!key->is_string() || key->get_ref<const std::string&>().empty())
                throw BackupError("a record of serviceItems has an id that is not a text: " + key->dump());
        } else if (!key->is_number_integer() || key->get<int64_t>() < 1 ||
                   key->get<int64_t>() > (int64_t(1) << 53) - 1) {
            // Keys the store counts on: later keys continue above every restored one.
            throw BackupError("a record of " + std::string(table) + " has an unusable id: " + key->dump());
        }
        if (table == "userAccounts" && !m_accountsCleared) {
            // Accounts are replaced only by a backup that holds some.
            m_store.clear("userAccounts");
            m_accountsCleared = true;
        }
        m_store.put(table, std::move(record));
    }

    void finish() {
        // The store's unique index compares user names exactly; logins ignore case.
        QSet<QString> names;
        for (const Record& account : m_store.all("userAccounts")) {
            const QString name = textField(account, "username").toCaseFolded();
            if (names.contains(name))
                throw BackupError("two accounts share the user name " + name.toStdString());
            names.insert(name);
        }
    }

private:
    Store& m_store;
    bool m_accountsCleared = false;
};

// Reads the file's events and hands each record to the restorer as soon as it is
// complete, so only one record at a time is held as an object.
class RestoreReader {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    explicit RestoreReader(Restorer& restorer)
        : m_restorer(restorer) {}

    std::string error;
    std::optional<std::string> appName;

    bool null() { return scalar(Json()); }
    bool boolean(bool v) { return scalar(Json(v)); }
    bool number_integer(number_integer_t v) { return scalar(Json(v)); }
    bool number_unsigned(number_unsigned_t v) { return scalar(Json(v)); }
    bool number_float(number_float_t v, const string_t&) { return scalar(Json(v)); }
    bool string(string_t& v) {
        if (m_depth == 1 && m_member == "appName")
            appName = v;
        return scalar(Json(std::move(v)));
    }
    bool binary(binary_t&) { return fail("binary value"); }

    bool key(string_t& k) {
        if (m_depth == 1) {
            if ((isTableName(k) || k == "appName") && !m_seen.insert(k).second)
                return fail("the member " + k + " appears twice");
            m_member = std::move(k);
        } else if (!m_stack.empty()) {
            m_key = std::move(k);
        }
        return true;
    }

    bool start_object(std::size_t) { return open(true); }
    bool start_array(std::size_t) { return open(false); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
        return fail("not valid JSON at byte " + std::to_string(position) + ": " + e.what());
    }

private:
    bool fail(std::string why) {
        if (error.empty())
            error = std::move(why);
        return false;
    }

    bool open(bool object) {
        if (++m_depth > kMaxDepth)
            return fail("nested too deeply");
        if (m_depth == 1) {
            if (!object)
                return fail(backup::wrongApp.toStdString());
            return true;
        }
        if (m_depth == 2 && !object && isTableName(m_member)) {
            m_table = tableName(m_member);
            return true;
        }
        if (m_depth == 3 && !m_table.empty()) {
            if (!object)
                return fail("a record of " + std::string(m_table) + " is not an object");
            m_record = Json::object();
            m_stack.push_back(&m_record);
            return true;
        }
        if (!m_stack.empty())
            m_stack.push_back(add(object ? Json::object() : Json::array()));
        return true;
    }

    bool close() {
        if (!m_stack.empty()) {
            m_stack.pop_back();
            if (m_stack.empty()) {
                try {
                    m_restorer.record(m_table, std::move(m_record));
                } catch (const std::exception& e) {
                    return fail(e.what());
                }
            }
        } else if (m_depth == 2) {
            m_table = {};
        }
        --m_depth;
        return true;
    }

    bool scalar(Json&& value) {
        if (m_depth == 0)
            return fail(backup::wrongApp.toStdString());
        if (!m_stack.empty()) {
            add(std::move(value));
            return true;
        }
        if (m_depth == 2 && !m_table.empty())
            return fail("a record of " + std::string(m_table) + " is not an object");
        return true;
    }

    Json* add(Json&& value) {
        Json& parent = *m_stack.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        Json& slot = parent[m_key];
        slot = std::move(value);
        return &slot;
    }

    Restorer& m_restorer;
    int m_depth = 0;
    std::string m_member;
    std::string m_key;
    std::string_view m_table; // the table whose array is being read
    std::set<std::string> m_seen;
    Json m_record;
    std::vector<Json*> m_stack; // containers of the record being read
};

} // namespace

QString backup::defaultFileName(const QDateTime& now) {
    return QStringLiteral("Sauvegarde_KORIVANO_") +
           now.toLocalTime().toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".json");
}

Json buildBackup(Store& store, const QDateTime& exportedAt) {
    Json out = Json::object();
    out["version"] = backup::kFormatVersion;
    out["appName"] = backup::kAppName;
    out["exportedAt"] = toIsoUtc(exportedAt).toStdString();
    for (std::string_view table : backup::kTables) {
        Json records = Json::array();
        for (Record& r : store.all(table))
            records.push_back(std::move(r));
        out[std::string(table)] = std::move(records);
    }
    return out;
}

std::string backupText(Store& store, const QDateTime& exportedAt) {
    std::string out;
    // The layout adds about half again to the stored text; reserving it at once
    // spares the copies of a growing buffer.
    std::string sum = "SELECT 0";
    for (std::string_view table : backup::kTables)
        sum += " + (SELECT coalesce(sum(length(data)), 0) FROM \"" + std::string(table) + "\")";
    const int64_t stored = store.db().scalarInt(sum);
    out.reserve(static_cast<size_t>(stored) * 8 / 5 + 65536);
    appendHead(out, exportedAt);
    for (std::string_view table : backup::kTables) {
        out += ",\n  ";
        jsonLayout::appendString(out, table);
        out += ": [";
        SqliteStatement st =
            store.db().prepare("SELECT data FROM \"" + std::string(table) + "\" ORDER BY id");
        bool any = false;
        while (st.step()) {
            const size_t before = out.size();
            out += any ? ",\n    " : "\n    ";
            if (jsonLayout::appendStoredRecord(out, st.columnText(0), 2)) {
                any = true;
                continue;
            }
            // Not the compact text the store writes: read it the slow way.
            const Json record = Json::parse(st.columnText(0), nullptr, false);
            if (record.is_object()) {
                jsonLayout::appendValue(out, record, 2);
                any = true;
            } else {
                out.resize(before);
                diagnosticLog::write(QStringLiteral("Sauvegarde : enregistrement illisible ignoré dans ") +
                                     QString::fromUtf8(table.data(), static_cast<qsizetype>(table.size())));
            }
        }
        out += any ? "\n  ]" : "]";
    }
    out += "\n}";
    return out;
}

std::string backupText(const Json& backup) {
    std::string out;
    jsonLayout::appendValue(out, backup, 0);
    return out;
}

void applyBackup(Store& store, const Json& backup, const QDateTime& now) {
    const auto app = backup.is_object() ? backup.find("appName") : backup.end();
    if (!backup.is_object() || app == backup.end() || *app != backup::kAppName)
        throw BackupError(backup::wrongApp.toStdString());
    store.transaction([&] {
        Restorer restorer(store);
        for (std::string_view table : backup::kTables) {
            const auto it = backup.find(table);
            if (it == backup.end() || !it->is_array())
                continue;
            for (const Json& record : *it)
                restorer.record(table, Json(record));
        }
        restorer.finish();
        seedDefaults(store, now, now);
    });
}

void applyBackupText(Store& store, std::string_view text, const QDateTime& now) {
    if (static_cast<qint64>(text.size()) > backup::kMaxFileBytes)
        throw BackupError("file of " + std::to_string(text.size()) + " bytes, larger than any backup");
    // A byte-order mark is not JSON: the file picker drops it, the text of a file read as it is keeps it.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        throw BackupError("not valid JSON: the text begins with a byte-order mark");
    store.transaction([&] {
        Restorer restorer(store);
        RestoreReader reader(restorer);
        if (!Json::sax_parse(text, &reader))
            throw BackupError(reader.error.empty() ? std::string("not valid JSON") : reader.error);
        if (reader.appName != std::string(backup::kAppName))
            throw BackupError(backup::wrongApp.toStdString());
        restorer.finish();
        seedDefaults(store, now, now);
    });
}

} // namespace korivano
