// Printing: the local choices, the printer chosen, the fall back to the save
// flow, and the four invoice formats sent to a real CUPS scheduler started in a
// temporary folder, whose queues write each job into a file.

#include "documents/Invoice.h"
#include "documents/PdfSave.h"
#include "documents/PrintFlow.h"
#include "host/DiagnosticLog.h"
#include "host/Printing.h"
#include "support/FakeHost.h"
#include "support/FakePrintService.h"
#include "support/ScriptedDialogs.h"

#include "PdfProbe.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cups/cups.h>
#include <sys/stat.h>

using namespace korivano;

namespace {

const QDateTime kNow(QDate(2025, 12, 14), QTime(9, 5), Qt::UTC);

using test::FakePrintService;

// Builds a request with `lines` lines, each with a numbered label and the values 2 and 1500. Zero
// gives a request with no lines. The line count sets how long the invoice runs: sixty lines on A4
// must take more than one page, as the last check of fourFormatsThroughCups requires.
InvoiceRequest requestWith(int lines) {
    InvoiceRequest r;
    r.invoiceNumber = QStringLiteral("FM-20251214-090500");
    for (int i = 0; i < lines; ++i)
        r.lines.push_back({QStringLiteral("Cahier %1").arg(i + 1), 2, 1500});
    return r;
}

// Lays out an invoice PDF from default Settings, changing only the format, at the fixed kNow time.
// The formats these tests use are A4, A5, THERMAL_80 and THERMAL_58.
QByteArray invoice(const QString& format, int lines) {
    Settings s;
    s.invoiceFormat = format;
    return buildInvoicePdf(s, requestWith(lines), kNow);
}

// cupsd in the foreground over a folder of its own, listening on a socket
// there only, so that neither the machine's scheduler nor its queues are touched.
class Scheduler {
public:
    // Set on each failing path of start. fourFormatsThroughCups and
    // stoppedRefusingAndDownThroughCups skip rather than fail when it starts with "cupsd is not
    // installed", so that wording must stay at the front.
    QString error; // why it could not start
    // Path of the Unix socket that cupsd listens on, inside the temporary folder; it is empty
    // until start sets it. environment() and the CUPS tests hand it to the CUPS tools and libcups
    // as CUPS_SERVER.
    QString socket;

