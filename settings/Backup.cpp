#include "settings/Backup.h"

#include "core/Barcode.h"
#include "host/Clock.h"
#include "host/DiagnosticLog.h"
#include "settings/JsonLayout.h"
#include "store/Keys.h"
#include "store/Lookups.h"
#include "store/Seed.h"
#include "store/Store.h"
#include "store/Utf8.h"
#include "store/queries/Backup.h"

#include <QHash>
#include <QSet>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace korivano {

namespace {

constexpr int kMaxDepth = 64; // records of the application are a few levels deep

bool isExtraMember(std::string_view name) {
    return std::find(backup::kExtraMembers.begin(), backup::kExtraMembers.end(), name) !=
           backup::kExtraMembers.end();
}

bool isTableName(std::string_view name) {
    return isExtraMember(name) ||
           std::find(backup::kTables.begin(), backup::kTables.end(), name) != backup::kTables.end();
}

std::string_view tableName(std::string_view name) {
    if (isExtraMember(name))
        return *std::find(backup::kExtraMembers.begin(), backup::kExtraMembers.end(), name);
    return *std::find(backup::kTables.begin(), backup::kTables.end(), name);
}

// The tables a backup writes: the twelve, then the closings and the
// withdrawals, each only when there are some.
std::vector<std::string_view> writtenTables(Store& store) {
    std::vector<std::string_view> tables(backup::kTables.begin(), backup::kTables.end());
    for (std::string_view extra : backup::kExtraMembers)
        if (store.count(extra) > 0)
            tables.push_back(extra);
    return tables;
}

// The text of a large backup is tens of megabytes of fresh memory. In huge
// pages it costs a few dozen page faults instead of thousands, and on some
// machines those faults take longer than writing the text itself.
void preferHugePages(std::string& out) {
#ifdef MADV_HUGEPAGE
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(out.data());
    const std::uintptr_t from = (begin + page - 1) / page * page;
    const std::uintptr_t to = (begin + out.capacity()) / page * page;
    if (page > 0 && to > from)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE); // a hint: failing changes nothing
#else
    (void)out;
#endif
}

// Room for a stored record of this size in its layout, which seldom takes more
// than four times the stored text; a short buffer grows by half again.
void reserveRoom(std::string& out, size_t stored) {
    const size_t needed = out.size() + 4 * stored + 4096;
    if (needed <= out.capacity())
        return;
    out.reserve(std::max(needed, out.capacity() + out.capacity() / 2));
    preferHugePages(out);
}

void appendHead(std::string& out, const QDateTime& exportedAt) {
    out += "{\n  \"version\": ";
    out += std::to_string(backup::kFormatVersion);
    out += ",\n  \"appName\": ";
    jsonLayout::appendString(out, backup::kAppName);
    out += ",\n  \"exportedAt\": ";
    jsonLayout::appendString(out, toIsoUtc(exportedAt).toStdString());
}

// Refuses a record the store could not keep under its own key; numbers are
// normalised first, as they are stored.
void checkRecord(std::string_view table, Json& record) {
    if (!record.is_object())
        throw BackupError("a record of " + std::string(table) + " is not an object");
    jsonLayout::normaliseNumbers(record);
    const auto key = record.find(key::kId);
    if (key == record.end())
        throw BackupError("a record of " + std::string(table) + " has no id");
    if (table == table::kServiceItems) {
        if (!key->is_string() || key->get_ref<const std::string&>().empty())
            throw BackupError("a record of serviceItems has an id that is not a text: " + key->dump());
    } else if (!key->is_number_integer() || key->get<int64_t>() < 1 ||
               key->get<int64_t>() > (int64_t(1) << 53) - 1) {
        // Keys the store counts on: later keys continue above every restored one.
        throw BackupError("a record of " + std::string(table) + " has an unusable id: " + key->dump());
    }
}

