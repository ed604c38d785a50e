#pragma once

#include "host/Printing.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace korivano {

class DialogService;
class HostServices;

// Sends a finished PDF with this machine's printing choices. Nothing is shown
// when it is sent (the caller says so in its own ending message); without a
// printer the user is told so; a failure is told with the service's reason,
// and that the document will be saved as a PDF instead when fallBack is set.
PrintResult sendToPrinter(DialogService& dialogs, const QByteArray& pdf, const QString& title, bool fallBack);

// An invoice to the printer: "Facture envoyée à l’imprimante {name}." when it
// is sent, else the save flow of saveInvoicePdf (for a sale, even without a
// printer, so that its invoice is never lost; for a button, only after a failure).
std::optional<QString> printInvoicePdf(HostServices& host, DialogService& dialogs, const QByteArray& pdf,
                                       const QString& invoiceNumber, bool saveWithoutPrinter);

} // namespace korivano
