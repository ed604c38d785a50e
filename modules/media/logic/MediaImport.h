#pragma once

#include "core/AppContext.h"
#include "modules/media/logic/MediaImportRows.h"

#include <QSet>
#include <QString>

#include <functional>
#include <future>
#include <memory>
#include <optional>

namespace korivano {

namespace mediaImportMessages {
inline const QString ownerOnly = QStringLiteral("Accès réservé au propriétaire.");
inline const QString unsupported =
    QStringLiteral("Format non pris en charge. Choisissez un fichier TXT, CSV ou Excel XLSX.");
inline const QString readFailed =
    QStringLiteral("Impossible de lire ce fichier. Vérifiez les colonnes Titre, Catégorie, Langue et Prix.");
inline const QString dialogTitle = QStringLiteral("Importer une liste de médias");
// The read failure of a list beyond kMaxListBytes, its bound in the second sentence.
QString tooLarge();
// The read failure of a list of more than kMaxListRows rows, its bound in the second sentence.
QString tooManyRows();
inline const QString progressTitle = QStringLiteral("Import de médias");
inline const QString progressReading = QStringLiteral("Lecture de la liste de médias…");
inline const QString progressStoring = QStringLiteral("Enregistrement des médias…");
inline const QString filterName = QStringLiteral("Liste de médias (TXT, CSV, Excel XLSX)");
} // namespace mediaImportMessages

// A media list larger than this is refused before it is read: a list of a
// hundred thousand media takes a few MiB, and a workbook of this size already
// inflates to the workbook reader's own limit.
inline constexpr qint64 kMaxListBytes = 32LL * 1024 * 1024;

// What one import did, as its final message counts it.
struct MediaImportSummary {
    int added = 0;
    int duplicates = 0;
    QStringList errors;
    int codesTaken = 0; // of the errors, barcodes already held (in the list or the store)
};

// The window a long import shows over the screen, made by the screen (Qt's
// progress dialog); closed when destroyed.
class ImportProgressWindow {
public:
    virtual ~ImportProgressWindow() = default;
    virtual void setLabel(const QString& label) = 0;
};
// Opens the window with its first label; none given: an import shows no window.
using ImportProgressWindowMaker = std::function<std::unique_ptr<ImportProgressWindow>(const QString& label)>;

// The owner's two catalogue actions of the videoclub screen: the template list
// and the import of a list of media from a text file or an XLSX workbook. An
// import adds its media in one store transaction, or nothing at all.
class MediaImport {
public:
    explicit MediaImport(const AppContext& context, ImportProgressWindowMaker makeProgressWindow = {});

    // "Modèle import": hands the template over as a download, without dialog or message.
    bool downloadImportTemplate();
    // "Importer TXT / Excel": asks for a file, imports it and reports in one message.
    std::optional<MediaImportSummary> importMediaFile();
    // The import of a file already chosen, as importMediaFile goes on after the dialog.
    std::optional<MediaImportSummary> importChosenFile(const QString& path);

    // After how long a running import shows its progress dialog.
    void setProgressDelay(int milliseconds) { m_progressDelay = milliseconds; }

private:
    // The catalogue's identity keys, read on another thread through a connection of its own; no
    // future when the store cannot share what it holds (in memory, or inside
    // a group not yet committed).
    std::future<QSet<QString>> catalogueKeysAside();
    std::optional<MediaImportSummary> failed(const QString& logText);

    AppContext m_context;
    ImportProgressWindowMaker m_makeProgressWindow;
    int m_progressDelay = 300;
};

} // namespace korivano