// The barcodes of a backup's products and media, as they are read: each must
// be one the forms accept, and two items must not stand for the same GTIN (a
// scan would find only one of them). Refused with a message naming the items.
class BarcodeRegister {
public:
    void note(std::string_view table, std::string_view text) {
        const bool product = table == table::kProducts;
        if (!product && table != table::kMedias)
            return;
        const std::optional<std::string> stored = lookups::textMember(text, key::kBarcode);
        if (!stored)
            return;
        const QString code = QString::fromUtf8(stored->data(), static_cast<qsizetype>(stored->size()));
        const QString itemName = QString::fromStdString(
            lookups::textMember(text, product ? key::kName : key::kTitle).value_or(std::string()));
        const QString label = barcodeOwnerLabel(
            QString::fromUtf8(table.data(), static_cast<qsizetype>(table.size())), itemName);
        if (const std::optional<QString> problem = barcodeProblem(code)) {
            QString reason = *problem;
            reason.remove(QStringLiteral("Code-barres refusé : "));
            if (reason.endsWith(QLatin1Char('.')))
                reason.chop(1);
            const QString of =
                (product ? QStringLiteral("du produit « %1 »") : QStringLiteral("du média « %1 »"))
                    .arg(itemName);
            throw BackupError(
                "a barcode of " + std::string(table) + " is refused",
                QStringLiteral("Restauration refusée : le code-barres %1 n’est pas accepté (%2). "
                               "Rien n’a été modifié.")
                    .arg(of, reason));
        }
        const QString shown = normalizedBarcode(code);
        for (const QString& k : barcodeKeysOf(code)) {
            const auto held = m_holders.constFind(k);
            if (held == m_holders.constEnd())
                continue;
            throw BackupError(
                "two items share the barcode key " + k.toStdString(),
                QStringLiteral("Restauration refusée : %1 et %2 ont le même code-barres (%3). Rien "
                               "n’a été modifié.")
                    .arg(*held, label, shown));
        }
        for (const QString& k : barcodeKeysOf(code))
            m_holders.insert(k, label);
    }

private:
    QHash<QString, QString> m_holders; // key → label of its item
};

// Writes the records of a backup into the store, inside the caller's transaction.
class Restorer {
public:
    explicit Restorer(Store& store)
        : m_store(store) {
        // Every table is written whole: its indexes are built once at the end,
        // in one sorted pass each, rather than kept up to date row by row.
        for (std::string_view table : backup::kTables)
            if (table != table::kUserAccounts) {
                m_store.deferIndexes(table);
                m_store.clear(table);
            }
        for (std::string_view extra : backup::kExtraMembers)
            m_store.clear(extra);
    }

    void record(std::string_view table, Json&& record) {
        checkRecord(table, record);
        clearAccountsOnce(table);
        m_store.put(table, std::move(record));
    }

    // A record with a usable key, already written as the store writes records.
    void recordText(std::string_view table, const Json& key, const std::string& text) {
        clearAccountsOnce(table);
        m_store.putText(table, key, text);
    }

    void finish() {
        // The store's unique index compares user names exactly; logins ignore case.
        QSet<QString> names;
        for (const Record& account : m_store.all(table::kUserAccounts)) {
            const QString name = textField(account, key::kUsername).toCaseFolded();
            if (names.contains(name))
                throw BackupError("two accounts share the user name " + name.toStdString());
            names.insert(name);
        }
    }

private:
    void clearAccountsOnce(std::string_view table) {
        if (table == table::kUserAccounts && !m_accountsCleared) {
            // Accounts are replaced only by a backup that holds some.
            m_store.deferIndexes(table::kUserAccounts);
            m_store.clear(table::kUserAccounts);
            m_accountsCleared = true;
        }
    }

    Store& m_store;
    bool m_accountsCleared = false;
};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads the file and hands each record to the restorer as soon as it is read,
// so that only one record at a time is held. A record goes to the store as the
// text the store itself writes, made straight from the file's text; one that
// needs the general rules (a member given twice, an id that is not a plain key)
// is parsed into an object first. Without a restorer the file is only checked.
class BackupReader {
public:
    BackupReader(std::string_view text, Restorer* restorer)
        : m_s(text)
        , m_restorer(restorer) {}

    std::optional<std::string> appName;

