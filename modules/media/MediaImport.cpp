#include "modules/media/MediaImport.h"

#include "core/Accounts.h"
#include "core/DialogService.h"
#include "host/DiagnosticLog.h"
#include "host/HostServices.h"
#include "modules/media/DelimitedText.h"
#include "modules/media/MediaIdentity.h"
#include "modules/media/XlsxReader.h"
#include "store/Store.h"

#include <QFile>
#include <QFileInfo>

namespace korivano {

namespace {

// The part of the file name after its last ".", lower-cased; the whole name when it has none.
QString extensionOf(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    return name.mid(name.lastIndexOf(QLatin1Char('.')) + 1).toLower();
}

Json sqlValue(const SqliteStatement& st, int column) {
    switch (st.columnType(column)) {
    case SQLITE_INTEGER:
        return Json(st.columnInt(column));
    case SQLITE_FLOAT:
        return Json(st.columnDouble(column));
    case SQLITE_TEXT:
        return Json(std::string(st.columnText(column)));
    default:
        return Json();
    }
}

} // namespace

MediaImport::MediaImport(const AppContext& context)
    : m_context(context) {}

bool MediaImport::downloadImportTemplate() {
    const CommandResult written = m_context.host.download(kImportTemplateName, importTemplateBytes());
    if (!written.ok()) {
        diagnosticLog::write(QStringLiteral("Téléchargement du modèle d’import impossible : ") +
                             written.error.value_or(QString()));
        return false;
    }
    return true;
}

std::optional<MediaImportSummary> MediaImport::importMediaFile() {
    // Checked before the dialog, so that a cashier's file is never read.
    if (!m_context.accounts.isOwner()) {
        m_context.dialogs.showMessage(mediaImportMessages::ownerOnly);
        return std::nullopt;
    }
    // Each import asks afresh, so the same file can be chosen again.
    const HostServices::DialogResult chosen = m_context.host.openDialog(
        {mediaImportMessages::dialogTitle,
         false,
         {{mediaImportMessages::filterName,
           {QStringLiteral("txt"), QStringLiteral("csv"), QStringLiteral("xlsx")}}}});
    if (chosen.error)
        diagnosticLog::write(QStringLiteral("Fenêtre d’ouverture indisponible : ") + *chosen.error);
    if (!chosen.path)
        return std::nullopt;
    return importChosenFile(*chosen.path);
}

std::optional<MediaImportSummary> MediaImport::importChosenFile(const QString& path) {
    if (!m_context.accounts.isOwner()) {
        m_context.dialogs.showMessage(mediaImportMessages::ownerOnly);
        return std::nullopt;
    }
    const QString extension = extensionOf(path);
    if (extension != u"txt" && extension != u"csv" && extension != u"xlsx") {
        m_context.dialogs.showMessage(mediaImportMessages::unsupported);
        return std::nullopt;
    }
    try {
        const std::optional<std::vector<ImportRecord>> records = readRecords(path, extension);
        if (!records)
            return std::nullopt;
        ImportValidation valid = validateImportRows(*records);

        MediaImportSummary summary;
        summary.errors = std::move(valid.errors);
        m_context.store.transaction([&] {
            DuplicateFilter kept = filterDuplicateMedia(std::move(valid.media), catalogueKeys());
            summary.duplicates = kept.duplicates;
            if (kept.retained.empty())
                return;
            std::vector<Record> batch;
            batch.reserve(kept.retained.size());
            for (const Media& m : kept.retained)
                batch.push_back(m.toJson());
            m_context.store.addMany("medias", std::move(batch));
            summary.added = static_cast<int>(kept.retained.size());
        });
        m_context.dialogs.showMessage(
            importSummaryMessage(summary.added, summary.duplicates, summary.errors));
        return summary;
    } catch (const StoreError& e) {
        return failed(QStringLiteral("Import de médias refusé par la base : ") + QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        return failed(QStringLiteral("Import de médias impossible : ") + QString::fromUtf8(e.what()));
    }
}

std::optional<std::vector<ImportRecord>> MediaImport::readRecords(const QString& path,
                                                                  const QString& extension) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        failed(QStringLiteral("Lecture de la liste %1 impossible : %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        failed(QStringLiteral("Lecture de la liste %1 impossible : %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    file.close();
    if (extension != u"xlsx")
        return parseDelimitedText(decodeImportText(bytes));
    const XlsxSheet sheet = readXlsxFirstSheet(bytes);
    if (!sheet.ok()) {
        failed(QStringLiteral("Classeur %1 illisible : %2").arg(path, *sheet.error));
        return std::nullopt;
    }
    return rowsToRecords(sheet.rows);
}

// The identity of every media of the catalogue, read from the indexed columns
// so that posters stored inline are never loaded.
QSet<QString> MediaImport::catalogueKeys() {
    QSet<QString> keys;
    SqliteStatement st(m_context.store.db(), "SELECT title, category, language FROM medias");
    while (st.step()) {
        Json media = Json::object();
        const char* names[] = {"title", "category", "language"};
        for (int c = 0; c < 3; ++c)
            if (Json value = sqlValue(st, c); !value.is_null())
                media[names[c]] = std::move(value);
        keys.insert(mediaIdentityKey(media));
    }
    return keys;
}

std::optional<MediaImportSummary> MediaImport::failed(const QString& logText) {
    diagnosticLog::write(logText);
    m_context.dialogs.showMessage(mediaImportMessages::readFailed);
    return std::nullopt;
}

} // namespace korivano
