#include "store/Integrity.h"

#include "host/DiagnosticLog.h"
#include "store/Sqlite.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace korivano {

namespace {

bool isDamage(int code) {
    const int primary = code & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Reads the schema through a read-only connection: SQLITE_READONLY_ROLLBACK
// when a hot journal stands in the way.
int readOnlyLook(const QByteArray& name) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, 5000);
        rc = sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr);
    }
    sqlite3_close_v2(db);
    return rc;
}

} // namespace

ReadOnlyLookTraces::ReadOnlyLookTraces(const QString& path)
    : m_files{path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}
    , m_existed{QFileInfo::exists(m_files[0]), QFileInfo::exists(m_files[1])} {}

ReadOnlyLookTraces::~ReadOnlyLookTraces() {
    for (int i = 0; i < 2; ++i)
        if (!m_existed[i])
            QFile::remove(m_files[i]);
}

bool rollBackInterruptedWrite(const QString& path) {
    // No journal, no look: the usual start costs one stat.
    if (!QFileInfo::exists(path + QStringLiteral("-journal")) || !QFileInfo(path).isFile())
        return false;
    if (readOnlyLook(QFile::encodeName(path)) != SQLITE_READONLY_ROLLBACK)
        return false;
    SqliteDb(path).scalarInt(
        "PRAGMA schema_version"); // the first read rolls back; closing deletes the journal
    diagnosticLog::write(
        QStringLiteral("Écriture interrompue annulée dans %1 (journal de retour arrière)").arg(path));
    return true;
}

std::optional<std::string> quickCheck(const QString& path) {
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    try {
        rollBackInterruptedWrite(path);
    } catch (const StoreError& e) {
        // The store meets the same failure when it opens, and reports it.
        diagnosticLog::write(QStringLiteral("Journal de retour arrière non traité : ") +
                             QString::fromUtf8(e.what()));
    }
    const ReadOnlyLookTraces traces(path);
    sqlite3* db = nullptr;
    const QByteArray name = QFile::encodeName(path);
    int rc = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    std::optional<std::string> problem;
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, 5000);
        // The check reads every page once: mapped, they are not copied into a cache first.
        sqlite3_exec(db, "PRAGMA mmap_size = 1073741824", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr);
        std::string findings;
        while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            const std::string line = text ? text : "";
            if (line != "ok")
                findings += (findings.empty() ? "" : "; ") + line;
            rc = SQLITE_OK;
        }
        if (rc != SQLITE_DONE && isDamage(rc))
            problem = std::string(sqlite3_errmsg(db));
        else if (!findings.empty())
            problem = findings;
        sqlite3_finalize(st);
    } else if (isDamage(rc)) {
        problem = std::string(sqlite3_errstr(rc));
    }
    sqlite3_close_v2(db);
    return problem;
}

} // namespace korivano
