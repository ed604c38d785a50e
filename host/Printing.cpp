/*
 * Keeps the local print settings and sends PDF documents to CUPS, telling the user in French why a
 * document was not printed. printDocument resolves the printer from the settings, refuses a
 * stopped or rejecting queue, and submits the job through the PrintService interface. It then
 * polls the job for up to g_jobStartWait milliseconds and withdraws a job that has not started.
 * CupsPrintService is the default service and talks IPP to the scheduler; setPrintService swaps in
 * another. Tables translate CUPS reasons and messages, and each not-printed outcome is written to
 * the diagnostic log.
 */
#include "host/Printing.h"

#include "host/AppPaths.h"
#include "host/DiagnosticLog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QThread>

#include <cups/cups.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace korivano {

namespace {

// These are the keys of local-settings.json: a "printing" object holding printer, printAfterSale,
// copies and sheetPrinter.
const QString kFileName = QStringLiteral("local-settings.json");
const QString kPrinting = QStringLiteral("printing");
const QString kPrinter = QStringLiteral("printer");
const QString kAfterSale = QStringLiteral("printAfterSale");
const QString kCopies = QStringLiteral("copies");
const QString kSheetPrinter = QStringLiteral("sheetPrinter");

// A function-local static exists before its first use, whatever order globals are initialised in.
// An empty path means there is no override.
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

// Null until setPrintService installs another service; printService() then falls back to the CUPS
// one.
PrintService* g_service = nullptr;
// How long, in milliseconds, printDocument waits for a job to start before it withdraws the job.
int g_jobStartWait = 3000;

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

// The whole file is read on each call; a missing member, or one that is not an object, gives an
// empty object.
QJsonObject member(const QString& name) {
    return readFile().value(name).toObject();
}

// Reads the file, changes one member and writes it all back, so other members are kept. QSaveFile
// replaces the target only on commit, so a failed write leaves the old settings in place.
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
    // Copies are held to 1–3 on both read and write. A stored 7 reads as 3, and a missing or
    // non-number value reads as 1.
    s.copies = std::clamp(printing.value(kCopies).toInt(1), 1, 3);
    s.sheetPrinter = printing.value(kSheetPrinter).toString();
    return s;
}

bool savePrintSettings(const PrintSettings& settings) {
    QJsonObject printing;
    printing.insert(kPrinter, settings.printer);
    printing.insert(kAfterSale, settings.printAfterSale);
    printing.insert(kCopies, std::clamp(settings.copies, 1, 3));
    printing.insert(kSheetPrinter, settings.sheetPrinter);
    return saveMember(kPrinting, printing);
}

} // namespace localConfig

// The CUPS service is constructed on first use; while another service is installed, that one is
// returned instead.
PrintService& printService() {
    static CupsPrintService cups;
    return g_service ? *g_service : cups;
}

void setPrintService(PrintService* service) {
    g_service = service;
}

void setJobStartWait(int milliseconds) {
    // A negative wait becomes 0, which means the first job poll decides the outcome.
    g_jobStartWait = std::max(0, milliseconds);
}

// Picks the chosen printer if it is still listed, else the system default if that is listed, else
// the first printer listed. Example: with "Caisse" gone and "Bureau" as the default, the result is
// "Bureau". The result is empty when the service does not answer or lists no printers.
QString resolvePrinter(PrintService& service, const QString& chosen) {
    const std::optional<QStringList> names = service.printers();
    if (!names || names->isEmpty())
        return {};
    if (!chosen.isEmpty() && names->contains(chosen))
        return chosen;
    const QString fallback = service.defaultPrinter();
    return names->contains(fallback) ? fallback : names->first();
}

// Only an answered but empty list gives the no-printer text; a service that does not answer gives
// an empty text here.
QString missingPrinter() {
    const std::optional<QStringList> names = printService().printers();
    return names && names->isEmpty() ? printMessages::noPrinter : QString();
}

