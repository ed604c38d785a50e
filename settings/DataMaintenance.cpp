/*
 * Backs up, restores and resets the shop's data, for the owner alone, either through a native host
 * with save and open dialogs and commands or, without a host, through a download and a file
 * picker. A backup is built as text from the store once, handed to the host's save command, and
 * sent as a download when the native save fails or no host is present. A restore reads the file by
 * either path, checks all of it, writes a safety copy, then applies it and journals it in one
 * transaction; a reset takes the same safety copy and then clears and reseeds. restoreBackup and
 * resetAllData turn every failure into a diagnostic log line and a message for the user.
 */
#include "settings/DataMaintenance.h"

#include "core/Accounts.h"
#include "core/AppContext.h"
#include "core/DialogService.h"
#include "host/Clock.h"
#include "host/DiagnosticLog.h"
#include "host/HostServices.h"
#include "host/RegularFile.h"
#include "settings/AutomaticBackups.h"
#include "store/Keys.h"
#include "store/Seed.h"
#include "store/Store.h"

#include <QFileInfo>

namespace korivano {

namespace {

using namespace maintenanceTexts;

std::vector<FileFilter> jsonFilter() {
    return {FileFilter{filterName, {QStringLiteral("json")}}};
}

// Returns true, after showing the owner-only message, when the current account is not the owner;
// callers stop on true.
bool ownerOnlyRefused(const AppContext& context) {
    if (context.accounts.isOwner())
        return false;
    context.dialogs.showMessage(ownerOnly);
    return true;
}

void log(const QString& what, const std::exception& e) {
    diagnosticLog::write(what + QStringLiteral(" : ") + QString::fromUtf8(e.what()));
}

// Runs before the host reads the file, so an oversized file is never loaded. QFileInfo gives 0 for
// a missing file, which passes here and then fails at the read.
void refuseLargeFile(const QString& path) {
    const qint64 size = QFileInfo(path).size();
    if (size > backup::kMaxFileBytes)
        throw BackupError("file of " + std::to_string(size) + " bytes, larger than any backup");
}

} // namespace

// Returns the chosen path or the download's file name, or nullopt when refused, cancelled or
// failed. The text is built before any dialog, so a store failure is reported before the user
// picks a place.
std::optional<QString> createBackup(const AppContext& context) {
    if (ownerOnlyRefused(context))
        return std::nullopt;
    const QDateTime now = context.clock.now();
    const QString fileName = backup::defaultFileName(now);
    std::string text;
    try {
        text = backupText(context.store, now);
    } catch (const std::exception& e) {
        log(QStringLiteral("Sauvegarde impossible"), e);
        context.dialogs.showMessage(backupFailed);
        return std::nullopt;
    }
    // A dialog error or a failed native save is logged and shown, then falls through to the
    // download below, so the user still receives a file.
    if (context.host.hostAvailable()) {
        const auto chosen = context.host.saveDialog({saveTitle, fileName, jsonFilter()});
        std::optional<QString> failure = chosen.error;
        // No error and no path means the user closed the dialog.
        if (!failure && !chosen.path) {
            context.dialogs.showMessage(backupCancelled);
            return std::nullopt;
        }
        if (!failure) {
            nlohmann::ordered_json args = nlohmann::ordered_json::object();
            args["path"] = chosen.path->toStdString();
            // The text is moved into the arguments rather than copied; the failure path moves it
            // back out so the download still has it.
            args["content"] = std::move(text);
            const CommandResult result = context.host.invoke(QStringLiteral("save_backup_file"), args);
            if (result.ok()) {
                context.dialogs.showMessage(backupSaved.arg(*chosen.path));
                return chosen.path;
            }
            failure = result.error;
            text = std::move(args["content"].get_ref<std::string&>());
        }
        diagnosticLog::write(QStringLiteral("Sauvegarde native impossible : ") + *failure);
        context.dialogs.showMessage(nativeBackupFailed);
    }
    // fromRawData wraps the string's bytes without copying them; text is a local that outlives the
    // call.
    const CommandResult downloaded = context.host.download(
        fileName, QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())));
    if (!downloaded.ok()) {
        diagnosticLog::write(QStringLiteral("Téléchargement de la sauvegarde impossible : ") +
                             *downloaded.error);
        context.dialogs.showMessage(backupFailed);
        return std::nullopt;
    }
    context.dialogs.showMessage(backupDownloaded.arg(fileName));
    return fileName;
}

// Keeps at most kSafetyCopiesKept copies in the safety folder. It throws SafetyCopyError so that
// callers can show the safety-copy message instead of a generic refusal.
QString writeSafetyCopy(const AppContext& context) {
    QString error;
    const auto path =
        automaticBackups::writeInto(context.store, automaticBackups::safetyFolder(context.store),
                                    context.clock.now(), automaticBackups::kSafetyCopiesKept, &error);
    if (!path)
        throw SafetyCopyError("safety copy failed: " + error.toStdString());
    return *path;
}

