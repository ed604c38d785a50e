#pragma once

#include "core/AppContext.h"
#include "modules/media/MediaImportRows.h"
#include "store/Sqlite.h"

#include <QSet>
#include <QString>

#include <future>
#include <optional>

namespace korivano {

namespace mediaImportMessages {
inline const QString ownerOnly = QStringLiteral("Accès réservé au propriétaire.");
inline const QString unsupported =
    QStringLiteral("Format non pris en charge. Choisissez un fichier TXT, CSV ou Excel XLSX.");
inline const QString readFailed =
    QStringLiteral("Impossible de lire ce fichier. Vérifiez les colonnes Titre, Catégorie, Langue et Prix.");
inline const QString dialogTitle = QStringLiteral("Importer une liste de médias");
inline const QString filterName = QStringLiteral("Liste de médias (TXT, CSV, Excel XLSX)");
} // namespace mediaImportMessages

// What one import did, as its final message counts it.
struct MediaImportSummary {
    int added = 0;
    int duplicates = 0;
    QStringList errors;
};

// The owner's two catalogue actions of the videoclub screen: the template list
// and the import of a list of media from a text file or an XLSX workbook. An
// import adds its media in one store transaction, or nothing at all.
class MediaImport {
public:
    explicit MediaImport(const AppContext& context);

    // "Modèle import": hands the template over as a download, without dialog or message.
    bool downloadImportTemplate();
    // "Importer TXT / Excel": asks for a file, imports it and reports in one message.
    std::optional<MediaImportSummary> importMediaFile();
    // The import of a file already chosen, as importMediaFile goes on after the dialog.
    std::optional<MediaImportSummary> importChosenFile(const QString& path);

private:
    std::optional<std::vector<ImportRecord>> readRecords(const QString& path, const QString& extension);
    // The catalogue's identity keys, read through db.
    static QSet<QString> catalogueKeys(SqliteDb& db);
    // The same, read on another thread through a connection of its own; no
    // future when the store cannot share what it holds (in memory, or inside
    // a group not yet committed).
    std::future<QSet<QString>> catalogueKeysAside();
    std::optional<MediaImportSummary> failed(const QString& logText);

    AppContext m_context;
};

} // namespace korivano
