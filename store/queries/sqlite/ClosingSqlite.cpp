#include "store/queries/sqlite/Sqlite.h"

namespace korivano::queries::sqlite {

std::optional<std::string> lastClosing(SqliteDb& db, const QString& day) {
    SqliteStatement st =
        db.prepare(day.isEmpty() ? "SELECT data FROM closings ORDER BY id DESC LIMIT 1"
                                 : "SELECT data FROM closings WHERE day = ? ORDER BY id DESC LIMIT 1");
    if (!day.isEmpty())
        st.bind(1, day.toStdString());
    if (!st.step())
        return std::nullopt;
    return std::string(st.columnText(0));
}

void closingsNewestFirst(SqliteDb& db, const std::function<void(std::string_view record)>& visit) {
    SqliteStatement st = db.prepare("SELECT data FROM closings ORDER BY id DESC");
    while (st.step())
        visit(st.columnText(0));
}

} // namespace korivano::queries::sqlite
