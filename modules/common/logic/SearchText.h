#pragma once

#include <QString>

namespace korivano {

// A number as searches see it: plain decimal digits, no separator, no unit, the
// shortest form that reads back the same (1500, 37.5, 0.1).
QString plainDecimal(double value);
// The query of a search field: trimmed and lower-cased.
QString searchQuery(const QString& text);

// Shown when a store write fails under a screen action; the technical error goes to the log.
inline const QString kStoreWriteFailed =
    QStringLiteral("L’enregistrement n’a pas pu être effectué. Vos données n’ont pas été modifiées.");

} // namespace korivano