    // The steps run in order: find the binary, make the folder layout, write both configuration
    // files and the PPD, launch cupsd, then wait for its socket. Each failure returns false and
    // leaves a reason in error.
    bool start() {
        // With a list of paths given, QStandardPaths searches only /usr/sbin and /sbin, not PATH.
        const QString cupsd = QStandardPaths::findExecutable(QStringLiteral("cupsd"), {"/usr/sbin", "/sbin"});
        if (cupsd.isEmpty()) {
            error = QStringLiteral("cupsd is not installed");
            return false;
        }
        // Filters run as the scheduler's user "lp" when the tests run as root.
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
        const QString root = m_dir.path();
        // These folders are the ones cups-files.conf names: etc for ServerRoot and its ppd folder,
        // spool/tmp, cache, state and log. out receives the job files, and the chmod below lets
        // the filter's user write there.
        for (const char* sub : {"etc/ppd", "spool/tmp", "cache", "state", "log", "out"})
            QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub));
        ::chmod(QFile::encodeName(root + QStringLiteral("/out")).constData(), 0777);
        socket = root + QStringLiteral("/cups.sock");
        // cupsd.conf listens on the private socket only, turns browsing off, and allows everything
        // without authentication. lpadmin, cupsdisable and cupsreject can therefore change this
        // scheduler without credentials.
        write(QStringLiteral("etc/cupsd.conf"),
              QStringLiteral("Listen %1\nLogLevel info\nBrowsing Off\n"
                             "DefaultAuthType None\n"
                             "<Location />\n  Order allow,deny\n  Allow all\n"
                             "</Location>\n<Policy default>\n  <Limit All>\n"
                             "    Order deny,allow\n    Allow all\n  </Limit>\n"
                             "</Policy>\n")
                  .arg(socket));
        write(QStringLiteral("etc/cups-files.conf"),
              QStringLiteral(
                  "ServerRoot %1/etc\nRequestRoot %1/spool\nTempDir %1/spool/tmp\nCacheDir %1/cache\n"
                  "StateDir %1/state\nDataDir /usr/share/cups\nServerBin /usr/lib/cups\n"
                  "AccessLog %1/log/access_log\nErrorLog %1/log/error_log\nPageLog %1/log/page_log\n"
                  "FileDevice Yes\n")
                  .arg(root));
        // CUPS writes nothing for a raw queue on a file device: one filter,
        // gziptoany, copies the PDF as it came into the file.
        write(
            QStringLiteral("tofile.ppd"),
            QStringLiteral(
                "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: "
                "English\n"
                "*LanguageEncoding: ISOLatin1\n*PCFileName: \"TOFILE.PPD\"\n*Manufacturer: \"Test\"\n"
                "*Product: \"(File)\"\n*ModelName: \"PDF to file\"\n*ShortNickName: \"PDF to file\"\n"
                "*NickName: \"PDF to file\"\n*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n"
                "*ColorDevice: False\n*DefaultColorSpace: Gray\n*FileSystem: False\n*Throughput: \"1\"\n"
                "*cupsFilter2: \"application/pdf application/vnd.cups-raw 0 gziptoany\"\n"
                "*OpenUI *PageSize: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n*DefaultPageSize: A4\n"
                "*PageSize A4: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *PageSize\n"
                "*OpenUI *PageRegion: PickOne\n*OrderDependency: 10 AnySetup *PageRegion\n"
                "*DefaultPageRegion: A4\n*PageRegion A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
                "*CloseUI: *PageRegion\n*DefaultImageableArea: A4\n*ImageableArea A4: \"0 0 595 842\"\n"
                "*DefaultPaperDimension: A4\n*PaperDimension A4: \"595 842\"\n"));
        // -f keeps cupsd in the foreground as a child of this QProcess, so stop can terminate it.
        // -c and -s point at the two files written above.
        m_cupsd.setProgram(cupsd);
        m_cupsd.setArguments({"-f", "-c", root + "/etc/cupsd.conf", "-s", root + "/etc/cups-files.conf"});
        // With the channels merged, readAll in the socket failure message returns both stdout and
        // stderr.
        m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
        m_cupsd.start();
        // waitForStarted only says the process was launched. The socket appears later, so the loop
        // below still has to wait for it.
        if (!m_cupsd.waitForStarted(5000)) {
            error = QStringLiteral("cupsd could not be started: ") + m_cupsd.errorString();
            return false;
        }
        // Polls up to 100 times at 50 ms, about five seconds. It stops early when cupsd has
        // already exited, for example on a configuration it rejects.
        for (int i = 0; i < 100 && !QFile::exists(socket); ++i) {
            if (m_cupsd.state() == QProcess::NotRunning)
                break;
            QTest::qWait(50);
        }
        // The message joins cupsd's own output with the tail of error_log, so a failed start
        // explains itself in the test output.
        if (!QFile::exists(socket)) {
            error = QStringLiteral("cupsd did not open its socket: ") +
                    QString::fromLocal8Bit(m_cupsd.readAll()) + log();
            return false;
        }
        return true;
    }

    // A queue whose device is the file out/{name}.pdf.
    bool addQueue(const QString& name) {
        // -E enables the queue and makes it accept jobs. -v sends each job to the file
        // out/{name}.pdf, and -P attaches the pass-through PPD written in start.
        return lpadmin(
            {"-p", name, "-E", "-v", "file://" + output(name), "-P", m_dir.filePath("tofile.ppd")});
    }
    bool lpadmin(const QStringList& arguments) { return run(QStringLiteral("lpadmin"), arguments); }
    // One of CUPS's commands (lpadmin, cupsdisable, cupsreject) on this scheduler.
    bool run(const QString& program, const QStringList& arguments) {
        // Succeeds only when the tool finishes within 10 s, exits normally and returns code 0. Its
        // CUPS_SERVER points at this scheduler, not the machine's.
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(program, arguments);
        return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    QString output(const QString& queue) const {
        return m_dir.filePath(QStringLiteral("out/%1.pdf").arg(queue));
    }
    // Returns the last 4000 bytes of error_log, or an empty string when the file cannot be read.
    // It is only used to explain failures.
    QString log() const {
        QFile f(m_dir.filePath(QStringLiteral("log/error_log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll().right(4000)) : QString();
    }
    // The system environment plus CUPS_SERVER set to this scheduler's socket; it is meaningful
    // only after start has set socket.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CUPS_SERVER"), socket);
        return env;
    }

    ~Scheduler() { stop(); }
    // Sends terminate, waits up to 5 s, then kills and waits 2 s more. A second call, such as the
    // destructor after an explicit stop, finds NotRunning and does nothing.
    void stop() {
        if (m_cupsd.state() != QProcess::NotRunning) {
            m_cupsd.terminate();
            if (!m_cupsd.waitForFinished(5000))
                m_cupsd.kill();
            m_cupsd.waitForFinished(2000);
        }
    }

private:
    // Does nothing if the file cannot be opened. start does not check this, so such a failure only
    // shows later as a cupsd error.
    void write(const QString& relative, const QString& text) {
        QFile f(m_dir.filePath(relative));
        if (f.open(QIODevice::WriteOnly))
            f.write(text.toUtf8());
    }

    QTemporaryDir m_dir{QStringLiteral("/tmp/korivano-cups-XXXXXX")}; // a socket path must stay short
    // Declared after m_dir, so it is destroyed before the folder is removed; the destructor body
    // has already stopped the process.
    QProcess m_cupsd;
};

// A finished job file: the whole PDF, up to its last end marker.
QByteArray waitForJob(const QString& path) {
    // A job file can exist while the filter is still writing it. Polling therefore repeats up to
    // 200 times at 50 ms, about ten seconds, until the trimmed content ends with %%EOF. On timeout
    // it returns the last bytes read, possibly empty or cut short, so the caller's comparison
    // fails and prints the log.
    QByteArray bytes;
    for (int i = 0; i < 200; ++i) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            bytes = f.readAll();
            if (bytes.trimmed().endsWith("%%EOF"))
                return bytes;
        }
        QTest::qWait(50);
    }
    return bytes;
}

} // namespace