namespace {

// Pairs a text that CUPS sends with the French shown for it. An empty French text marks a known
// text that adds nothing for the user.
struct Words {
    const char* cups;
    const char* french;
};

// printer-state-reasons keywords (their -error, -warning and -report endings
// dropped) that a counter can act on.
const Words kQueueReasons[] = {
    {"media-jam", "bourrage papier"},
    {"media-empty", "plus de papier"},
    {"media-needed", "plus de papier"},
    {"media-low", "papier bientôt épuisé"},
    {"toner-empty", "plus de toner"},
    {"marker-supply-empty", "plus d’encre"},
    {"door-open", "capot ouvert"},
    {"cover-open", "capot ouvert"},
    {"input-tray-missing", "bac d’alimentation absent"},
    {"output-area-full", "bac de sortie plein"},
    {"output-tray-missing", "bac de sortie absent"},
    {"offline", "imprimante hors ligne"},
    {"shutdown", "imprimante éteinte"},
    {"timed-out", "l’imprimante ne répond pas"},
    {"connecting-to-device", "connexion à l’imprimante en cours"},
    {"spool-area-full", "file d’impression pleine"},
    {"cups-missing-filter", "pilote de l’imprimante incomplet"},
    {"cups-insecure-filter", "pilote de l’imprimante refusé"},
};

// The messages CUPS itself writes into printer-state-message (the words an
// administrator gives to cupsdisable or cupsreject are shown as they are).
// "Paused" and "Rejecting Jobs" only restate the queue's state: no reason.
const Words kQueueMessages[] = {
    {"Paused", ""},
    {"Rejecting Jobs", ""},
    {"Waiting for printer to become available.", "en attente de l’imprimante"},
    {"Unable to locate printer.", "imprimante introuvable"},
    {"Printer not connected; will retry in 30 seconds.", "imprimante non connectée"},
    {"The printer is not responding.", "l’imprimante ne répond pas"},
    {"The printer is unreachable at this time.", "l’imprimante est injoignable"},
    {"Printer is not connected.", "imprimante non connectée"},
    {"Connecting to printer.", "connexion à l’imprimante en cours"},
    {"Filter failed", "le pilote de l’imprimante a échoué"},
    {"Backend failed", "la liaison avec l’imprimante a échoué"},
};

// These are the job-state-reasons worth telling. Those mapped to "" are ordinary progress, and
// jobReasonText passes over them.
const Words kJobReasons[] = {
    {"job-hold-until-specified", "le document est retenu jusqu’à ce qu’on le libère"},
    {"job-held-for-authentication", "le document attend une identification"},
    {"printer-stopped", "l’imprimante est arrêtée"},
    {"printer-stopped-partly", "l’imprimante est arrêtée"},
    {"job-canceled-by-user", "le document a été annulé"},
    {"job-canceled-by-operator", "le document a été annulé"},
    {"job-canceled-at-device", "le document a été annulé sur l’imprimante"},
    {"aborted-by-system", "le service d’impression a interrompu le document"},
    {"document-format-error", "l’imprimante ne sait pas lire ce document"},
    {"unsupported-document-format", "l’imprimante n’accepte pas les documents PDF"},
    {"job-printing", ""},
    {"job-incoming", ""},
    {"job-queued", ""},
    {"none", ""},
};

// The French words of a CUPS text; nothing when it is not in the table.
std::optional<QString> lookUp(const Words* begin, const Words* end, const QString& key) {
    // An exact, case-sensitive comparison, made row by row.
    for (const Words* w = begin; w != end; ++w)
        if (key == QLatin1String(w->cups))
            return QString::fromUtf8(w->french);
    return std::nullopt;
}

// Each matching ending is stripped in turn: "media-jam-error" becomes "media-jam", which
// translates to "bourrage papier". A keyword not in the table gives an empty text.
QString keywordWords(QString keyword) {
    for (const char* suffix : {"-error", "-warning", "-report"})
        if (keyword.endsWith(QLatin1String(suffix)))
            keyword.chop(static_cast<qsizetype>(qstrlen(suffix)));
    return lookUp(std::begin(kQueueReasons), std::end(kQueueReasons), keyword).value_or(QString());
}

// Joins the distinct French words in the order first met. For example, "media-empty-error" and
// "media-needed-warning" yield a single "plus de papier".
QString reasonsWords(const QStringList& reasons) {
    QStringList words;
    for (const QString& r : reasons) {
        const QString w = keywordWords(r);
        if (!w.isEmpty() && !words.contains(w))
            words << w;
    }
    return words.join(QStringLiteral(", "));
}

} // namespace

