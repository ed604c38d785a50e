#include "modules/common/logic/ScreenRead.h"

#include "host/DiagnosticLog.h"

#include <exception>

namespace korivano {

bool readForScreen(const QString& what, const std::function<void()>& read) {
    try {
        read();
        return true;
    } catch (const std::exception& e) {
        // StoreError from SQLite, or a record the JSON reader cannot take.
        diagnosticLog::write(what + QStringLiteral(" : ") + QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace korivano
