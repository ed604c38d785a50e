#pragma once

#include <QString>

#include <functional>

namespace korivano {

// A screen's read of the store, all or nothing. read fills the screen's new
// state; when the store fails part-way (a damaged record, a damaged file), the
// cause goes to the diagnostic log after what ("Lecture des clients impossible")
// and false comes back. The screen then drops whatever read had gathered and
// shows an empty list with kStoreReadFailed in its place: a part of a
// list, in whatever order the failure left it, would pass for the whole.
bool readForScreen(const QString& what, const std::function<void()>& read);

// Shown in place of a list that could not be read whole; the cause is in the log.
inline const QString kStoreReadFailed =
    QStringLiteral("Impossible de lire la base de données locale. Redémarrez l’application ; si le "
                   "problème persiste, restaurez une sauvegarde.");

} // namespace korivano
