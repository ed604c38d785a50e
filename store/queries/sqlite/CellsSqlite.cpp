/*
 * Sums the amounts that SQL gathered as a JSON array of texts, reading each one with readNumber.
 */
#include "store/queries/sqlite/Cells.h"

#include "store/Json.h"

#include <cmath>

namespace korivano::queries::sqlite {

double sumOfTextAmounts(const SqliteStatement& st, int column) {
    // A column that is not text contributes 0. Text that does not parse to an array also leaves
    // the sum at 0.
    if (st.columnType(column) != SQLITE_TEXT)
        return 0;
    const Json list = Json::parse(st.columnText(column), nullptr, false);
    double sum = 0;
    if (list.is_array())
        for (const Json& value : list) {
            const double v = readNumber(value);
            // A reading that is NaN adds nothing, so one unreadable amount does not spoil the
            // whole sum.
            sum += std::isnan(v) ? 0 : v;
        }
    return sum;
}

} // namespace korivano::queries::sqlite