    void read() {
        try {
            readBackup();
        } catch (const BackupError&) {
            throw;
        } catch (const nlohmann::json::exception& e) {
            throw BackupError(std::string("not valid JSON: ") + e.what());
        }
    }

private:
    char at() const { return m_i < m_s.size() ? m_s[m_i] : '\0'; }

    void blanks() {
        while (m_i < m_s.size() &&
               (m_s[m_i] == ' ' || m_s[m_i] == '\n' || m_s[m_i] == '\r' || m_s[m_i] == '\t'))
            ++m_i;
    }

    [[noreturn]] void invalid(const char* what) const {
        throw BackupError("not valid JSON at byte " + std::to_string(m_i) + ": " + what);
    }

    void expect(char c) {
        if (at() != c)
            invalid(c == ':' ? "expected :" : "unexpected character");
        ++m_i;
    }

    void readBackup() {
        blanks();
        if (at() != '{') {
            // Valid JSON that is not an object is no backup either.
            if (at() != '[')
                value(nullptr, 1);
            throw BackupError(backup::wrongApp.toStdString());
        }
        ++m_i;
        blanks();
        if (at() == '}') {
            ++m_i;
        } else {
            for (;;) {
                blanks();
                if (at() != '"')
                    invalid("expected a member name");
                std::string member;
                string(nullptr, &member);
                blanks();
                expect(':');
                blanks();
                const bool table = isTableName(member);
                if ((table || member == "appName") && !m_seen.insert(member).second)
                    throw BackupError("the member " + member + " appears twice");
                if (member == "appName" && at() == '"') {
                    std::string name;
                    string(nullptr, &name);
                    appName = std::move(name);
                } else if (table && at() == '[') {
                    records(tableName(member));
                } else {
                    value(nullptr, 2);
                }
                blanks();
                if (at() == ',') {
                    ++m_i;
                    continue;
                }
                expect('}');
                break;
            }
        }
        blanks();
        if (m_i != m_s.size())
            invalid("text after the end");
    }

    void records(std::string_view table) {
        ++m_i;
        blanks();
        if (at() == ']') {
            ++m_i;
            return;
        }
        for (;;) {
            blanks();
            if (at() != '{') {
                value(nullptr, 3); // what is not JSON is said so first
                throw BackupError("a record of " + std::string(table) + " is not an object");
            }
            record(table);
            blanks();
            if (at() == ',') {
                ++m_i;
                continue;
            }
            expect(']');
            return;
        }
    }

    void record(std::string_view table) {
        const size_t start = m_i;
        m_text.clear();
        m_idToken = {};
        m_duplicate = false;
        object(&m_text, 3, true);
        m_codes.note(table, m_text);
        try {
            if (const std::optional<Json> key = plainKey(table)) {
                if (m_restorer)
                    m_restorer->recordText(table, *key, m_text);
            } else if (m_restorer) {
                m_restorer->record(table, Json::parse(m_s.substr(start, m_i - start)));
            } else {
                Json parsed = Json::parse(m_s.substr(start, m_i - start));
                checkRecord(table, parsed);
            }
        } catch (const BackupError&) {
            throw;
        } catch (const std::exception& e) {
            throw BackupError(e.what());
        }
    }

    // The record's key when it is one the store takes as it is: a text without
    // escapes for service items, else a whole number of up to 15 digits from 1 on.
    std::optional<Json> plainKey(std::string_view table) const {
        const std::string_view t = m_idToken;
        if (m_duplicate || t.empty())
            return std::nullopt;
        if (table == table::kServiceItems) {
            if (t.size() > 2 && t.front() == '"' && t.find('\\') == std::string_view::npos)
                return Json(std::string(t.substr(1, t.size() - 2)));
            return std::nullopt;
        }
        if (t.size() > 15 || t.front() == '0' || !std::all_of(t.begin(), t.end(), isDigit))
            return std::nullopt;
        int64_t key = 0;
        std::from_chars(t.data(), t.data() + t.size(), key);
        return Json(key);
    }

    // A value whose container, if it is one, opens at this depth. With out, its
    // text as the store writes it is appended there; without, it is only checked.
    void value(std::string* out, int depth) {
        switch (at()) {
        case '{':
            object(out, depth, false);
            return;
        case '[':
            array(out, depth);
            return;
        case '"':
            string(out, nullptr);
            return;
        case 't':
            word("true", out);
            return;
        case 'f':
            word("false", out);
            return;
        case 'n':
            word("null", out);
            return;
        default:
            number(out);
        }
    }

