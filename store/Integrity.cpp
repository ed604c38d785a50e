#include "store/Integrity.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace korivano {

namespace {

bool isDamage(int code) {
    const int primary = code & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

} // namespace

std::optional<std::string> quickCheck(const QString& path) {
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    sqlite3* db = nullptr;
    const QByteArray name = QFile::encodeName(path);
    int rc = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    std::optional<std::string> problem;
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, 5000);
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
