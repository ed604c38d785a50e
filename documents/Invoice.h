#pragma once

#include "store/Records.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace korivano {

class Clock;
class DialogService;
class HostServices;
class Store;

// What a module hands over to issue an invoice, after it has recorded the sale.
struct InvoiceRequest {
    QString invoiceNumber;            // from makeInvoiceNumber; the file is "{invoiceNumber}.pdf"
    std::optional<Customer> customer; // none: "Client comptoir"
    std::vector<LineItem> lines;      // one table row each, in this order
};

namespace invoiceMessages {
inline const QString saved = QStringLiteral("Facture PDF générée avec succès :");
inline const QString dialogFailed = QStringLiteral(
    "La boîte de dialogue d’enregistrement de l’application n’a pas pu enregistrer la facture.");
inline const QString browserMode =
    QStringLiteral("Mode navigateur : le fichier sera enregistré avec le nom suivant :");
inline const QString browserFolder =
    QStringLiteral("L’emplacement exact dépend du dossier de téléchargement configuré dans le navigateur.");
inline const QString buildFailed = QStringLiteral("La facture PDF n’a pas pu être générée.");
inline const QString logoIgnored = QStringLiteral("Logo de facture ignoré :");
} // namespace invoiceMessages

// The page format and its measures, from the stored setting.
struct InvoiceFormat {
    bool thermal = false;
    double width = 210, height = 297; // mm; a thermal height is computed per invoice
    double margin = 12;
    double baseSize = 10;  // pt
    double nameFactor = 1; // company-name size = clamped invoiceFontSize × this
    double logoSide = 25;
    double logoTop = 9;
    double padding = 1.8;
    double minRowHeight = 7;
    double titleSize = 24;       // "FACTURE" on A4 and A5
    double signatureStep = 4.2;  // signature line advance per line of the closing sentence (A4, A5)
    double nameTopWithLogo = 20; // thermal: company name under a logo
    int wordsPerLine = 38;       // thermal: characters of the amount in words per line

    // "A5", "THERMAL_80", "THERMAL_58"; anything else is A4. Every "THERMAL…"
    // other than "THERMAL_58" is the 80 mm roll.
    static InvoiceFormat fromName(const QString& name);
};

// The body rows above TOTAL: the clamped invoiceTableRows, or more when the lines need them.
int invoiceBodyRows(const Settings& settings, size_t lineCount);
// Height of a thermal roll: max(150, 108 + 7·R + 4·⌈L / wordsPerLine⌉), L the
// length of the amount in words; capped at the largest page a PDF may have.
double thermalPageHeight(const InvoiceFormat& format, int bodyRows, double total);
double invoiceTotal(const std::vector<LineItem>& lines);
// A quantity in plain decimal form: 3 → "3", 2.5 → "2.5".
QString plainNumber(double value);

// Lays the invoice out for these settings; `now` gives the printed date. Throws
// PdfError when the writer fails. A logo that cannot be used is left out and logged.
QByteArray buildInvoicePdf(const Settings& settings, const InvoiceRequest& request, const QDateTime& now);
// The invoice with the settings record as stored right now (read afresh every time).
QByteArray buildInvoicePdf(Store& store, const InvoiceRequest& request, const Clock& clock);

// Saves a finished invoice: the native flow with its success message, or the
// download fallback. Gives the saved path, the downloaded file's name, or nothing
// when the user cancelled (or the fallback failed too).
std::optional<QString> saveInvoicePdf(HostServices& host, DialogService& dialogs, const QByteArray& pdf,
                                      const QString& invoiceNumber);

// What a sale screen calls once the sale is recorded: builds and saves the
// invoice. Gives what saveInvoicePdf gives; a build failure is logged, shown
// and gives nothing. The sale itself is never undone.
std::optional<QString> generateInvoicePdf(Store& store, HostServices& host, DialogService& dialogs,
                                          const Clock& clock, const InvoiceRequest& request);

} // namespace korivano
