/*
 * Sends a finished PDF to a printer and falls back to saving it. sendToPrinter calls printDocument
 * and tells the user about anything other than a successful send. The two entry points build on
 * it: printDocumentPdf shows its own "sent" text, while printInvoicePdf returns that text. Both
 * hand over to the matching save flow when printing failed, or when there is no printer and
 * saveWithoutPrinter is set.
 */
#include "documents/PrintFlow.h"

#include "core/DialogService.h"
#include "documents/Invoice.h"

namespace korivano {

PrintResult sendToPrinter(DialogService& dialogs, const QByteArray& pdf, const QString& title, bool fallBack,
                          PrintKind kind) {
    const PrintResult result = printDocument(pdf, title, kind);
    if (result.status == PrintResult::Status::NoPrinter) {
        // With no printer, the fallback sentence is appended only when the caller will go on to
        // save the PDF.
        dialogs.showMessage(fallBack ? printMessages::noPrinter + QLatin1Char(' ') + printMessages::fallback
                                     : printMessages::noPrinter);
    } else if (result.status != PrintResult::Status::Sent) {
        // Any other failure always gets the printer's reason followed by the fallback text,
        // whatever fallBack says.
        dialogs.showMessage(result.message + QLatin1Char('\n') + printMessages::fallback);
    }
    return result;
}

std::optional<QString> printDocumentPdf(HostServices& host, DialogService& dialogs, const QByteArray& pdf,
                                        const QString& fileName, PrintKind kind, const DocumentTexts& texts,
                                        bool saveWithoutPrinter) {
    const PrintResult sent = sendToPrinter(dialogs, pdf, fileName, saveWithoutPrinter, kind);
    if (sent.status == PrintResult::Status::Sent) {
        // The sent text is shown here and nothing is returned, because no file was saved.
        dialogs.showMessage(texts.sent.arg(sent.printer));
        return std::nullopt;
    }
    // No printer and no save requested: the user has already been told, so the flow ends without a
    // file.
    if (sent.status == PrintResult::Status::NoPrinter && !saveWithoutPrinter)
        return std::nullopt;
    return saveDocumentPdf(host, dialogs, pdf, fileName, texts);
}

std::optional<QString> printInvoicePdf(HostServices& host, DialogService& dialogs, const QByteArray& pdf,
                                       const QString& invoiceNumber, bool saveWithoutPrinter) {
    // kind is left at its default, so an invoice always goes to the invoice printer.
    const PrintResult sent = sendToPrinter(dialogs, pdf, invoiceNumber, saveWithoutPrinter);
    // Unlike printDocumentPdf, the success text is returned to the caller rather than shown here.
    if (sent.status == PrintResult::Status::Sent)
        return printMessages::invoiceSent.arg(sent.printer);
    if (sent.status == PrintResult::Status::NoPrinter && !saveWithoutPrinter)
        return std::nullopt;
    return saveInvoicePdf(host, dialogs, pdf, invoiceNumber);
}

} // namespace korivano