    void object(std::string* out, int depth, bool isRecord) {
        if (depth > kMaxDepth)
            throw BackupError("nested too deeply");
        ++m_i;
        if (out)
            *out += '{';
        blanks();
        if (at() == '}') {
            ++m_i;
            if (out)
                *out += '}';
            return;
        }
        const size_t keysFrom = m_keys.size();
        for (;;) {
            blanks();
            if (at() != '"')
                invalid("expected a member name");
            const size_t keyAt = out ? out->size() : 0;
            string(out, nullptr);
            bool isId = false;
            if (out) {
                // Written the store's way, equal names have equal texts.
                const size_t length = out->size() - keyAt;
                for (size_t k = keysFrom; k < m_keys.size(); ++k)
                    if (out->compare(m_keys[k].first, m_keys[k].second, *out, keyAt, length) == 0)
                        m_duplicate = true;
                m_keys.emplace_back(keyAt, length);
                isId = isRecord && out->compare(keyAt, length, "\"id\"") == 0;
            }
            blanks();
            expect(':');
            if (out)
                *out += ':';
            blanks();
            const size_t valueAt = m_i;
            value(out, depth + 1);
            if (isId)
                m_idToken = m_s.substr(valueAt, m_i - valueAt);
            blanks();
            if (at() == ',') {
                ++m_i;
                if (out)
                    *out += ',';
                continue;
            }
            expect('}');
            if (out)
                *out += '}';
            break;
        }
        m_keys.resize(keysFrom);
    }

    void array(std::string* out, int depth) {
        if (depth > kMaxDepth)
            throw BackupError("nested too deeply");
        ++m_i;
        if (out)
            *out += '[';
        blanks();
        if (at() == ']') {
            ++m_i;
            if (out)
                *out += ']';
            return;
        }
        for (;;) {
            blanks();
            value(out, depth + 1);
            blanks();
            if (at() == ',') {
                ++m_i;
                if (out)
                    *out += ',';
                continue;
            }
            expect(']');
            if (out)
                *out += ']';
            return;
        }
    }

    void string(std::string* out, std::string* decoded) {
        const size_t start = m_i;
        size_t j = m_i + 1;
        bool escaped = false;
        for (;;) {
            if (j >= m_s.size())
                invalid("unterminated text");
            const auto c = static_cast<unsigned char>(m_s[j]);
            if (c == '"')
                break;
            if (c < 0x20) {
                m_i = j;
                invalid("control character in a text");
            }
            if (c == '\\') {
                escaped = true; // checked whole by the parser below
                j += 2;
                continue;
            }
            if (c < 0x80) {
                ++j;
                continue;
            }
            const size_t length = utf8SequenceLength(m_s, j);
            if (length == 0) {
                m_i = j;
                invalid("invalid UTF-8");
            }
            j += length;
        }
        const std::string_view token = m_s.substr(start, j + 1 - start);
        m_i = j + 1;
        if (!escaped) {
            if (out)
                out->append(token);
            if (decoded)
                decoded->assign(token.substr(1, token.size() - 2));
            return;
        }
        // Escapes other writers chose (\u00e9, \/) are written the store's way.
        const Json text = Json::parse(token, nullptr, false);
        if (!text.is_string())
            invalid("invalid escape in a text");
        if (out)
            jsonLayout::appendString(*out, text.get_ref<const std::string&>());
        if (decoded)
            *decoded = text.get_ref<const std::string&>();
    }

    void word(std::string_view w, std::string* out) {
        if (m_s.substr(m_i, w.size()) != w)
            invalid("expected a value");
        m_i += w.size();
        if (out)
            out->append(w);
    }

