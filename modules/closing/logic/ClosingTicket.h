#pragma once

#include "documents/PdfSave.h"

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
// The ticket names itself in its save flow and when printed.
inline const DocumentTexts closingTicketTexts{
    QStringLiteral("Choisir l’emplacement du ticket de clôture"),
    QStringLiteral("Enregistrement du ticket de clôture annulé : aucun emplacement n’a été choisi."),
    QStringLiteral("Ticket de clôture PDF enregistré avec succès :"),
    QStringLiteral("La boîte de dialogue d’enregistrement de l’application n’a pas pu enregistrer le ticket "
                   "de clôture."),
    QStringLiteral("Ticket de clôture envoyé à l’imprimante %1.")};

// Builds the ticket with the settings as stored and saves it through its save
// flow. Gives the saved path or file name; a failure is logged and shown.
std::optional<QString> saveClosingTicket(const AppContext& context, const Closing& closing);
// The ticket on the counter's printer, one copy; a print that fails goes on
// to the save flow, no printer at all is only told.
void printClosingTicket(const AppContext& context, const Closing& closing);

} // namespace korivano
