#include "store/queries/pg/Pg.h"

namespace korivano::queries::pg {

std::optional<std::string> lastClosing(PgConnection& db, const QString& day) {
    const PgResult r =
        day.isEmpty()
            ? db.execPrepared("SELECT data FROM closings ORDER BY id DESC LIMIT 1", {})
            : db.execPrepared(
                  "SELECT data FROM closings WHERE doc->'day' = to_jsonb($1::text) ORDER BY id DESC "
                  "LIMIT 1",
                  {day.toStdString()});
    if (r.rows() == 0)
        return std::nullopt;
    return std::string(r.text(0, 0));
}

void closingsNewestFirst(PgConnection& db, const std::function<void(std::string_view record)>& visit) {
    const PgResult r = db.execPrepared("SELECT data FROM closings ORDER BY id DESC", {});
    for (int i = 0; i < r.rows(); ++i)
        visit(r.text(i, 0));
}

} // namespace korivano::queries::pg