    void number(std::string* out) {
        const size_t start = m_i;
        if (at() == '-')
            ++m_i;
        if (at() == '0') {
            ++m_i;
        } else if (isDigit(at())) {
            while (isDigit(at()))
                ++m_i;
        } else {
            invalid("expected a value");
        }
        if (at() == '.') {
            ++m_i;
            if (!isDigit(at()))
                invalid("expected a digit");
            while (isDigit(at()))
                ++m_i;
        }
        if (at() == 'e' || at() == 'E') {
            ++m_i;
            if (at() == '+' || at() == '-')
                ++m_i;
            if (!isDigit(at()))
                invalid("expected a digit");
            while (isDigit(at()))
                ++m_i;
        }
        const std::string_view token = m_s.substr(start, m_i - start);
        // Written even when unused: a number beyond a double is refused, as the parser refuses it.
        m_scratch.clear();
        jsonLayout::appendStoredNumber(out ? *out : m_scratch, token);
    }

    std::string_view m_s;
    size_t m_i = 0;
    Restorer* m_restorer;
    std::set<std::string, std::less<>> m_seen;
    std::string m_text;                            // the record being read, as the store writes it
    std::vector<std::pair<size_t, size_t>> m_keys; // member names of the open objects, in m_text
    std::string_view m_idToken;
    bool m_duplicate = false;
    std::string m_scratch;
    BarcodeRegister m_codes;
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
    for (std::string_view table : writtenTables(store)) {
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
    const qint64 stored = queries::storedRecordBytes(
        store, std::vector<std::string_view>(backup::kTables.begin(), backup::kTables.end()));
    out.reserve(static_cast<size_t>(stored) * 8 / 5 + 65536);
    preferHugePages(out);
    appendHead(out, exportedAt);
    for (std::string_view table : writtenTables(store)) {
        out += ",\n  ";
        jsonLayout::appendString(out, table);
        out += ": [";
        bool any = false;
        queries::recordTextsInKeyOrder(store, table, [&](std::string_view text) {
            reserveRoom(out, text.size());
            const size_t before = out.size();
            out += any ? ",\n    " : "\n    ";
            if (jsonLayout::appendStoredRecord(out, text, 2)) {
                any = true;
                return;
            }
            // Not the compact text the store writes: read it the slow way.
            const Json record = Json::parse(text, nullptr, false);
            if (record.is_object()) {
                jsonLayout::appendValue(out, record, 2);
                any = true;
            } else {
                out.resize(before);
                diagnosticLog::write(QStringLiteral("Sauvegarde : enregistrement illisible ignoré dans ") +
                                     QString::fromUtf8(table.data(), static_cast<qsizetype>(table.size())));
            }
        });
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
        BarcodeRegister codes;
        std::vector<std::string_view> tables(backup::kTables.begin(), backup::kTables.end());
        tables.insert(tables.end(), backup::kExtraMembers.begin(), backup::kExtraMembers.end());
        for (std::string_view table : tables) {
            const auto it = backup.find(table);
            if (it == backup.end() || !it->is_array())
                continue;
            for (const Json& record : *it) {
                if (record.is_object())
                    codes.note(table, record.dump());
                restorer.record(table, Json(record));
            }
        }
        restorer.finish();
        seedDefaults(store, now, now);
    });
}

namespace {

void refuseUnreadable(std::string_view text) {
    if (static_cast<qint64>(text.size()) > backup::kMaxFileBytes)
        throw BackupError("file of " + std::to_string(text.size()) + " bytes, larger than any backup");
    // A byte-order mark is not JSON: the file picker drops it, the text of a file read as it is keeps it.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        throw BackupError("not valid JSON: the text begins with a byte-order mark");
}

} // namespace

void checkBackupText(std::string_view text) {
    refuseUnreadable(text);
    BackupReader reader(text, nullptr);
    reader.read();
    if (reader.appName != std::string(backup::kAppName))
        throw BackupError(backup::wrongApp.toStdString());
}

void applyBackupText(Store& store, std::string_view text, const QDateTime& now) {
    refuseUnreadable(text);
    store.transaction([&] {
        Restorer restorer(store);
        BackupReader reader(text, &restorer);
        reader.read();
        if (reader.appName != std::string(backup::kAppName))
            throw BackupError(backup::wrongApp.toStdString());
        restorer.finish();
        seedDefaults(store, now, now);
    });
}

} // namespace korivano