QString queueReasonText(const PrintService::Queue& queue) {
    // The printer's or the administrator's own words first ("Bourrage papier");
    // CUPS's own messages in French, then the state keywords.
    const QString message = queue.message.trimmed();
    const std::optional<QString> known =
        lookUp(std::begin(kQueueMessages), std::end(kQueueMessages), message);
    if (!message.isEmpty() && !known)
        return message;
    const QString fromReasons = reasonsWords(queue.reasons);
    // A known CUPS message is shown only when no keyword translates. Example: "Paused" with reason
    // "door-open-error" gives "capot ouvert"; "Paused" alone gives "", because its French is
    // empty.
    return fromReasons.isEmpty() && known ? *known : fromReasons;
}

// The first job reason with non-empty French wins. Otherwise the printer's message is used,
// translated when it is a CUPS text and kept as it is when it is not.
QString jobReasonText(const PrintService::JobStatus& job) {
    for (const QString& r : job.reasons) {
        const QString w = lookUp(std::begin(kJobReasons), std::end(kJobReasons), r).value_or(QString());
        if (!w.isEmpty())
            return w;
    }
    const QString message = job.message.trimmed();
    return lookUp(std::begin(kQueueMessages), std::end(kQueueMessages), message).value_or(message);
}

// None and Other fall through to the general refusal sentence after the switch, as would any value
// the switch does not list.
QString refusalText(PrintService::Refusal refusal) {
    using R = PrintService::Refusal;
    switch (refusal) {
    case R::NotAccepting:
        return QStringLiteral("l’imprimante refuse les documents pour le moment.");
    case R::NotFound:
        return QStringLiteral("cette imprimante n’existe plus dans le service d’impression.");
    case R::Unreachable:
        return QStringLiteral("le service d’impression ne répond pas.");
    case R::Forbidden:
        return QStringLiteral("le service d’impression n’autorise pas cet utilisateur à imprimer.");
    case R::Format:
        return QStringLiteral("l’imprimante n’accepte pas les documents PDF.");
    case R::TooLarge:
        return QStringLiteral("le document est trop volumineux pour le service d’impression.");
    case R::Busy:
        return QStringLiteral("le service d’impression est occupé ; réessayez dans un instant.");
    case R::None:
    case R::Other:
        break;
    }
    return QStringLiteral("le service d’impression a refusé le document.");
}

// Takes the first /MediaBox found and converts its points to millimetres: [0 0 226.77 566.93]
// gives about 80 × 200 mm. When there is no match it returns {}; printPdf adds a media option only
// for positive sizes.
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

namespace {

// plain and because are format texts: %1 takes the printer and because's %2 takes the reason. When
// there is no reason, the shorter plain form is used.
QString withReason(const QString& plain, const QString& because, const QString& printer,
                   const QString& reason) {
    return reason.isEmpty() ? plain.arg(printer) : because.arg(printer, reason);
}

// The queue's state and the printer's own message, for the log.
QString queueDetail(const PrintService::Queue& q) {
    return QStringLiteral("state %1, %2accepting jobs, message \"%3\", reasons %4")
        .arg(int(q.state))
        .arg(q.accepting ? QString() : QStringLiteral("not "), q.message, q.reasons.join(QLatin1Char(',')));
}

// result is taken by value: the printer already set is kept, and the updated copy is logged with
// its technical detail and returned.
PrintResult notPrinted(PrintResult result, PrintResult::Status status, const QString& message,
                       const QString& detail, const QString& title) {
    result.status = status;
    result.message = message;
    result.detail = detail;
    diagnosticLog::write(
        QStringLiteral("Printing \"%1\" on %2 did not happen: %3")
            .arg(title, result.printer.isEmpty() ? QStringLiteral("-") : result.printer, detail));
    return result;
}

} // namespace