// init gives each test a fresh fake print service and no local settings file. The two CUPS tests
// clear the service with setPrintService(nullptr), so the print flow reaches the real scheduler.
class tst_Printing : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;
    // Reset by assigning {} in init, so installed names, recorded jobs, cancellations and refusals
    // never carry over between tests.
    FakePrintService m_fake;

    // Searches the whole diagnostic log. The log path is set once in initTestCase and never
    // cleared, so a match may come from an earlier test. It returns false when the log cannot be
    // opened.
    static bool logHas(const QString& words) {
        QFile log(diagnosticLog::path());
        return log.open(QIODevice::ReadOnly) && QString::fromUtf8(log.readAll()).contains(words);
    }

    // Saves the printer, the print-after-sale flag and the copies, leaving the sheet printer
    // empty. A QVERIFY failure here only returns from this helper; the calling test keeps running
    // and is marked failed.
    void choose(const QString& printer, bool afterSale = false, int copies = 1) {
        QVERIFY(localConfig::savePrintSettings({printer, afterSale, copies, {}}));
    }

private Q_SLOTS:
    // Set once for the whole run, so the diagnostic log accumulates across every test.
    void initTestCase() { diagnosticLog::setPath(m_config.filePath(QStringLiteral("korivano.log"))); }
    // Points the local settings at a file in the temporary folder and deletes it, so each test
    // starts from the defaults.
    void init() {
        localConfig::setFilePath(m_config.filePath(QStringLiteral("local-settings.json")));
        QFile::remove(localConfig::filePath());
        m_fake = {};
        setPrintService(&m_fake);
    }
    // Several tests shorten the job start wait; setting it back to 3000 keeps the shortened value
    // from reaching the next test.
    void cleanup() {
        setPrintService(nullptr);
        setJobStartWait(3000);
    }

    void localChoicesRoundTripAndResistGarbage() {
        QCOMPARE(localConfig::printSettings().copies, 1); // no file: the defaults
        QVERIFY(!localConfig::printSettings().printAfterSale);
        choose(QStringLiteral("Caisse"), true, 3);
        const PrintSettings read = localConfig::printSettings();
        QCOMPARE(read.printer, QStringLiteral("Caisse"));
        QVERIFY(read.printAfterSale);
        QCOMPARE(read.copies, 3);

        // Another member of the file survives a save; copies stay within 1–3.
        QFile f(localConfig::filePath());
        // Hand-written content: an extra top-level member, and copies of 9, which is outside the
        // 1–3 range.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(R"({"other": 5, "printing": {"printer": "X", "copies": 9}})");
        f.close();
        // The file now says 9, yet 3 comes back: 9 is clamped to the top of the range.
        QCOMPARE(localConfig::printSettings().copies, 3);
        // Saving must merge into the existing JSON and keep "other". The check below looks for
        // "other", a colon and a space, which is the spacing of indented JSON output.
        choose(QStringLiteral("Y"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("\"other\": 5"));
        f.close();

        // An unparsable file reads as the defaults, so the printer is empty.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{not json");
        f.close();
        QCOMPARE(localConfig::printSettings().printer, QString());
    }

    // The rows trace the order of resolution. The saved choice wins if it is installed, then the
    // system default, then the first installed printer. The result is empty when nothing is
    // installed or the service is down.
    void printerChoice_data() {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("systemDefault");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("expected");
        QTest::newRow("chosen and installed") << QStringList{"A", "B"} << "A"
                                              << "B"
                                              << "B";
        // "Gone" is not installed, so resolution falls through to the system default B.
        QTest::newRow("chosen then removed") << QStringList{"A", "B"} << "B"
                                             << "Gone"
                                             << "B";
        QTest::newRow("system default") << QStringList{"A", "B"} << "B"
                                        << ""
                                        << "B";
        // No choice and no default: the first name in the list, A, is used.
        QTest::newRow("no default: the first") << QStringList{"A", "B"} << ""
                                               << ""
                                               << "A";
        // With nothing installed, even a saved choice of "A" gives an empty result.
        QTest::newRow("no printer") << QStringList{} << ""
                                    << "A"
                                    << "";
        // A down service gives an empty result even though A is installed and chosen.
        QTest::newRow("service down") << QStringList{"A"} << "A"
                                      << "A"
                                      << "";
    }
    void printerChoice() {
        QFETCH(QStringList, installed);
        QFETCH(QString, systemDefault);
        QFETCH(QString, chosen);
        m_fake.names = installed;
        m_fake.fallback = systemDefault;
        // The down flag is derived from the row's tag, so renaming that row would silently change
        // the case it tests.
        m_fake.down = QByteArray(QTest::currentDataTag()) == "service down";
        QTEST(resolvePrinter(m_fake, chosen), "expected");
    }

    void sentInvoiceTellsThePrinterAndCopies() {
        m_fake.names = {QStringLiteral("Caisse")};
        choose(QStringLiteral("Caisse"), true, 2);
        test::ScriptedDialogs dialogs;
        test::FakeHost host;
        const QByteArray pdf = invoice(QStringLiteral("THERMAL_80"), 3);
        // On success the flow returns the message naming the printer rather than showing it, which
        // is why no dialog text follows.
        QCOMPARE(printInvoicePdf(host, dialogs, pdf, QStringLiteral("FM-1"), true),
                 std::optional<QString>(QStringLiteral("Facture envoyée à l’imprimante Caisse.")));
        QCOMPARE(dialogs.texts(), QStringList());
        QCOMPARE(m_fake.jobs.size(), 1);
        QCOMPARE(m_fake.jobs[0].copies, 2);
        // The job carries exactly the bytes passed in, and its copies come from the saved setting
        // of 2.
        QCOMPARE(m_fake.jobs[0].pdf, pdf);
        QVERIFY(host.saveDialogs.isEmpty());
    }

    void failedPrintFallsBackToTheSaveFlow() {
        m_fake.names = {QStringLiteral("Caisse")};
        // The refusal text is the scheduler's English; the kind is what selects the French
        // wording.
        m_fake.refusal = QStringLiteral("Destination \"Caisse\" is not accepting jobs.");
        m_fake.refusalKind = PrintService::Refusal::NotAccepting;
        test::ScriptedDialogs dialogs;
        QTemporaryDir files;
        test::FakeHost host(files.path());
        const QString target = files.filePath(QStringLiteral("FM-2.pdf"));
        // The fake host will answer the save dialog with target, so the fallback writes the file
        // there.
        host.chooseSavePath(target);
        const QByteArray pdf = invoice(QStringLiteral("A5"), 1);
        // When the flow falls back to saving, it returns the saved path instead of a message.
        QCOMPARE(printInvoicePdf(host, dialogs, pdf, QStringLiteral("FM-2"), true),
                 std::optional<QString>(target));
        const QStringList texts = dialogs.texts();
        // The first dialog is the French reason for the NotAccepting kind, a newline, then the
        // fallback text. The raw English refusal is checked in the diagnostic log, not in the
        // message shown.
        QCOMPARE(
            texts.value(0),
            QStringLiteral("L’impression sur Caisse a échoué : l’imprimante refuse les documents pour le "
                           "moment.\n") +
                printMessages::fallback);
        QVERIFY(logHas(QStringLiteral("Destination \"Caisse\" is not accepting jobs.")));
        QCOMPARE(host.saveDialogs.size(), 1);
        QFile saved(target);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), pdf);
    }

    // No printer names are set on the fake, so nothing can be resolved.
    void noPrinter() {
        test::ScriptedDialogs dialogs;
        test::FakeHost host;
        // A button: it says so, and nothing else happens.
        QCOMPARE(printInvoicePdf(host, dialogs, invoice("A4", 1), QStringLiteral("FM-3"), false),
                 std::nullopt);
        // From a button, exactly one dialog appears and no save dialog is offered.
        QCOMPARE(dialogs.texts(), QStringList{printMessages::noPrinter});
        QVERIFY(host.saveDialogs.isEmpty());
        // After a sale: the invoice goes on to the save flow.
        dialogs.clear();
        // The save is cancelled, but a save dialog must still be offered once. Here the two
        // messages are joined by a space, not by the newline used when printing failed.
        host.cancelSave();
        printInvoicePdf(host, dialogs, invoice("A4", 1), QStringLiteral("FM-3"), true);
        QCOMPARE(dialogs.texts().value(0),
                 printMessages::noPrinter + QLatin1Char(' ') + printMessages::fallback);
        QCOMPARE(host.saveDialogs.size(), 1);
    }

    // Whatever kept a document from printing is told in French, with the
    // printer's own reason, nothing is left in the queue, and the save follows.
    void notPrintedIsToldAndSaved_data() {
        using Q = PrintService::Queue::State;
        using J = PrintService::JobStatus::State;
        using R = PrintService::Refusal;
        // Enum values travel as ints in the table and are cast back to the service's types in the
        // test.
        QTest::addColumn<int>("queue");
        QTest::addColumn<bool>("accepting");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("reasons");
        QTest::addColumn<int>("refusal"); // -1: the job is taken
        QTest::addColumn<int>("job");
        QTest::addColumn<QStringList>("jobReasons");
        QTest::addColumn<bool>("down");
        QTest::addColumn<bool>("withdrawn"); // a job was sent, then cancelled
        QTest::addColumn<QString>("told");
        // Appended only where nothing reached the printer or the job was withdrawn. Refusal and
        // aborted rows are shown without it.
        const QString nothing = QStringLiteral(" Rien n’a été imprimé.");
        // A specific printer message alongside only the "paused" reason is quoted as it stands.
        QTest::newRow("stopped, the printer's words")
            << int(Q::Stopped) << true << "Bourrage papier" << QStringList{"paused"} << -1
            << int(J::Completed) << QStringList{} << false << false
            << QStringLiteral("L’imprimante Caisse est arrêtée : Bourrage papier.") + nothing;
        // A generic "Paused" message is dropped, and the media-empty-error keyword is translated
        // instead.
        QTest::newRow("stopped, CUPS's keywords")
            << int(Q::Stopped) << true << "Paused" << QStringList{"paused", "media-empty-error"} << -1
            << int(J::Completed) << QStringList{} << false << false
            << QStringLiteral("L’imprimante Caisse est arrêtée : plus de papier.") + nothing;
        // A generic message with only "paused" gives the sentence with no reason after it.
        QTest::newRow("stopped, no reason") << int(Q::Stopped) << true << "Paused" << QStringList{"paused"}
                                            << -1 << int(J::Completed) << QStringList{} << false << false
                                            << QStringLiteral("L’imprimante Caisse est arrêtée.") + nothing;
        // A queue that is idle but not accepting; its generic "Rejecting Jobs" text is not
        // repeated, while the specific "Hors service" below is.
        QTest::newRow("rejecting") << int(Q::Idle) << false << "Rejecting Jobs" << QStringList{} << -1
                                   << int(J::Completed) << QStringList{} << false << false
                                   << QStringLiteral(
                                          "L’imprimante Caisse refuse les documents pour le moment.") +
                                          nothing;
        QTest::newRow("rejecting, with a reason")
            << int(Q::Idle) << false << "Hors service" << QStringList{} << -1 << int(J::Completed)
            << QStringList{} << false << false
            << QStringLiteral("L’imprimante Caisse refuse les documents pour le moment : Hors service.") +
                   nothing;
        // Refusal rows take their wording from the refusal kind alone; the fake's message, "CUPS
        // words", never appears in the told text.
        QTest::newRow("refused: gone")
            << int(Q::Unknown) << true << "" << QStringList{} << int(R::NotFound) << int(J::Completed)
            << QStringList{} << false << false
            << QStringLiteral("L’impression sur Caisse a échoué : cette imprimante "
                              "n’existe plus dans le service d’impression.");
        QTest::newRow("refused: not allowed")
            << int(Q::Idle) << true << "" << QStringList{} << int(R::Forbidden) << int(J::Completed)
            << QStringList{} << false << false
            << QStringLiteral("L’impression sur Caisse a échoué : le service d’impression n’autorise pas cet "
                              "utilisateur à imprimer.");
        QTest::newRow("refused: unknown")
            << int(Q::Idle) << true << "" << QStringList{} << int(R::Other) << int(J::Completed)
            << QStringList{} << false << false
            << QStringLiteral(
                   "L’impression sur Caisse a échoué : le service d’impression a refusé le document.");
        QTest::newRow("service down")
            << int(Q::Idle) << true << "" << QStringList{} << -1 << int(J::Completed) << QStringList{} << true
            << false << QStringLiteral("Le service d’impression de cet ordinateur ne répond pas.") + nothing;
        // The only withdrawn rows are this held job and the pending job on an idle queue. The hold
        // keyword adds the explanation in parentheses.
        QTest::newRow("job held") << int(Q::Idle) << true << "" << QStringList{} << -1 << int(J::Held)
                                  << QStringList{"job-hold-until-specified"} << false << true
                                  << QStringLiteral(
                                         "L’imprimante Caisse n’a pas commencé l’impression (le document "
                                         "est retenu jusqu’à ce qu’on le libère) : le document a été "
                                         "retiré de sa file.") +
                                         nothing;
        // Pending on an idle queue means the job did not start, so it is withdrawn. Compare
        // queuedBehindOtherJobsIsSent, where the same Pending state on a Processing queue counts
        // as sent.
        QTest::newRow("job waiting on an idle printer")
            << int(Q::Idle) << true << "" << QStringList{} << -1 << int(J::Pending) << QStringList{} << false
            << true
            << QStringLiteral(
                   "L’imprimante Caisse n’a pas commencé l’impression : le document a été retiré de sa "
                   "file.") +
                   nothing;
        // The aborted job has already ended, so nothing is cancelled, and document-format-error
        // becomes the French reason.
        QTest::newRow("job aborted") << int(Q::Idle) << true << "" << QStringList{} << -1 << int(J::Aborted)
                                     << QStringList{"document-format-error"} << false << false
                                     << QStringLiteral(
                                            "L’impression sur Caisse a échoué : l’imprimante ne sait pas "
                                            "lire ce document.");
    }
    void notPrintedIsToldAndSaved() {
        QFETCH(int, queue);
        QFETCH(bool, accepting);
        QFETCH(QString, message);
        QFETCH(QStringList, reasons);
        QFETCH(int, refusal);
        QFETCH(int, job);
        QFETCH(QStringList, jobReasons);
        QFETCH(bool, down);
        QFETCH(bool, withdrawn);
        QFETCH(QString, told);
        // A short start wait keeps the held and pending rows quick; cleanup sets it back to 3000.
        setJobStartWait(300);
        m_fake.names = {QStringLiteral("Caisse")};
        m_fake.down = down;
        // The fields are, in order: the queue state, whether it accepts jobs, the printer's
        // message and the state reasons.
        m_fake.queueState = {PrintService::Queue::State(queue), accepting, message, reasons};
        // A refusal of -1 leaves the fake taking the job.
        if (refusal >= 0) {
            m_fake.refusal = QStringLiteral("CUPS words");
            m_fake.refusalKind = PrintService::Refusal(refusal);
        }
        m_fake.jobState = {PrintService::JobStatus::State(job), jobReasons, {}};
        choose(QStringLiteral("Caisse"), true);

        test::ScriptedDialogs dialogs;
        QTemporaryDir files;
        test::FakeHost host(files.path());
        host.chooseSavePath(files.filePath(QStringLiteral("FM-4.pdf")));
        const std::optional<QString> saved = printInvoicePdf(
            host, dialogs, invoice(QStringLiteral("THERMAL_80"), 1), QStringLiteral("FM-4"), true);
        // Every row shows its reason, a newline, then the fallback text, and the invoice is saved
        // to the chosen path.
        QCOMPARE(dialogs.texts().value(0), told + QLatin1Char('\n') + printMessages::fallback);
        QCOMPARE(saved, std::optional<QString>(files.filePath(QStringLiteral("FM-4.pdf"))));
        // A job that was sent and did not start is withdrawn: it will not come out hours later.
        QCOMPARE(m_fake.canceled.size(), withdrawn ? 1 : 0);
        // For these states the flow must check the queue before sending, so no job is recorded.
        if (queue == int(PrintService::Queue::State::Stopped) || !accepting)
            QVERIFY(m_fake.jobs.isEmpty()); // nothing handed to a stopped or refusing queue
    }

    // A printer busy with other jobs keeps ours in line: it will print.
    void queuedBehindOtherJobsIsSent() {
        // There is no saved choice and no system default. With only Caisse installed, resolution
        // picks the first installed printer, as in the "no default: the first" row.
        setJobStartWait(200);
        m_fake.names = {QStringLiteral("Caisse")};
        m_fake.queueState.state = PrintService::Queue::State::Processing;
        m_fake.jobState.state = PrintService::JobStatus::State::Pending;
        const PrintResult r = printDocument(invoice(QStringLiteral("A5"), 1), QStringLiteral("FM-5"));
        // A Pending job behind a Processing queue is reported as Sent and left in the queue.
        QCOMPARE(int(r.status), int(PrintResult::Status::Sent));
        QVERIFY(m_fake.canceled.isEmpty());
    }

    // Each kind goes to its own printer: the invoices with their copies, the
    // ticket once on the same roll, the A4 documents once on the sheet printer.
    void eachKindOnItsPrinter_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("sheetPrinter");
        QTest::addColumn<QString>("printer");
        QTest::addColumn<int>("copies");
        // The invoice uses the saved copies (2) on the roll printer; the ticket goes once to the
        // same printer; sheets go once to Bureau. With no sheet printer saved, sheets go to the
        // system default, Laser, not the roll.
        QTest::newRow("invoice") << int(PrintKind::Invoice) << "Bureau"
                                 << "Caisse80" << 2;
        QTest::newRow("ticket") << int(PrintKind::Ticket) << "Bureau"
                                << "Caisse80" << 1;
        QTest::newRow("sheet") << int(PrintKind::Sheet) << "Bureau"
                               << "Bureau" << 1;
        QTest::newRow("sheet, system default") << int(PrintKind::Sheet) << ""
                                               << "Laser" << 1;
    }
    void eachKindOnItsPrinter() {
        QFETCH(int, kind);
        QFETCH(QString, sheetPrinter);
        m_fake.names = {QStringLiteral("Caisse80"), QStringLiteral("Bureau"), QStringLiteral("Laser")};
        m_fake.fallback = QStringLiteral("Laser");
        // The fields are, in order: the printer, print after sale, the copies and the sheet
        // printer.
        PrintSettings s{QStringLiteral("Caisse80"), false, 2, sheetPrinter};
        QVERIFY(localConfig::savePrintSettings(s));
        // The sheet printer must survive the save as well, or the last two rows would not test
        // routing.
        QCOMPARE(localConfig::printSettings(), s);
        // Every kind sends the same A4 PDF, so only the kind decides the printer and the copies.
        const PrintResult r =
            printDocument(invoice(QStringLiteral("A4"), 1), QStringLiteral("Doc"), PrintKind(kind));
        QCOMPARE(int(r.status), int(PrintResult::Status::Sent));
        QCOMPARE(m_fake.jobs.size(), 1);
        QTEST(m_fake.jobs[0].printer, "printer");
        QTEST(m_fake.jobs[0].copies, "copies");
    }

    void pageSizeReadFromThePdf() {
        // The page size is read from the PDF in millimetres; A4 must come out as 210 by 297 within
        // half a millimetre.
        const PageSizeMm a4 = pdfPageSize(invoice(QStringLiteral("A4"), 1));
        QVERIFY(qAbs(a4.width - 210) < 0.5 && qAbs(a4.height - 297) < 0.5);
        const PageSizeMm roll = pdfPageSize(invoice(QStringLiteral("THERMAL_58"), 1));
        QVERIFY(qAbs(roll.width - 58) < 0.5);
        // Bytes that are not a PDF give a width of 0 rather than failing.
        QCOMPARE(pdfPageSize("not a pdf").width, 0.0);
    }

    // The real scheduler: each format arrives as the PDF sent, at its page size.
    void fourFormatsThroughCups() {
        // Clears the fake so the print flow reaches the real scheduler.
        setPrintService(nullptr);
        Scheduler cups;
        // Only the missing-binary case skips; any other start failure fails the test with its
        // reason.
        if (!cups.start()) {
            if (cups.error.startsWith(QLatin1String("cupsd is not installed")))
                QSKIP("CUPS is not installed (apt-get install cups): no scheduler to print to");
            QFAIL(qPrintable(cups.error));
        }
        // libcups caches its server. Setting CUPS_SERVER and then calling cupsSetServer(nullptr)
        // makes it read the environment again and use this socket.
        qputenv("CUPS_SERVER", cups.socket.toLocal8Bit());
        cupsSetServer(nullptr);
        struct Case {
            const char* format;
            const char* queue;
            double width;
            int lines;
        };
        // Each case holds the format, its queue, the expected page width in mm and the line count;
        // the counts differ so that A4 runs to more than one page.
        const Case cases[] = {{"A4", "a4", 210, 60},
                              {"A5", "a5", 148, 30},
                              {"THERMAL_80", "roll80", 80, 12},
                              {"THERMAL_58", "roll58", 58, 4}};
        for (const Case& c : cases)
            QVERIFY2(cups.addQueue(QLatin1String(c.queue)), qPrintable(cups.log()));
        // The real service must list exactly the four queues; value_or turns a failed query into a
        // count of 0.
        QCOMPARE(CupsPrintService().printers().value_or(QStringList()).size(), 4);

        for (const Case& c : cases) {
            const QString queue = QLatin1String(c.queue);
            choose(queue);
            // From the click: the invoice is laid out, then handed to the scheduler.
            QElapsedTimer clock;
            // The time covers layout plus handing the job to the scheduler. It is only logged,
            // never asserted.
            clock.start();
            const QByteArray pdf = invoice(QLatin1String(c.format), c.lines);
            test::ScriptedDialogs dialogs;
            test::FakeHost host;
            const std::optional<QString> told =
                printInvoicePdf(host, dialogs, pdf, QStringLiteral("FM-9"), false);
            const qint64 ms = clock.elapsed();
            // On failure the dialog texts are printed, since they hold the reason.
            QVERIFY2(told == printMessages::invoiceSent.arg(queue), qPrintable(dialogs.texts().join(" | ")));
            qInfo("%s: from the click to the job accepted by CUPS: %lld ms", c.format, ms);

            const test::PdfProbe sent(pdf);
            // The gziptoany filter copies the PDF unchanged, so the job file must match the sent
            // bytes exactly.
            const QByteArray arrived = waitForJob(cups.output(queue));
            QVERIFY2(arrived == pdf, qPrintable(cups.log()));
            const test::PdfProbe probe(arrived);
            QVERIFY(probe.valid());
            QCOMPARE(probe.pageCount(), sent.pageCount());
            // Every page must have the format's width. Roll pages must also be no A4 height and at
            // least 150 mm tall.
            for (int page = 0; page < probe.pageCount(); ++page) {
                const auto [w, h] = probe.pageSize(page);
                QVERIFY2(qAbs(w - c.width) < 0.5, qPrintable(QString::number(w)));
                if (QLatin1String(c.format).startsWith(QLatin1String("THERMAL")))
                    QVERIFY2(qAbs(h - 297) > 1 && h >= 150,
                             qPrintable(QString::number(h))); // the roll, not A4
            }
        }
        // The long invoices really are longer than a page.
        QVERIFY(test::PdfProbe(invoice("A4", 60)).pageCount() > 1);
    }

    // The real scheduler again: a stopped queue, a held job, a queue that
    // refuses jobs, then the scheduler itself stopped. Each is told in French,
    // leaves nothing in the queue and goes on to the save flow.
    void stoppedRefusingAndDownThroughCups() {
        setPrintService(nullptr);
        Scheduler cups;
        if (!cups.start()) {
            if (cups.error.startsWith(QLatin1String("cupsd is not installed")))
                QSKIP("CUPS is not installed (apt-get install cups): no scheduler to print to");
            QFAIL(qPrintable(cups.error));
        }
        // libcups keeps the first server it was given: the previous scheduler's socket is gone.
        qputenv("CUPS_SERVER", cups.socket.toLocal8Bit());
        cupsSetServer(nullptr);
        // The held job is withdrawn once this wait passes without the job starting.
        setJobStartWait(1500);
        const QString fallback = QLatin1Char('\n') + printMessages::fallback;
        // Prints after a sale with the save cancelled. It returns the first dialog text, or a
        // description of what was shown when exactly one save dialog was not offered, so QCOMPARE
        // prints something useful.
        auto print = [&](const QString& queue) {
            choose(queue, true);
            test::ScriptedDialogs dialogs;
            test::FakeHost host;
            host.cancelSave();
            printInvoicePdf(host, dialogs, invoice(QStringLiteral("THERMAL_80"), 2), QStringLiteral("FM-11"),
                            true);
            if (host.saveDialogs.size() != 1)
                return QStringLiteral("no save offered: ") + dialogs.texts().join(" | ");
            return dialogs.texts().value(0);
        };
        // lpstat -o lists the queue's outstanding jobs; empty output means nothing was left
        // behind.
        auto waiting = [&](const QString& queue) {
            QProcess p;
            p.setProcessEnvironment(cups.environment());
            p.start(QStringLiteral("lpstat"), {QStringLiteral("-o"), queue});
            p.waitForFinished(10000);
            return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        };

        QVERIFY2(cups.addQueue(QStringLiteral("caisse80")), qPrintable(cups.log()));
        // cupsdisable -r stops the queue with a reason, which reaches the flow as the printer's
        // own words.
        QVERIFY(cups.run(QStringLiteral("cupsdisable"), {"-r", "Bourrage papier", "caisse80"}));
        QCOMPARE(
            print(QStringLiteral("caisse80")),
            QStringLiteral("L’imprimante caisse80 est arrêtée : Bourrage papier. Rien n’a été imprimé.") +
                fallback);
        QCOMPARE(waiting(QStringLiteral("caisse80")), QString());

        // Jobs held until someone releases them: withdrawn after the short wait.
        QVERIFY(cups.addQueue(QStringLiteral("retenue")));
        // Holds every new job on this queue until it is released.
        QVERIFY(cups.lpadmin({"-p", "retenue", "-o", "job-hold-until-default=indefinite"}));
        QCOMPARE(
            print(QStringLiteral("retenue")),
            QStringLiteral("L’imprimante retenue n’a pas commencé l’impression (le document est retenu "
                           "jusqu’à ce qu’on le libère) : le document a été retiré de sa file. Rien n’a été "
                           "imprimé.") +
                fallback);
        QCOMPARE(waiting(QStringLiteral("retenue")), QString());
        // The output file never appears, so nothing was printed.
        QVERIFY(!QFile::exists(cups.output(QStringLiteral("retenue"))));

        QVERIFY(cups.addQueue(QStringLiteral("refusing")));
        // cupsreject leaves the queue enabled but makes it refuse new jobs.
        QVERIFY(cups.run(QStringLiteral("cupsreject"), {"refusing"}));
        QCOMPARE(print(QStringLiteral("refusing")),
                 QStringLiteral(
                     "L’imprimante refusing refuse les documents pour le moment. Rien n’a été imprimé.") +
                     fallback);
        // Asked directly, the scheduler refuses in its own English words, which the service classifies.
        const PrintService::Job refused = CupsPrintService().printPdf(
            QStringLiteral("refusing"), invoice("A4", 1), QStringLiteral("FM-12"), 1);
        QCOMPARE(refused.id, 0);
        QCOMPARE(int(refused.refusal), int(PrintService::Refusal::NotAccepting));
        QVERIFY2(refused.error.contains(QLatin1String("not accepting")), qPrintable(refused.error));

        // The scheduler stopped: not "no printer", but a service that does not answer.
        cups.stop();
        // With the scheduler gone, printers() returns an empty optional rather than an empty list.
        QVERIFY(!CupsPrintService().printers());
        // An unreachable service is not reported as a missing printer.
        QCOMPARE(missingPrinter(), QString());
        QCOMPARE(
            print(QStringLiteral("caisse80")),
            QStringLiteral("Le service d’impression de cet ordinateur ne répond pas. Rien n’a été imprimé.") +
                fallback);
        // The service failure is also written to the diagnostic log.
        QVERIFY(logHas(QStringLiteral("does not answer")));
    }
};

// Runs with a QCoreApplication and no GUI; QTest::qWait in the polling loops needs its event loop.
QTEST_GUILESS_MAIN(tst_Printing)
#include "tst_Printing.moc"
