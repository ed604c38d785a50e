#pragma once

#include "settings/Backup.h"

#include <QString>

#include <optional>
#include <string_view>

namespace korivano {

struct AppContext;

// The safety copy could not be written: nothing was replaced.
class SafetyCopyError : public BackupError {
public:
    using BackupError::BackupError;
};

namespace maintenanceTexts {
inline const QString ownerOnly = QStringLiteral("Accès réservé au propriétaire.");
inline const QString saveTitle = QStringLiteral("Choisir l’emplacement de la sauvegarde");
inline const QString openTitle = QStringLiteral("Choisir le fichier de sauvegarde à restaurer");
inline const QString filterName = QStringLiteral("Sauvegarde JSON");
inline const QString backupCancelled =
    QStringLiteral("Sauvegarde annulée : aucun emplacement n’a été choisi.");
inline const QString backupSaved = QStringLiteral("Sauvegarde créée avec succès :\n%1");
inline const QString nativeBackupFailed =
    QStringLiteral("La sauvegarde native par l’application hôte a échoué. Une sauvegarde navigateur va être "
                   "téléchargée.");
inline const QString backupDownloaded = QStringLiteral("Sauvegarde créée avec succès.\nFichier : %1");
inline const QString backupFailed =
    QStringLiteral("La sauvegarde n’a pas pu être créée. Vos données n’ont pas été modifiées.");
inline const QString restoreQuestion = QStringLiteral(
    "La restauration va remplacer les données actuelles par celles du fichier de sauvegarde.\n\n"
    "Avant de continuer, il est conseillé de créer une sauvegarde des données actuelles.\n\n"
    "Voulez-vous continuer ?");
inline const QString restoreCancelled =
    QStringLiteral("Restauration annulée : aucun fichier n’a été choisi.");
inline const QString restored = QStringLiteral(
    "Restauration terminée avec succès. Les données de l’application ont été remplacées par la sauvegarde.");
inline const QString nativeRestoreFailed = QStringLiteral(
    "Erreur pendant la restauration. Vérifiez que le fichier choisi est bien une sauvegarde KORIVANO.");
inline const QString pickerRestoreFailed =
    QStringLiteral("Restauration impossible. Le fichier choisi est invalide ou endommagé.");
inline const QString safetyCopyFailed = QStringLiteral(
    "La copie de sécurité des données actuelles n’a pas pu être écrite. Rien n’a été modifié.");
inline const QString resetFirst = QStringLiteral(
    "ATTENTION : cette action va supprimer toutes les données de gestion : clients, ventes, stocks, films, "
    "locations, cyber, dépenses, historiques et menus personnalisés.\n\n"
    "Cette action est irréversible si vous n’avez pas créé une sauvegarde.\n\n"
    "Voulez-vous vraiment continuer ?");
inline const QString resetSecond =
    QStringLiteral("Dernier avertissement : toutes les données de gestion seront effacées maintenant.\n\n"
                   "Cliquez sur Confirmer uniquement si vous êtes sûr.");
inline const QString resetDone = QStringLiteral(
    "Réinitialisation terminée avec succès. Les données de gestion ont été supprimées. Les comptes "
    "utilisateurs sont conservés.");
inline const QString resetFailed =
    QStringLiteral("La réinitialisation n’a pas pu être effectuée. Vos données n’ont pas été modifiées.");
} // namespace maintenanceTexts

// Saves every table into a backup file: the native save dialog and
// save_backup_file, or the download when there is no host or it fails. Gives the
// path written, the downloaded file's name, or nothing (cancelled, failed).
std::optional<QString> createBackup(const AppContext& context);

// Replaces the data with the backup in text, then says so. Once the whole text
// has been read and accepted, a safety copy of the current data is written just
// before it is replaced. Throws the reason of a refusal.
void restoreBackupFromText(const AppContext& context, std::string_view text);
// The native open dialog and read_backup_file, then restoreBackupFromText. False
// when there is no host (nothing done). Throws the reason of a refusal.
bool restoreBackupWithDialog(const AppContext& context);
// The application's own file picker: the file's bytes, a leading byte-order mark
// dropped, then restoreBackupFromText. False when no file was picked. Throws.
bool restoreBackupWithPicker(const AppContext& context);
// "Restaurer une sauvegarde": the confirmation, then the native path or the
// picker, each refusal logged and shown with the message of its path. True when
// the data was replaced.
bool restoreBackup(const AppContext& context);

// "Réinitialiser les données": two confirmations, a safety copy, then every table
// but the accounts emptied and the defaults written back. True when done.
bool resetAllData(const AppContext& context);

// The safety copy taken before data is replaced: its path, or SafetyCopyError.
QString writeSafetyCopy(const AppContext& context);

} // namespace korivano
