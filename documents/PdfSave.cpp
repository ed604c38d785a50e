/*
 * Saves PDF bytes in one of two ways: through the host's save dialog and its "save_pdf_file"
 * command, or through the host download. `savePdfDocument` reports Saved, Cancelled, or an error
 * left in the default status. `saveDocumentPdf` turns that into messages, and on error falls back
 * to `downloadPdf`, which gives the path the download returns.
 */
#include "documents/PdfSave.h"

#include "core/DialogService.h"
#include "host/DiagnosticLog.h"
#include "host/HostServices.h"

namespace korivano {

// The dialog offers the default name, filtered to the "pdf" extension. A dialog error returns at
// once with `error` set and the status unchanged.
PdfSaveResult savePdfDocument(HostServices& host, DialogService& dialogs, const QByteArray& pdf,
                              const QString& defaultName, const QString& dialogTitle,
                              const QString& cancelled) {
    PdfSaveResult result;
    SaveDialogOptions options;
    options.title = dialogTitle;
    options.defaultPath = defaultName;
    options.filters = {{pdfSaveMessages::filterName, {QStringLiteral("pdf")}}};
    const HostServices::DialogResult chosen = host.saveDialog(options);
    if (chosen.error) {
        result.error = *chosen.error;
        return result;
    }
    // A missing or empty path counts as a cancel. The caller's cancel text is shown, and nothing
    // is written.
    if (!chosen.path || chosen.path->isEmpty()) {
        dialogs.showMessage(cancelled);
        result.status = PdfSaveResult::Status::Cancelled;
        return result;
    }
    // The chosen path is shown before writing, so it also appears when the write then fails.
    dialogs.showMessage(pdfSaveMessages::location + QLatin1Char('\n') + *chosen.path);

    // The bytes travel as one binary value: an array of numbers costs 16 bytes per byte.
    nlohmann::ordered_json bytes =
        nlohmann::ordered_json::binary(std::vector<std::uint8_t>(pdf.begin(), pdf.end()));
    // The host command receives the chosen path and the bytes. A failure leaves its error text in
    // the result, and the status stays unchanged.
    const CommandResult written = host.invoke(
        QStringLiteral("save_pdf_file"), {{"path", chosen.path->toStdString()}, {"bytes", std::move(bytes)}});
    if (!written.ok()) {
        result.error = *written.error;
        return result;
    }
    result.status = PdfSaveResult::Status::Saved;
    result.path = *chosen.path;
    return result;
}

// Follows the same steps as `saveInvoicePdf`, with caller texts. Here the success message is also
// shown after a download.
std::optional<QString> saveDocumentPdf(HostServices& host, DialogService& dialogs, const QByteArray& pdf,
                                       const QString& fileName, const DocumentTexts& texts) {
    if (host.hostAvailable()) {
        const PdfSaveResult saved =
            savePdfDocument(host, dialogs, pdf, fileName, texts.dialogTitle, texts.cancelled);
        if (saved.status == PdfSaveResult::Status::Saved) {
            dialogs.showMessage(texts.saved + QLatin1Char('\n') + saved.path);
            return saved.path;
        }
        if (saved.status == PdfSaveResult::Status::Cancelled)
            return std::nullopt;
        diagnosticLog::write(
            QStringLiteral("Saving %1 through the host failed: %2").arg(fileName, saved.error));
        dialogs.showMessage(texts.dialogFailed + QLatin1Char(' ') + pdfSaveMessages::browserMethod);
    }
    // Without a host, the download is the only way, and there is no dialog message first.
    const std::optional<QString> written = downloadPdf(host, dialogs, pdf, fileName);
    if (written)
        dialogs.showMessage(texts.saved + QLatin1Char('\n') + *written);
    return written;
}

std::optional<QString> downloadPdf(HostServices& host, DialogService& dialogs, const QByteArray& pdf,
                                   const QString& fileName) {
    const CommandResult written = host.download(fileName, pdf);
    // A call that succeeds without returning a string path fails too, and it is logged as "no path
    // returned".
    if (!written.ok() || !written.value.is_string()) {
        diagnosticLog::write(QStringLiteral("PDF download fallback failed for %1: %2")
                                 .arg(fileName, written.error.value_or(QStringLiteral("no path returned"))));
        dialogs.showMessage(pdfSaveMessages::downloadFailed);
        return std::nullopt;
    }
    return QString::fromStdString(written.value.get<std::string>());
}

} // namespace korivano
