/*
 * Keeps an in-memory list of media packs mirrored from the packs table, and adds or deletes packs
 * for the owner. The list is rebuilt by reload whenever the store query on that table runs its
 * callback. addPack first validates the public form with formProblem, then converts its text
 * fields and writes one record. deletePack asks for confirmation using the pack's name, removes
 * the record and emits packDeleted with the id.
 */
#include "modules/media/logic/MediaPacks.h"

#include "core/Accounts.h"
#include "core/DialogService.h"
#include "host/Clock.h"
#include "host/DiagnosticLog.h"
#include "modules/common/logic/SearchText.h"
#include "store/Keys.h"
#include "store/ObservedQuery.h"
#include "store/Store.h"

#include <algorithm>
#include <cmath>

namespace korivano {

namespace {
// True only when the trimmed text parses as a whole number of at least 1. " 3 " passes, while
// "2.5", "0" and "" fail, because toLongLong rejects decimals and empty text.
bool wholeAtLeastOne(const QString& text) {
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    return ok && value >= 1;
}
} // namespace

QString packDetail(const MediaPack& pack) {
    // The count is printed as stored: 3 films of genre Drame with other genres Comédie give "3
    // média(s) · Drame, Comédie".
    QString text = QStringLiteral("%1 média(s) · %2").arg(pack.filmCount).arg(pack.genre);
    if (!pack.otherGenres.isEmpty())
        text += QStringLiteral(", ") + pack.otherGenres;
    return text;
}

MediaPacks::MediaPacks(const AppContext& context, QObject* parent)
    : QObject(parent)
    , m_context(context) {
    // The pack list is filled only through this callback; the constructor itself never calls
    // reload.
    new ObservedQuery(
        m_context.store, {QLatin1String(table::kMediaPacks)}, [this] { reload(); }, this);
}

void MediaPacks::reload() {
    // Because the list is cleared first, a StoreError in mid-read leaves only the packs read
    // before it. changed is still emitted, so views show that partial list.
    m_packs.clear();
    try {
        for (const Record& r : m_context.store.all(table::kMediaPacks))
            m_packs.push_back(MediaPack::fromJson(r));
    } catch (const StoreError& e) {
        diagnosticLog::write(QStringLiteral("Lecture des packs impossible : ") + QString::fromUtf8(e.what()));
    }
    Q_EMIT changed();
}

MediaPacks::FormField MediaPacks::formProblem() const {
    // Checks run in form order and the first failure wins. A blank name reports Name even when the
    // count and price are also invalid.
    if (form.name.trimmed().isEmpty())
        return FormField::Name;
    if (!wholeAtLeastOne(form.filmCount))
        return FormField::FilmCount;
    if (!wholeAtLeastOne(form.price))
        return FormField::Price;
    return FormField::None;
}

bool MediaPacks::addPack() {
    // Validation comes before the owner check, so an invalid form returns false without any
    // message.
    if (formProblem() != FormField::None)
        return false;
    if (!m_context.accounts.isOwner()) {
        m_context.dialogs.showMessage(QStringLiteral("Accès réservé au propriétaire."));
        return false;
    }
    MediaPack pack;
    pack.name = form.name.trimmed();
    // The form has passed wholeAtLeastOne here, so the text holds a whole number of at least 1.
    // The isfinite and max guards only bound the conversion: "5" gives 5.
    const double count = form.filmCount.trimmed().toDouble();
    pack.filmCount = std::max<qint64>(1, std::isfinite(count) ? static_cast<qint64>(count) : 1);
    pack.genre = form.genre;
    pack.otherGenres = form.otherGenres.trimmed();
    const double price = form.price.trimmed().toDouble();
    pack.price = std::isfinite(price) ? std::max(0.0, price) : 0;
    pack.createdAt = toIsoUtc(m_context.clock.now());
    try {
        m_context.store.add(table::kMediaPacks, pack.toJson());
    } catch (const StoreError& e) {
        diagnosticLog::write(QStringLiteral("Ajout du pack impossible : ") + QString::fromUtf8(e.what()));
        m_context.dialogs.showMessage(storeWriteFailed(e));
        return false;
    }
    // The form returns to its defaults only after a successful write. On failure the entries stay
    // in place for another try.
    form = {};
    Q_EMIT changed();
    m_context.dialogs.showMessage(QStringLiteral("Pack ajouté et disponible dans la vente flash."));
    return true;
}

bool MediaPacks::deletePack(qint64 id) {
    if (!m_context.accounts.isOwner()) {
        m_context.dialogs.showMessage(QStringLiteral("Accès réservé au propriétaire."));
        return false;
    }
    const auto it =
        std::find_if(m_packs.begin(), m_packs.end(), [id](const MediaPack& p) { return p.id == id; });
    // When the id is not in the loaded list, the confirmation shows an empty name instead of
    // refusing.
    const QString name = it == m_packs.end() ? QString() : it->name;
    if (!m_context.dialogs.askConfirmation(QStringLiteral("Supprimer le pack « %1 » ?").arg(name)))
        return false;
    try {
        m_context.store.remove(table::kMediaPacks, Json(id));
    } catch (const StoreError& e) {
        diagnosticLog::write(QStringLiteral("Suppression du pack impossible : ") +
                             QString::fromUtf8(e.what()));
        m_context.dialogs.showMessage(storeWriteFailed(e));
        return false;
    }
    // m_packs is not edited here. packDeleted carries the id to listeners such as the sale basket.
    Q_EMIT packDeleted(id);
    m_context.dialogs.showMessage(QStringLiteral("Pack supprimé avec succès."));
    return true;
}

} // namespace korivano