PrintResult printDocument(const QByteArray& pdf, const QString& title, PrintKind kind) {
    using Status = PrintResult::Status;
    using Queue = PrintService::Queue;
    using JobState = PrintService::JobStatus::State;
    PrintService& service = printService();
    const PrintSettings settings = localConfig::printSettings();
    PrintResult result;
    const std::optional<QStringList> names = service.printers();
    const QString down = printMessages::serviceDown + QLatin1Char(' ') + printMessages::nothingPrinted;
    // A missing list means the scheduler did not answer, which is kept apart from an empty list.
    if (!names)
        return notPrinted(result, Status::Unreachable, down,
                          QStringLiteral("the print service does not answer"), title);
    // resolvePrinter asks for the list a second time; an empty answer there also ends as
    // NoPrinter.
    result.printer = resolvePrinter(service, settings.printerFor(kind));
    if (result.printer.isEmpty()) {
        // Unlike the other outcomes that print nothing, a missing printer is not written to the
        // diagnostic log.
        result.status = Status::NoPrinter;
        result.message = printMessages::noPrinter;
        return result;
    }

    // A stopped queue would keep the job and print it hours later: nothing is sent to it.
    const std::optional<Queue> before = service.queue(result.printer);
    // Only a service that is down gives no queue. A queue the scheduler does not describe goes on
    // to the checks below with its fields as constructed.
    if (!before)
        return notPrinted(result, Status::Unreachable, down,
                          QStringLiteral("the print service does not answer"), title);
    const QString reason = queueReasonText(*before);
    if (before->state == Queue::State::Stopped)
        return notPrinted(
            result, Status::Stopped,
            withReason(printMessages::stopped, printMessages::stoppedBecause, result.printer, reason) +
                QLatin1Char(' ') + printMessages::nothingPrinted,
            queueDetail(*before), title);
    // A queue that is running but rejecting jobs is reported with its reason before anything is
    // sent.
    if (!before->accepting)
        return notPrinted(
            result, Status::Rejecting,
            withReason(printMessages::rejecting, printMessages::rejectingBecause, result.printer, reason) +
                QLatin1Char(' ') + printMessages::nothingPrinted,
            queueDetail(*before), title);

    const PrintService::Job job = service.printPdf(result.printer, pdf, title, settings.copiesFor(kind));
    // A job id of 0 or less means nothing was queued. Only an Unreachable refusal is reported as
    // the service being down; the others name their reason.
    if (job.id <= 0) {
        const QString detail = job.error.isEmpty() ? QStringLiteral("job refused") : job.error;
        if (job.refusal == PrintService::Refusal::Unreachable)
            return notPrinted(result, Status::Unreachable, down, detail, title);
        return notPrinted(result, Status::Failed,
                          printMessages::failed.arg(result.printer, refusalText(job.refusal)), detail, title);
    }
    result.jobId = job.id;

    // Taken by the printer, or still waiting: a queue stopped meanwhile or a
    // held job would print later, unseen; such a job is withdrawn and told.
    QElapsedTimer waited;
    waited.start();
    // Polls about every 100 ms. Processing, Completed and Unknown end as Sent, and Canceled and
    // Aborted as Failed. Pending, Held and Stopped wait until the queue stops or the wait runs
    // out; with 3000 ms that is at most about 30 rounds.
    for (;;) {
        const PrintService::JobStatus status = service.jobStatus(result.printer, job.id);
        switch (status.state) {
        case JobState::Processing:
        case JobState::Completed:
        case JobState::Unknown: // a service that does not tell: the job was accepted
            result.status = Status::Sent;
            return result;
        case JobState::Canceled:
        case JobState::Aborted: {
            QString why = jobReasonText(status);
            // Trailing full stops are removed and one is added back below, so the sentence ends
            // with exactly one.
            while (why.endsWith(QLatin1Char('.')))
                why.chop(1);
            return notPrinted(
                result, Status::Failed,
                printMessages::failed.arg(
                    result.printer,
                    (why.isEmpty() ? QStringLiteral("le service d’impression a interrompu le document")
                                   : why) +
                        QLatin1Char('.')),
                QStringLiteral("job %1 ended: %2").arg(job.id).arg(status.reasons.join(',')), title);
        }
        case JobState::Stopped:
        case JobState::Pending:
        case JobState::Held:
            break;
        }
        // The queue is asked again each round, because it may have been stopped after the job was
        // accepted.
        const std::optional<Queue> now = service.queue(result.printer);
        const bool queueStopped =
            status.state == JobState::Stopped || (now && now->state == Queue::State::Stopped);
        if (queueStopped || waited.elapsed() >= g_jobStartWait) {
            // Behind other jobs on a working printer: it is in line, it will print.
            if (!queueStopped && status.state == JobState::Pending && now &&
                now->state == Queue::State::Processing) {
                result.status = Status::Sent;
                return result;
            }
            // cancelJob returns nothing, so a cancel that fails does not change the outcome
            // reported here.
            service.cancelJob(result.printer, job.id);
            const QString detail =
                QStringLiteral("job %1 not started (state %2, reasons %3); withdrawn; queue: %4")
                    .arg(job.id)
                    .arg(int(status.state))
                    .arg(status.reasons.join(','), now ? queueDetail(*now) : QStringLiteral("no answer"));
            // A stopped queue is explained by the queue's reasons; otherwise the job's own reasons
            // explain why it was held.
            if (queueStopped)
                return notPrinted(result, Status::Stopped,
                                  withReason(printMessages::stopped, printMessages::stoppedBecause,
                                             result.printer, now ? queueReasonText(*now) : QString()) +
                                      QLatin1Char(' ') + printMessages::nothingPrinted,
                                  detail, title);
            return notPrinted(result, Status::Held,
                              withReason(printMessages::held, printMessages::heldBecause, result.printer,
                                         jobReasonText(status)) +
                                  QLatin1Char(' ') + printMessages::nothingPrinted,
                              detail, title);
        }
        QThread::msleep(100);
    }
}

