#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace korivano {

// The kinds of document, each going to the printer the owner chose for it:
// invoices (with their number of copies) and closing tickets on the counter's
// printer, usually a roll; the A4 documents (the accounting report, the
// period's figures, the reorder sheet) on the sheet printer, one copy.
enum class PrintKind { Invoice, Ticket, Sheet };

// The printing choices of this machine. They stay in the local configuration
// file, never in the database: a backup restored on another counter must not
// bring this counter's printer with it.
struct PrintSettings {
    QString printer; // invoices and tickets; empty: the system's default printer
    bool printAfterSale = false;
    int copies = 1;       // 1 to 3, invoices only
    QString sheetPrinter; // A4 documents; empty: the system's default printer

    // The printer chosen for a kind (empty: the system's default) and its copies.
    QString printerFor(PrintKind kind) const { return kind == PrintKind::Sheet ? sheetPrinter : printer; }
    int copiesFor(PrintKind kind) const { return kind == PrintKind::Invoice ? copies : 1; }
    bool operator==(const PrintSettings&) const = default;
};

namespace localConfig {
// "local-settings.json" in the user's configuration folder.
QString filePath();
// Tests point the file elsewhere; an empty path goes back to the real one.
void setFilePath(const QString& path);
// One member of the file, each part of the program keeping its own; empty when
// the file or the member is missing or unreadable.
QJsonObject member(const QString& name);
// Writes one member, keeping the others; false after logging the cause when
// the file cannot be written.
bool saveMember(const QString& name, const QJsonObject& value);
// The stored choices; the defaults when the file is missing or unreadable.
PrintSettings printSettings();
// Writes the choices (the other members of the file are kept); false after
// logging the cause when the file cannot be written.
bool savePrintSettings(const PrintSettings& settings);
} // namespace localConfig

namespace printMessages {
inline const QString noPrinter = QStringLiteral("Aucune imprimante n’est installée sur cet ordinateur.");
inline const QString serviceDown = QStringLiteral("Le service d’impression de cet ordinateur ne répond pas.");
inline const QString nothingPrinted = QStringLiteral("Rien n’a été imprimé.");
// {name}: the printer.
inline const QString invoiceSent = QStringLiteral("Facture envoyée à l’imprimante %1.");
inline const QString documentSent = QStringLiteral("Document envoyé à l’imprimante %1.");
// {name}, then the reason in French.
inline const QString failed = QStringLiteral("L’impression sur %1 a échoué : %2");
// {name}; the variants with a reason add it after a colon.
inline const QString stopped = QStringLiteral("L’imprimante %1 est arrêtée.");
inline const QString stoppedBecause = QStringLiteral("L’imprimante %1 est arrêtée : %2.");
inline const QString rejecting = QStringLiteral("L’imprimante %1 refuse les documents pour le moment.");
inline const QString rejectingBecause =
    QStringLiteral("L’imprimante %1 refuse les documents pour le moment : %2.");
inline const QString held =
    QStringLiteral("L’imprimante %1 n’a pas commencé l’impression : le document a été retiré de sa file.");
inline const QString heldBecause = QStringLiteral(
    "L’imprimante %1 n’a pas commencé l’impression (%2) : le document a été retiré de sa file.");
inline const QString fallback = QStringLiteral("Le document va être enregistré en PDF à la place.");
} // namespace printMessages

// The print service of the system (CUPS on Linux). Tests hand in a fake where
// no scheduler runs.
class PrintService {
public:
    virtual ~PrintService() = default;
    // Nothing when the service does not answer; an empty list when it has no printer.
    virtual std::optional<QStringList> printers() = 0;
    virtual QString defaultPrinter() = 0;

    // A queue as the service reports it.
    struct Queue {
        enum class State { Idle, Processing, Stopped, Unknown };
        State state = State::Unknown;
        bool accepting = true;
        QString message;     // printer-state-message: the printer's or the administrator's own words
        QStringList reasons; // printer-state-reasons keywords, without "none"
    };
    // Nothing when the service does not answer.
    virtual std::optional<Queue> queue(const QString& printer) = 0;

    // Why the service refused a job, in the few kinds the counter can explain.
    enum class Refusal {
        None,
        NotAccepting,
        NotFound,
        Unreachable,
        Forbidden,
        Format,
        TooLarge,
        Busy,
        Other
    };
    struct Job {
        int id = 0;                      // the job number given by the service; 0 when refused
        Refusal refusal = Refusal::None; // set when refused
        QString error;                   // the service's own words when refused (for the log)
    };
    // Hands the PDF over as it is, at its own page size, as one job.
    virtual Job printPdf(const QString& printer, const QByteArray& pdf, const QString& title, int copies) = 0;

    struct JobStatus {
        enum class State { Pending, Held, Processing, Stopped, Canceled, Aborted, Completed, Unknown };
        State state = State::Unknown;
        QStringList reasons; // job-state-reasons keywords
        QString message;     // job-printer-state-message
    };
    virtual JobStatus jobStatus(const QString& printer, int id) = 0;
    virtual void cancelJob(const QString& printer, int id) = 0;
};

// The service the application prints through: CUPS unless a test set another.
PrintService& printService();
// nullptr restores CUPS.
void setPrintService(PrintService* service);
// How long a job may wait in its queue before it is taken as not printed
// (3 s unless a test sets another).
void setJobStartWait(int milliseconds);

// The printer a job goes to: the chosen one while it is installed, else the
// system default, else the first printer; empty when there is none or the
// service does not answer.
QString resolvePrinter(PrintService& service, const QString& chosen);

// Why a print button can do nothing at all: noPrinter when the service
// answers without any printer; empty otherwise (a service that does
// not answer is told by printDocument, which falls back to the save flow).
QString missingPrinter();

// The French words for what CUPS reports, the printer's own message first.
QString queueReasonText(const PrintService::Queue& queue);
QString jobReasonText(const PrintService::JobStatus& job);
QString refusalText(PrintService::Refusal refusal);

// A PDF's first page size in millimetres, from its /MediaBox; (0, 0) when not found.
struct PageSizeMm {
    double width = 0;
    double height = 0;
};
PageSizeMm pdfPageSize(const QByteArray& pdf);

struct PrintResult {
    // Sent: the printer took the job (printing, or queued behind other jobs).
    // Every other status left nothing in the queue.
    enum class Status { Sent, NoPrinter, Unreachable, Stopped, Rejecting, Held, Failed };
    Status status = Status::Failed;
    QString printer;
    int jobId = 0;
    QString message; // not sent: the one French text for the user
    QString detail;  // not sent: the service's own words, for the log
};
// Sends a document of this kind with this machine's choices (printer, copies),
// then waits a short while for the printer to take it; anything but Sent is logged.
PrintResult printDocument(const QByteArray& pdf, const QString& title, PrintKind kind = PrintKind::Invoice);

// Through libcups: the scheduler named by CUPS_SERVER or the client
// configuration, as every desktop program on the machine.
class CupsPrintService : public PrintService {
public:
    std::optional<QStringList> printers() override;
    QString defaultPrinter() override;
    std::optional<Queue> queue(const QString& printer) override;
    Job printPdf(const QString& printer, const QByteArray& pdf, const QString& title, int copies) override;
    JobStatus jobStatus(const QString& printer, int id) override;
    void cancelJob(const QString& printer, int id) override;
};

} // namespace korivano
