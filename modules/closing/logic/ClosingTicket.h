#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace korivano {

struct AppContext;
struct Closing;
struct Settings;

// The ticket of a closing, on the page of the invoice format chosen in the
// settings (A4, A5, 80 mm or 58 mm roll). Throws PdfError.
QByteArray buildClosingTicketPdf(const Settings& settings, const Closing& closing);
// "Cloture-yyyyMMdd-HHmmss", from the closing's local time.
QString closingTicketName(const Closing& closing);
// Builds the ticket with the settings as stored and saves it through the
// invoices' save flow. Gives the saved path or file name; a failure is logged and shown.
std::optional<QString> saveClosingTicket(const AppContext& context, const Closing& closing);

} // namespace korivano
