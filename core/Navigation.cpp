/*
 * Holds the fixed list of main-window modules and which one is selected for the current role.
 * `allModules()` builds the list once, and `Navigation` filters it by the owner-only flag whenever
 * it is asked. `select()` and `setRole()` both check against that same list through `allowed()`.
 * `selectionChanged` fires only when `m_selected` really changes.
 */
#include "core/Navigation.h"

#include "core/Accounts.h"

#include <algorithm>

namespace korivano {

const std::vector<ModuleEntry>& allModules() {
    // A function-local static, built on the first call and shared by every caller. The fourth
    // field set to true marks the owner-only entries: here, settings and journal.
    static const std::vector<ModuleEntry> modules{
        {moduleIds::dashboard, QStringLiteral("Tableau de Bord"), QStringLiteral("layout-dashboard")},
        {moduleIds::services, QStringLiteral("Multiservice"), QStringLiteral("printer")},
        {moduleIds::boutique, QStringLiteral("FOURNITURES DE BUREAU"), QStringLiteral("pencil-ruler")},
        {moduleIds::videoclub, QStringLiteral("LOCATION OU VENTE FILMS, DESSINS ANIMÉS & CLIPS"),
         QStringLiteral("clapperboard")},
        {moduleIds::cyber, QStringLiteral("CYBER"), QStringLiteral("monitor")},
        {moduleIds::settings, QStringLiteral("Paramètres"), QStringLiteral("settings"), true},
        {moduleIds::comptabilite, QStringLiteral("Comptabilité"), QStringLiteral("calculator")},
        {moduleIds::cloture, QStringLiteral("Clôture de caisse"), QStringLiteral("receipt")},
        {moduleIds::journal, QStringLiteral("Journal des opérations"), QStringLiteral("lock"), true},
    };
    return modules;
}

void Navigation::setRole(const QString& role) {
    m_role = role;
    // A role change on its own emits nothing. The signal fires only when the role can no longer
    // see the selected module. For example, a non-owner role set while journal is selected moves
    // the selection to dashboard.
    if (!allowed(m_selected)) {
        // Dashboard has no owner-only flag, so `allowed()` passes it for every role.
        m_selected = moduleIds::dashboard;
        Q_EMIT selectionChanged(m_selected);
    }
}

std::vector<ModuleEntry> Navigation::visibleModules() const {
    std::vector<ModuleEntry> out;
    // A copy of each entry, kept in `allModules()` order.
    for (const ModuleEntry& m : allModules())
        if (!m.ownerOnly || m_role == roles::owner)
            out.push_back(m);
    return out;
}

const ModuleEntry* Navigation::selectedEntry() const {
    const auto& modules = allModules();
    auto it = std::find_if(modules.begin(), modules.end(),
                           [&](const ModuleEntry& m) { return m.id == m_selected; });
    // The pointer aims into the static vector, so it stays valid for the whole program. It is
    // nullptr only when no entry has the selected id.
    return it == modules.end() ? nullptr : &*it;
}

bool Navigation::allowed(const QString& id) const {
    const auto& modules = allModules();
    auto it = std::find_if(modules.begin(), modules.end(), [&](const ModuleEntry& m) { return m.id == id; });
    // An id missing from the list is refused whatever the role.
    return it != modules.end() && (!it->ownerOnly || m_role == roles::owner);
}

void Navigation::select(const QString& id) {
    // Selecting the current module again emits nothing.
    if (id == m_selected || !allowed(id))
        return;
    m_selected = id;
    Q_EMIT selectionChanged(m_selected);
}

} // namespace korivano
