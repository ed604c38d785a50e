#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace korivano {

// The printing choices of this machine. They stay in the local configuration
// file, never in the database: a backup restored on another counter must not
// bring this counter's printer with it.
struct PrintSettings {
    QString printer; // empty: the system's default printer
    bool printAfterSale = false;
    int copies = 1; // 1 to 3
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
// {name}: the printer.
inline const QString invoiceSent = QStringLiteral("Facture envoyée à l’imprimante %1.");
inline const QString documentSent = QStringLiteral("Document envoyé à l’imprimante %1.");
// {name}, then the print service's own words.
inline const QString failed = QStringLiteral("L’impression sur %1 a échoué : %2");
inline const QString fallback = QStringLiteral("Le document va être enregistré en PDF à la place.");
} // namespace printMessages

// The print service of the system (CUPS on Linux). Tests hand in a fake where
// no scheduler runs.
class PrintService {
public:
    virtual ~PrintService() = default;
    virtual QStringList printers() = 0;
    virtual QString defaultPrinter() = 0;
    struct Job {
        int id = 0;    // the job number given by the service; 0 when refused
        QString error; // the service's reason when refused
    };
    // Hands the PDF over as it is, at its own page size, as one job.
    virtual Job printPdf(const QString& printer, const QByteArray& pdf, const QString& title, int copies) = 0;
};

// The service the application prints through: CUPS unless a test set another.
PrintService& printService();
// nullptr restores CUPS.
void setPrintService(PrintService* service);

// The printer a job goes to: the chosen one while it is installed, else the
// system default, else the first printer; empty when there is none.
QString resolvePrinter(PrintService& service, const PrintSettings& settings);

// A PDF's first page size in millimetres, from its /MediaBox; (0, 0) when not found.
struct PageSizeMm {
    double width = 0;
    double height = 0;
};
PageSizeMm pdfPageSize(const QByteArray& pdf);

struct PrintResult {
    enum class Status { Sent, NoPrinter, Failed };
    Status status = Status::Failed;
    QString printer;
    int jobId = 0;
    QString error; // Failed: the service's reason
};
// Sends a document with this machine's choices (printer, copies); a failure is logged.
PrintResult printDocument(const QByteArray& pdf, const QString& title);

// Through libcups: the scheduler named by CUPS_SERVER or the client
// configuration, as every desktop program on the machine.
class CupsPrintService : public PrintService {
public:
    QStringList printers() override;
    QString defaultPrinter() override;
    Job printPdf(const QString& printer, const QByteArray& pdf, const QString& title, int copies) override;
};

} // namespace korivano
