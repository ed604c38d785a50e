#include "host/Printing.h"

#include "host/AppPaths.h"
#include "host/DiagnosticLog.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>

#include <cups/cups.h>

#include <algorithm>
#include <cmath>

namespace korivano {

namespace {

const QString kFileName = QStringLiteral("local-settings.json");
const QString kPrinting = QStringLiteral("printing");
const QString kPrinter = QStringLiteral("printer");
const QString kAfterSale = QStringLiteral("printAfterSale");
const QString kCopies = QStringLiteral("copies");

QString& overriddenPath() {
    static QString path;
    return path;
}

QJsonObject readFile() {
    QFile file(localConfig::filePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A hand-edited or cut file gives the defaults, never an error at the counter.
    const QJsonDocument doc = QJsonDocument::fromJson(file.read(64 * 1024));
    return doc.isObject() ? doc.object() : QJsonObject{};
}

PrintService* g_service = nullptr;

} // namespace

namespace localConfig {

QString filePath() {
    if (!overriddenPath().isEmpty())
        return overriddenPath();
    return QDir(appPaths::configFolder()).filePath(kFileName);
}

void setFilePath(const QString& path) {
    overriddenPath() = path;
}

QJsonObject member(const QString& name) {
    return readFile().value(name).toObject();
}

bool saveMember(const QString& name, const QJsonObject& value) {
    QJsonObject all = readFile();
    all.insert(name, value);
    QSaveFile file(filePath());
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(all).toJson()) < 0 || !file.commit()) {
        diagnosticLog::write(QStringLiteral("Local settings could not be written to %1: %2")
                                 .arg(filePath(), file.errorString()));
        return false;
    }
    return true;
}

PrintSettings printSettings() {
    const QJsonObject printing = member(kPrinting);
    PrintSettings s;
    s.printer = printing.value(kPrinter).toString();
    s.printAfterSale = printing.value(kAfterSale).toBool(false);
    s.copies = std::clamp(printing.value(kCopies).toInt(1), 1, 3);
    return s;
}

bool savePrintSettings(const PrintSettings& settings) {
    QJsonObject printing;
    printing.insert(kPrinter, settings.printer);
    printing.insert(kAfterSale, settings.printAfterSale);
    printing.insert(kCopies, std::clamp(settings.copies, 1, 3));
    return saveMember(kPrinting, printing);
}

} // namespace localConfig

PrintService& printService() {
    static CupsPrintService cups;
    return g_service ? *g_service : cups;
}

void setPrintService(PrintService* service) {
    g_service = service;
}

QString resolvePrinter(PrintService& service, const PrintSettings& settings) {
    const QStringList names = service.printers();
    if (names.isEmpty())
        return {};
    if (!settings.printer.isEmpty() && names.contains(settings.printer))
        return settings.printer;
    const QString fallback = service.defaultPrinter();
    return names.contains(fallback) ? fallback : names.first();
}

PageSizeMm pdfPageSize(const QByteArray& pdf) {
    static const QRegularExpression box(
        QStringLiteral(R"(/MediaBox\s*\[\s*([-0-9.]+)\s+([-0-9.]+)\s+([-0-9.]+)\s+([-0-9.]+)\s*\])"));
    // The page objects sit near the start of what libharu writes; never scan megabytes of images.
    const QRegularExpressionMatch m = box.match(QString::fromLatin1(pdf.left(1 << 20)));
    if (!m.hasMatch())
        return {};
    constexpr double kMmPerPoint = 25.4 / 72.0;
    return {(m.captured(3).toDouble() - m.captured(1).toDouble()) * kMmPerPoint,
            (m.captured(4).toDouble() - m.captured(2).toDouble()) * kMmPerPoint};
}

PrintResult printDocument(const QByteArray& pdf, const QString& title) {
    PrintService& service = printService();
    const PrintSettings settings = localConfig::printSettings();
    PrintResult result;
    result.printer = resolvePrinter(service, settings);
    if (result.printer.isEmpty()) {
        result.status = PrintResult::Status::NoPrinter;
        return result;
    }
    const PrintService::Job job = service.printPdf(result.printer, pdf, title, settings.copies);
    if (job.id <= 0) {
        result.status = PrintResult::Status::Failed;
        result.error = job.error.isEmpty() ? QStringLiteral("travail refusé") : job.error;
        diagnosticLog::write(
            QStringLiteral("Printing \"%1\" on %2 failed: %3").arg(title, result.printer, result.error));
        return result;
    }
    result.status = PrintResult::Status::Sent;
    result.jobId = job.id;
    return result;
}

QStringList CupsPrintService::printers() {
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    QStringList names;
    for (int i = 0; i < n; ++i)
        if (!dests[i].instance)
            names << QString::fromUtf8(dests[i].name);
    cupsFreeDests(n, dests);
    return names;
}

QString CupsPrintService::defaultPrinter() {
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    QString name;
    if (const cups_dest_t* d = cupsGetDest(nullptr, nullptr, n, dests))
        name = QString::fromUtf8(d->name);
    cupsFreeDests(n, dests);
    return name;
}

PrintService::Job CupsPrintService::printPdf(const QString& printer, const QByteArray& pdf,
                                             const QString& title, int copies) {
    const QByteArray name = printer.toUtf8();
    const QByteArray jobTitle = title.toUtf8();
    cups_option_t* options = nullptr;
    int count = 0;
    count =
        cupsAddOption("copies", QByteArray::number(std::clamp(copies, 1, 3)).constData(), count, &options);
    // The page's own size, so that a queue with a driver keeps an 80 mm roll at
    // its width and length instead of fitting it on its default sheet.
    const PageSizeMm page = pdfPageSize(pdf);
    if (page.width > 0 && page.height > 0) {
        const QByteArray media = QStringLiteral("Custom.%1x%2mm")
                                     .arg(std::round(page.width * 10) / 10)
                                     .arg(std::round(page.height * 10) / 10)
                                     .toLatin1();
        count = cupsAddOption("media", media.constData(), count, &options);
    }
    Job job;
    job.id = cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), jobTitle.constData(), count, options);
    cupsFreeOptions(count, options);
    if (job.id <= 0) {
        job.id = 0;
        job.error = QString::fromUtf8(cupsLastErrorString());
        return job;
    }
    const bool written = cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), job.id, jobTitle.constData(),
                                           CUPS_FORMAT_PDF, 1) == HTTP_STATUS_CONTINUE &&
                         cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.constData(),
                                              static_cast<size_t>(pdf.size())) == HTTP_STATUS_CONTINUE;
    const ipp_status_t finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData());
    if (!written || finished > IPP_STATUS_OK_CONFLICTING) {
        job.error = QString::fromUtf8(cupsLastErrorString());
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), job.id, 0);
        job.id = 0;
    }
    return job;
}

} // namespace korivano
