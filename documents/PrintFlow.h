#pragma once

#include "documents/PdfSave.h"
#include "host/Printing.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace korivano {

class DialogService;
class HostServices;

// Sends a finished PDF to the printer chosen for its kind. Nothing is shown
// when it is sent (the caller says so in its own ending message); without a
// printer the user is told so, and that the document will be saved as a PDF
// instead when fallBack is set; anything else that kept it from printing (a
// stopped or refusing printer, a service that does not answer) is told in
// French with the printer's own reason, followed by the save as a PDF.
PrintResult sendToPrinter(DialogService& dialogs, const QByteArray& pdf, const QString& title, bool fallBack,
                          PrintKind kind = PrintKind::Invoice);

// A document other than the invoice to the printer chosen for its kind: its
// "sent" text when the printer took it; otherwise its own save flow (without a
// printer only when saveWithoutPrinter is set). Gives the saved path or name.
std::optional<QString> printDocumentPdf(HostServices& host, DialogService& dialogs, const QByteArray& pdf,
                                        const QString& fileName, PrintKind kind, const DocumentTexts& texts,
                                        bool saveWithoutPrinter);

// An invoice to the printer: "Facture envoyée à l’imprimante {name}." when it
// is sent, else the save flow of saveInvoicePdf (for a sale, even without a
// printer, so that its invoice is never lost; for a button, only after a failure).
std::optional<QString> printInvoicePdf(HostServices& host, DialogService& dialogs, const QByteArray& pdf,
                                       const QString& invoiceNumber, bool saveWithoutPrinter);

} // namespace korivano