namespace {

// ipp://localhost/printers/{name}, the form the scheduler answers for its own queues.
QByteArray printerUri(const QString& printer) {
    // With HTTP_URI_CODING_ALL, CUPS escapes the characters of the printer name that a URI path
    // cannot hold.
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", printer.toUtf8().constData());
    return QByteArray(uri);
}

bool serviceDown(ipp_status_t status) {
    return status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
}

// The service's answer, or nothing; the caller reads cupsLastError() for why.
struct Answer {
    // Owns the response and frees it when the caller's Answer leaves scope, on every return path.
    ipp_t* response = nullptr;
    ~Answer() { ippDelete(response); }
};

// Builds an IPP request for the printer, adds job-id only for a positive id, and asks only for the
// listed attributes. cupsDoRequest frees the request itself, so ask is not deleted here.
void request(Answer& answer, ipp_op_t operation, const QString& printer, int jobId,
             std::initializer_list<const char*> attributes) {
    ipp_t* ask = ippNewRequest(operation);
    const QByteArray uri = printerUri(printer);
    ippAddString(ask, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.constData());
    if (jobId > 0)
        ippAddInteger(ask, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
    ippAddString(ask, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    const std::vector<const char*> names(attributes);
    ippAddStrings(ask, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(names.size()), nullptr, names.data());
    answer.response = cupsDoRequest(CUPS_HTTP_DEFAULT, ask, "/");
}

// Collects every value of a keyword attribute except "none", the IPP keyword for no reason. A
// missing attribute gives an empty list.
QStringList keywords(ipp_t* response, const char* name) {
    QStringList out;
    if (ipp_attribute_t* a = ippFindAttribute(response, name, IPP_TAG_KEYWORD))
        for (int i = 0; i < ippGetCount(a); ++i) {
            const QString k = QString::fromUtf8(ippGetString(a, i, nullptr));
            if (k != QLatin1String("none"))
                out << k;
        }
    return out;
}

// Groups IPP error statuses into the refusals that refusalText words for the user; any status not
// listed becomes Other.
PrintService::Refusal refusalOf(ipp_status_t status) {
    using R = PrintService::Refusal;
    switch (status) {
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
    case IPP_STATUS_ERROR_PRINTER_IS_DEACTIVATED:
        return R::NotAccepting;
    case IPP_STATUS_ERROR_NOT_FOUND:
    case IPP_STATUS_ERROR_GONE:
        return R::NotFound;
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
        return R::Unreachable;
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED:
        return R::Forbidden;
    case IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED:
    case IPP_STATUS_ERROR_DOCUMENT_FORMAT_ERROR:
        return R::Format;
    case IPP_STATUS_ERROR_REQUEST_ENTITY:
        return R::TooLarge;
    case IPP_STATUS_ERROR_BUSY:
    case IPP_STATUS_ERROR_TOO_MANY_JOBS:
        return R::Busy;
    default:
        return R::Other;
    }
}

} // namespace

// Only destinations without an instance are listed, because an instance is a saved option set of
// the same queue. This way each queue appears once.
std::optional<QStringList> CupsPrintService::printers() {
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    QStringList names;
    for (int i = 0; i < n; ++i)
        if (!dests[i].instance)
            names << QString::fromUtf8(dests[i].name);
    cupsFreeDests(n, dests);
    if (names.isEmpty()) {
        // No printer, or no scheduler to ask: only a connection tells them apart.
        http_t* http =
            httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
        // If no connection is made within the five seconds given, the scheduler itself is absent,
        // so the caller sees no answer rather than no printers.
        if (!http) {
            diagnosticLog::write(
                QStringLiteral("The print service at %1 does not answer: %2")
                    .arg(QString::fromUtf8(cupsServer()), QString::fromUtf8(cupsLastErrorString())));
            return std::nullopt;
        }
        httpClose(http);
    }
    return names;
}

std::optional<PrintService::Queue> CupsPrintService::queue(const QString& printer) {
    Answer answer;
    request(answer, IPP_OP_GET_PRINTER_ATTRIBUTES, printer, 0,
            {"printer-state", "printer-state-message", "printer-state-reasons", "printer-is-accepting-jobs"});
    Queue q;
    // Statuses above IPP_STATUS_OK_CONFLICTING are errors. Only "service unavailable" counts as no
    // answer; other errors give a queue with its fields as constructed.
    if (!answer.response || cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
        if (serviceDown(cupsLastError()))
            return std::nullopt;
        return q; // a queue the scheduler does not describe: its job tells the rest
    }
    // A state outside the three known values leaves the field as constructed.
    switch (ippGetInteger(ippFindAttribute(answer.response, "printer-state", IPP_TAG_ENUM), 0)) {
    case IPP_PSTATE_IDLE:
        q.state = Queue::State::Idle;
        break;
    case IPP_PSTATE_PROCESSING:
        q.state = Queue::State::Processing;
        break;
    case IPP_PSTATE_STOPPED:
        q.state = Queue::State::Stopped;
        break;
    default:
        break;
    }
    if (ipp_attribute_t* a = ippFindAttribute(answer.response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
        q.accepting = ippGetBoolean(a, 0) != 0;
    if (ipp_attribute_t* a = ippFindAttribute(answer.response, "printer-state-message", IPP_TAG_TEXT))
        q.message = QString::fromUtf8(ippGetString(a, 0, nullptr));
    q.reasons = keywords(answer.response, "printer-state-reasons");
    return q;
}

PrintService::JobStatus CupsPrintService::jobStatus(const QString& printer, int id) {
    Answer answer;
    request(answer, IPP_OP_GET_JOB_ATTRIBUTES, printer, id,
            {"job-state", "job-state-reasons", "job-printer-state-message"});
    JobStatus status;
    // Any error, including a job the scheduler no longer knows, returns the status as constructed.
    if (!answer.response || cupsLastError() > IPP_STATUS_OK_CONFLICTING)
        return status;
    switch (ippGetInteger(ippFindAttribute(answer.response, "job-state", IPP_TAG_ENUM), 0)) {
    case IPP_JSTATE_PENDING:
        status.state = JobStatus::State::Pending;
        break;
    case IPP_JSTATE_HELD:
        status.state = JobStatus::State::Held;
        break;
    case IPP_JSTATE_PROCESSING:
        status.state = JobStatus::State::Processing;
        break;
    case IPP_JSTATE_STOPPED:
        status.state = JobStatus::State::Stopped;
        break;
    case IPP_JSTATE_CANCELED:
        status.state = JobStatus::State::Canceled;
        break;
    case IPP_JSTATE_ABORTED:
        status.state = JobStatus::State::Aborted;
        break;
    case IPP_JSTATE_COMPLETED:
        status.state = JobStatus::State::Completed;
        break;
    default:
        break;
    }
    status.reasons = keywords(answer.response, "job-state-reasons");
    if (ipp_attribute_t* a = ippFindAttribute(answer.response, "job-printer-state-message", IPP_TAG_TEXT))
        status.message = QString::fromUtf8(ippGetString(a, 0, nullptr));
    return status;
}

void CupsPrintService::cancelJob(const QString& printer, int id) {
    if (!cupsCancelJob2(CUPS_HTTP_DEFAULT, printer.toUtf8().constData(), id, 0))
        diagnosticLog::write(QStringLiteral("Job %1 on %2 could not be withdrawn: %3")
                                 .arg(id)
                                 .arg(printer, QString::fromUtf8(cupsLastErrorString())));
}

// cupsGetDest with no name returns the destination marked as default among those listed; if there
// is none, the name stays empty.
QString CupsPrintService::defaultPrinter() {
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    QString name;
    if (const cups_dest_t* d = cupsGetDest(nullptr, nullptr, n, dests))
        name = QString::fromUtf8(d->name);
    cupsFreeDests(n, dests);
    return name;
}

// Works in two steps: cupsCreateJob makes an empty job carrying the options, then the PDF is
// streamed as its only and last document. Any failure after the job exists cancels it and returns
// id 0, so no half-sent job stays queued.
PrintService::Job CupsPrintService::printPdf(const QString& printer, const QByteArray& pdf,
                                             const QString& title, int copies) {
    const QByteArray name = printer.toUtf8();
    const QByteArray jobTitle = title.toUtf8();
    cups_option_t* options = nullptr;
    int count = 0;
    // Copies are held to 1–3 here as well, whatever the caller passed.
    count =
        cupsAddOption("copies", QByteArray::number(std::clamp(copies, 1, 3)).constData(), count, &options);
    // The page's own size, so that a queue with a driver keeps an 80 mm roll at
    // its width and length instead of fitting it on its default sheet.
    const PageSizeMm page = pdfPageSize(pdf);
    if (page.width > 0 && page.height > 0) {
        // Sizes are rounded to tenths of a millimetre and printed without trailing zeros: 80.0 ×
        // 200.0 mm becomes "Custom.80x200mm", and 79.96 also becomes 80.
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
        job.refusal = refusalOf(cupsLastError());
        job.error = QString::fromUtf8(cupsLastErrorString());
        return job;
    }
    const bool written = cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), job.id, jobTitle.constData(),
                                           CUPS_FORMAT_PDF, 1) == HTTP_STATUS_CONTINUE &&
                         cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.constData(),
                                              static_cast<size_t>(pdf.size())) == HTTP_STATUS_CONTINUE;
    // cupsFinishDocument is called even when writing failed, so that the request on the connection
    // is ended before the job is cancelled.
    const ipp_status_t finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData());
    if (!written || finished > IPP_STATUS_OK_CONFLICTING) {
        job.refusal = refusalOf(cupsLastError());
        job.error = QString::fromUtf8(cupsLastErrorString());
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), job.id, 0);
        job.id = 0;
    }
    return job;
}

} // namespace korivano
