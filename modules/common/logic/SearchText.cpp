/*
 * Gives numbers and queries the plain forms that searches compare, and picks the message for a
 * failed store write from the exception's dynamic type.
 */
#include "modules/common/logic/SearchText.h"

#include "store/Store.h"

#include <QLocale>

#include <cmath>

namespace korivano {

QString plainDecimal(double value) {
    if (std::isnan(value))
        return QStringLiteral("NaN");
    // Whole values under 1e21 print with no point, so 1500.0 gives "1500"; fractions and larger
    // values take the shortest form that reads back the same.
    if (value == std::floor(value) && std::fabs(value) < 1e21)
        return QString::number(value, 'f', 0);
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString searchQuery(const QString& text) {
    return text.trimmed().toLower();
}

QString storeWriteFailed(const std::exception& error) {
    if (dynamic_cast<const CommitInDoubt*>(&error))
        return kSharedWriteInDoubt;
    const auto* storeError = dynamic_cast<const StoreError*>(&error);
    if (storeError && storeError->isLockRefused())
        return kHeldElsewhere;
    return storeError && storeError->isConnectionLost() ? kSharedWriteFailed : kStoreWriteFailed;
}

} // namespace korivano
