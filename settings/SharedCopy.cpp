/*
 * Keeps the application's shared-database actions in one static object, and copies this counter's
 * store into a shared store once the owner has confirmed. copyToSharedDatabase checks ownership
 * and that an open action exists, asks for confirmation, opens the target under a wait cursor, and
 * then hands both stores to copyLocalDataToShared. Each kind of failure becomes a diagnostic log
 * line and one dialog message. copyLocalDataToShared renders the local store as backup text first.
 * Then, in one group of the shared store, it refuses when any data table holds a record, applies
 * the text and writes a single restore entry to the journal.
 */
#include "settings/SharedCopy.h"

#include "core/Accounts.h"
#include "core/AppContext.h"
#include "core/DialogService.h"
#include "host/Clock.h"
#include "host/DiagnosticLog.h"
#include "settings/Backup.h"
#include "settings/WaitCursor.h"
#include "store/Store.h"

#include <string>

namespace korivano {

namespace {

// The static is built on the first call, so readers and the setter reach the same object whatever
// the order of static initialisation; its three functions start empty.
SharedDatabaseActions& actionsSet() {
    static SharedDatabaseActions actions;
    return actions;
}

void log(const QString& what, const std::exception& e) {
    diagnosticLog::write(what + QStringLiteral(" : ") + QString::fromUtf8(e.what()));
}

} // namespace

const SharedDatabaseActions& sharedDatabaseActions() {
    return actionsSet();
}

void setSharedDatabaseActions(SharedDatabaseActions actions) {
    actionsSet() = std::move(actions);
}

// Tables are tried in kDataTables order, so a store with records in both "products" and "rentals"
// answers "products". A store whose listed tables are all empty answers nothing, even when it
// holds settings or accounts.
std::optional<std::string_view> sharedCopy::heldData(Store& store) {
    for (std::string_view table : kDataTables)
        if (store.count(table) > 0)
            return table;
    return std::nullopt;
}

void copyLocalDataToShared(Store& local, Store& shared, const QDateTime& now,
                           const std::optional<JournalUser>& by) {
    // The same text a backup file holds, read back by the restore: whatever a
    // backup carries, the copy carries, and nothing else.
    const std::string text = backupText(local, now);
    // The shared store's automatic journal stays off for the whole copy; the one entry written
    // here is the restore entry at the end.
    shared.withoutAutomaticJournal([&] {
        shared.transaction([&] {
            // Checked inside the group, so that a counter writing its first
            // sale meanwhile cannot have it overwritten.
            if (const auto table = sharedCopy::heldData(shared))
                throw SharedCopyRefused("the shared database already holds " + std::string(*table));
            // This runs after the emptiness check and inside the same group, so a refusal or a
            // failure while applying leaves the shared store as it was.
            applyBackupText(shared, text, now);
            // The entry records the local file's path under "from". When by is empty, the entry
            // names no user.
            shared.journal({journalActions::restore,
                            QStringLiteral("Données copiées depuis un poste"),
                            {},
                            {},
                            Json{{"from", local.filePath().toStdString()}}},
                           by);
        });
    });
}

bool copyToSharedDatabase(const AppContext& context, const SharedDatabase& target,
                          const SharedDatabaseActions& actions) {
    if (!context.accounts.isOwner()) {
        context.dialogs.showMessage(QStringLiteral("Accès réservé au propriétaire."));
        return false;
    }
    if (!actions.open) {
        context.dialogs.showMessage(sharedCopy::unavailable);
        return false;
    }
    if (!context.dialogs.askConfirmation(sharedCopy::confirmation.arg(sharedDatabase::describe(target))))
        return false;
    std::unique_ptr<Store> shared;
    try {
        const WaitCursor wait; // not over the messages below: they wait for the owner
        shared = actions.open(target);
        // A null store is turned into an exception, so it ends in the generic catch below and
        // shows cannotOpen.
        if (!shared)
            throw std::runtime_error("no store was opened");
    } catch (const StoreError& e) {
        log(QStringLiteral("Copie vers la base partagée : ouverture impossible de ") +
                sharedDatabase::describe(target),
            e);
        // A database of a later version says so, as the local one does.
        context.dialogs.showMessage(e.userMessage() == storeMessages::laterVersion ? e.userMessage()
                                                                                   : sharedCopy::cannotOpen);
        return false;
    } catch (const std::exception& e) {
        log(QStringLiteral("Copie vers la base partagée : connexion impossible à ") +
                sharedDatabase::describe(target),
            e);
        context.dialogs.showMessage(sharedCopy::cannotOpen);
        return false;
    }
    std::optional<JournalUser> by;
    // With no user logged in, by stays empty and the journal entry names no one.
    if (const auto& user = context.accounts.currentUser())
        by = JournalUser{user->id, user->fullName};
    try {
        const WaitCursor wait;
        copyLocalDataToShared(context.store, *shared, context.clock.now(), by);
    } catch (const SharedCopyRefused& e) {
        log(QStringLiteral("Copie vers la base partagée refusée"), e);
        context.dialogs.showMessage(sharedCopy::notEmpty);
        return false;
    } catch (const std::exception& e) {
        log(QStringLiteral("Copie vers la base partagée impossible"), e);
        context.dialogs.showMessage(sharedCopy::failed);
        return false;
    }
    diagnosticLog::write(QStringLiteral("Données locales copiées vers la base partagée ") +
                         sharedDatabase::describe(target));
    context.dialogs.showMessage(sharedCopy::done);
    return true;
}

} // namespace korivano