// Throws instead of showing messages, leaving those to the caller. The order is check, then safety
// copy, then apply, so a failed copy leaves the data untouched.
void restoreBackupFromText(const AppContext& context, std::string_view text) {
    if (!context.accounts.isOwner())
        throw BackupError("restore refused: the user is not the owner");
    // A refused file replaces nothing, so it takes no place among the safety copies.
    checkBackupText(text);
    const QString copy = writeSafetyCopy(context);
    diagnosticLog::write(QStringLiteral("Copie de sécurité avant restauration : ") + copy);
    // The restore and its journal entry are kept together or not at all.
    context.store.withoutAutomaticJournal([&] {
        context.store.transaction([&] {
            applyBackupText(context.store, text, context.clock.now());
            context.store.journal({journalActions::restore,
                                   QStringLiteral("Données remplacées par une sauvegarde"),
                                   {},
                                   {},
                                   Json{{"safetyCopy", copy.toStdString()}}});
        });
    });
    context.dialogs.showMessage(restored);
}

// Returns false only when no host is available. A cancelled dialog counts as handled and returns
// true; failures are thrown.
bool restoreBackupWithDialog(const AppContext& context) {
    if (!context.host.hostAvailable())
        return false;
    const auto chosen = context.host.openDialog({openTitle, false, jsonFilter()});
    if (chosen.error)
        throw BackupError("open dialog failed: " + chosen.error->toStdString());
    if (!chosen.path) {
        context.dialogs.showMessage(restoreCancelled);
        return true;
    }
    refuseLargeFile(*chosen.path);
    const CommandResult read = context.host.invoke(
        QStringLiteral("read_backup_file"), nlohmann::ordered_json{{"path", chosen.path->toStdString()}});
    if (!read.ok())
        throw BackupError("read_backup_file failed: " + read.error->toStdString());
    // The read command must return the file's content as a JSON string; anything else is refused.
    if (!read.value.is_string())
        throw BackupError("read_backup_file gave no text");
    restoreBackupFromText(context, read.value.get_ref<const std::string&>());
    return true;
}

// Returns false when nothing is picked, unlike the dialog path, which returns true on cancel.
bool restoreBackupWithPicker(const AppContext& context) {
    // The picker hands back one file or nothing; it keeps no choice, so the same file can be picked again.
    const auto chosen = context.host.openDialog({openTitle, false, jsonFilter()});
    if (chosen.error)
        throw BackupError("file picker failed: " + chosen.error->toStdString());
    if (!chosen.path)
        return false;
    // A pipe or a device picked here would block the window or never end: regular files only,
    // within the backup bound, as the native path reads them.
    const RegularFileRead file = readRegularFile(*chosen.path, backup::kMaxFileBytes);
    if (!file.ok())
        throw BackupError("cannot read " + chosen.path->toStdString() + ": " + file.error->toStdString());
    const QByteArray& bytes = file.bytes;
    std::string_view text(bytes.constData(), static_cast<size_t>(bytes.size()));
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3); // decoding the file as text drops its byte-order mark
    restoreBackupFromText(context, text);
    return true;
}

// Returns true only when the chosen path returned true; every exception is caught here and
// reported, and the result is then false.
bool restoreBackup(const AppContext& context) {
    if (ownerOnlyRefused(context))
        return false;
    if (!context.dialogs.askConfirmation(restoreQuestion))
        return false;
    const bool native = context.host.hostAvailable();
    try {
        return native ? restoreBackupWithDialog(context) : restoreBackupWithPicker(context);
    } catch (const SafetyCopyError& e) {
        log(QStringLiteral("Restauration refusée"), e);
        context.dialogs.showMessage(safetyCopyFailed);
    } catch (const std::exception& e) {
        log(QStringLiteral("Restauration refusée"), e);
        // A BackupError with a user message shows that message; any other error, StoreError
        // included, shows the fixed message of the path that was taken.
        const auto* refusal = dynamic_cast<const BackupError*>(&e);
        context.dialogs.showMessage(refusal && !refusal->userMessage().isEmpty()
                                        ? refusal->userMessage()
                                        : (native ? nativeRestoreFailed : pickerRestoreFailed));
    }
    return false;
}

// Requires two confirmations. Then, in one transaction, it empties the tables and the extra
// members, seeds the defaults and writes the journal entry, after a safety copy taken outside it.
bool resetAllData(const AppContext& context) {
    if (ownerOnlyRefused(context))
        return false;
    if (!context.dialogs.askConfirmation(resetFirst) || !context.dialogs.askConfirmation(resetSecond))
        return false;
    try {
        const QString copy = writeSafetyCopy(context);
        diagnosticLog::write(QStringLiteral("Copie de sécurité avant réinitialisation : ") + copy);
        const QDateTime now = context.clock.now();
        context.store.withoutAutomaticJournal([&] {
            context.store.transaction([&] {
                // Every table except user accounts is emptied, so the accounts remain after the
                // reset.
                for (std::string_view table : backup::kTables)
                    if (table != table::kUserAccounts)
                        context.store.clear(table);
                // Closings and withdrawals live in their own tables outside the twelve and are
                // cleared too.
                for (std::string_view extra : backup::kExtraMembers)
                    context.store.clear(extra);
                seedDefaults(context.store, now, now);
                context.store.journal({journalActions::reset,
                                       QStringLiteral("Données de gestion réinitialisées"),
                                       {},
                                       {},
                                       Json{{"safetyCopy", copy.toStdString()}}});
            });
        });
    } catch (const SafetyCopyError& e) {
        log(QStringLiteral("Réinitialisation refusée"), e);
        context.dialogs.showMessage(safetyCopyFailed);
        return false;
    } catch (const std::exception& e) {
        log(QStringLiteral("Réinitialisation impossible"), e);
        context.dialogs.showMessage(resetFailed);
        return false;
    }
    context.dialogs.showMessage(resetDone);
    return true;
}

} // namespace korivano
