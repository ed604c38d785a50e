#pragma once

#include <QString>

#include <exception>

namespace korivano {

// A number as searches see it: plain decimal digits, no separator, no unit, the
// shortest form that reads back the same (1500, 37.5, 0.1).
QString plainDecimal(double value);
// The query of a search field: trimmed and lower-cased.
QString searchQuery(const QString& text);

// Shown when a store write fails under a screen action; the technical error goes to the log.
inline const QString kStoreWriteFailed =
    QStringLiteral("L’enregistrement n’a pas pu être effectué. Vos données n’ont pas été modifiées.");
// The same when the shared database's link is down: the cashier learns why,
// and that trying again once the red strip is gone is enough.
inline const QString kSharedWriteFailed =
    QStringLiteral("La connexion à la base partagée est perdue : l’enregistrement n’a pas pu être effectué. "
                   "Vos données n’ont pas été modifiées. Réessayez quand la connexion sera rétablie.");
// The link went after the write was sent and before the server's answer: it may be stored.
inline const QString kSharedWriteInDoubt =
    QStringLiteral("La connexion à la base partagée a été perdue avant sa réponse : l’enregistrement a "
                   "peut-être été effectué. Vérifiez-le quand la connexion sera rétablie, avant de "
                   "recommencer.");
// Another counter kept what the write needed for longer than the server lets a write wait.
inline const QString kHeldElsewhere =
    QStringLiteral("Un autre poste utilise en ce moment les mêmes données. Rien n’a été enregistré : "
                   "réessayez dans un instant.");
// The message for a failed store write: kSharedWriteFailed when the link to a
// shared database was lost, kSharedWriteInDoubt when it was lost before the
// answer to a commit, kHeldElsewhere when another counter held the records,
// kStoreWriteFailed otherwise.
QString storeWriteFailed(const std::exception& error);

} // namespace korivano
