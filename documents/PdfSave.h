#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace korivano {

class DialogService;
class HostServices;

// The texts of the save flow shared by invoices and the accounting report.
namespace pdfSaveMessages {
inline const QString dialogTitle = QStringLiteral("Choisir l’emplacement de la facture PDF");
inline const QString filterName = QStringLiteral("Fichier PDF");
inline const QString cancelled =
    QStringLiteral("Génération de la facture annulée : aucun emplacement n’a été choisi.");
inline const QString location = QStringLiteral("Le fichier PDF sera généré à cet emplacement exact :");
inline const QString browserMethod = QStringLiteral("Le PDF sera généré avec la méthode navigateur.");
// When even the download folder cannot take the file.
inline const QString downloadFailed =
    QStringLiteral("Le fichier PDF n’a pas pu être enregistré dans le dossier de téléchargement.");
} // namespace pdfSaveMessages

// What a document other than the invoice and the accounting report says of
// itself in its save flow and when it is printed, so that each names itself.
struct DocumentTexts {
    QString dialogTitle;  // the save dialog's title
    QString cancelled;    // the dialog closed without a place
    QString saved;        // followed by the path on a second line
    QString dialogFailed; // the first sentence when the application's dialog failed
    QString sent;         // {name}: the printer
};

struct PdfSaveResult {
    enum class Status { Saved, Cancelled, Failed };
    Status status = Status::Failed;
    QString path;  // Saved: the chosen path
    QString error; // Failed: the technical error of the dialog or of save_pdf_file
};

// The native save flow: the save dialog proposing defaultName, the message with
// the chosen location, then the host command save_pdf_file. A cancelled dialog
// shows the cancellation message. A dialog or command failure shows nothing: the
// caller logs it and takes its download fallback. The dialog's title and the
// cancellation are the invoice's unless a document gives its own.
PdfSaveResult savePdfDocument(HostServices& host, DialogService& dialogs, const QByteArray& pdf,
                              const QString& defaultName,
                              const QString& dialogTitle = pdfSaveMessages::dialogTitle,
                              const QString& cancelled = pdfSaveMessages::cancelled);

// The whole save flow of a document with its own texts: the native flow, else
// (no host, or its dialog failed) the download folder. Gives the saved path or
// file name; nothing when cancelled or failed (a failure is logged and told).
std::optional<QString> saveDocumentPdf(HostServices& host, DialogService& dialogs, const QByteArray& pdf,
                                       const QString& fileName, const DocumentTexts& texts);

// Writes the document into the download folder; the written path, or nothing
// after logging the error and telling the user.
std::optional<QString> downloadPdf(HostServices& host, DialogService& dialogs, const QByteArray& pdf,
                                   const QString& fileName);

} // namespace korivano
