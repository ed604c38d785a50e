#include "documents/PrintFlow.h"

#include "core/DialogService.h"
#include "documents/Invoice.h"

namespace korivano {

PrintResult sendToPrinter(DialogService& dialogs, const QByteArray& pdf, const QString& title,
                          bool fallBack) {
    const PrintResult result = printDocument(pdf, title);
    if (result.status == PrintResult::Status::NoPrinter) {
        dialogs.showMessage(fallBack ? printMessages::noPrinter + QLatin1Char(' ') + printMessages::fallback
                                     : printMessages::noPrinter);
    } else if (result.status == PrintResult::Status::Failed) {
        dialogs.showMessage(printMessages::failed.arg(result.printer, result.error) + QLatin1Char('\n') +
                            printMessages::fallback);
    }
    return result;
}

std::optional<QString> printInvoicePdf(HostServices& host, DialogService& dialogs, const QByteArray& pdf,
                                       const QString& invoiceNumber, bool saveWithoutPrinter) {
    const PrintResult sent = sendToPrinter(dialogs, pdf, invoiceNumber, saveWithoutPrinter);
    if (sent.status == PrintResult::Status::Sent)
        return printMessages::invoiceSent.arg(sent.printer);
    if (sent.status == PrintResult::Status::NoPrinter && !saveWithoutPrinter)
        return std::nullopt;
    return saveInvoicePdf(host, dialogs, pdf, invoiceNumber);
}

} // namespace korivano
