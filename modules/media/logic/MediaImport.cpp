#include "modules/media/logic/MediaImport.h"

#include "core/Accounts.h"
#include "core/Barcode.h"
#include "core/DialogService.h"
#include "core/Format.h"
#include "host/DiagnosticLog.h"
#include "host/HostServices.h"
#include "host/RegularFile.h"
#include "modules/media/logic/CatalogueKeys.h"
#include "modules/media/logic/DelimitedText.h"
#include "modules/media/logic/MediaIdentity.h"
#include "modules/media/logic/XlsxReader.h"
#include "store/Keys.h"
#include "store/Store.h"
#include "store/queries/Connection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <mutex>

#include <cerrno>
#include <unistd.h>

namespace korivano {

namespace {

// Media written as stored text at a time during an import.
constexpr size_t kTextRun = 1024;

// Runs of stored text handed from the thread that writes them to the thread
// that stores them, at most a few runs ahead so that memory stays bounded.
class TextRuns {
public:
    // Ends the writing, however the writing thread leaves.
    class Finisher {
    public:
        explicit Finisher(TextRuns& runs)
            : m_runs(runs) {}
        ~Finisher() { m_runs.finish(); }
        Finisher(const Finisher&) = delete;
        Finisher& operator=(const Finisher&) = delete;

    private:
        TextRuns& m_runs;
    };

    // False once the storing thread has given up.
    bool put(std::vector<std::string>&& run) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_runs.size() < kAhead || m_abandoned; });
        if (m_abandoned)
            return false;
        m_runs.push_back(std::move(run));
        m_changed.notify_all();
        return true;
    }
    // The next run; nothing once the writing has ended and every run was taken.
    std::optional<std::vector<std::string>> take() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_runs.empty() || m_finished; });
        if (m_runs.empty())
            return std::nullopt;
        std::vector<std::string> run = std::move(m_runs.front());
        m_runs.pop_front();
        m_changed.notify_all();
        return run;
    }
    void abandon() {
        const std::lock_guard lock(m_mutex);
        m_abandoned = true;
        m_changed.notify_all();
    }

private:
    void finish() {
        const std::lock_guard lock(m_mutex);
        m_finished = true;
        m_changed.notify_all();
    }

    static constexpr size_t kAhead = 4;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::vector<std::string>> m_runs;
    bool m_finished = false;
    bool m_abandoned = false;
};

// The part of the file name after its last ".", lower-cased; the whole name when it has none.
QString extensionOf(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    return name.mid(name.lastIndexOf(QLatin1Char('.')) + 1).toLower();
}

// Reads up to size bytes from offset; fewer only at the end of the file or on an error.
qint64 readAt(int fd, char* data, qint64 size, qint64 offset) {
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, data + done, static_cast<size_t>(size - done), offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

quint32 littleEndian(const char* p, int bytes) {
    quint32 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}

// What makes a file no workbook, seen before it is read whole: the signature of
// a first zip entry, and an end record whose central directory lies inside the
// file and starts with a directory entry. Nothing when it looks like one.
std::optional<QString> notAZip(int fd, qint64 size) {
    constexpr qint64 kEndRecord = 22;
    char head[4];
    if (size < kEndRecord || readAt(fd, head, 4, 0) != 4 || std::memcmp(head, "PK\3\4", 4) != 0)
        return QStringLiteral("no zip signature");
    // The end record closes the file, after a comment of at most 65,535 bytes.
    const qint64 tailSize = std::min<qint64>(size, kEndRecord + 65535);
    QByteArray tail(tailSize, Qt::Uninitialized);
    if (readAt(fd, tail.data(), tailSize, size - tailSize) != tailSize)
        return QStringLiteral("the end of the file cannot be read");
    for (qint64 at = tailSize - kEndRecord; at >= 0; --at) {
        const char* record = tail.constData() + at;
        if (std::memcmp(record, "PK\5\6", 4) != 0 ||
            at + kEndRecord + littleEndian(record + 20, 2) > tailSize)
            continue;
        const quint32 entries = littleEndian(record + 10, 2);
        const quint32 directorySize = littleEndian(record + 12, 4);
        const quint32 directoryAt = littleEndian(record + 16, 4);
        if (entries == 0xFFFF || directorySize == 0xFFFFFFFF || directoryAt == 0xFFFFFFFF)
            return std::nullopt; // zip64: the archive's own reader checks its larger records
        if (entries == 0)
            return QStringLiteral("an empty zip archive");
        const qint64 endAt = size - tailSize + at;
        char entry[4];
        if (qint64(directoryAt) + directorySize > endAt || readAt(fd, entry, 4, directoryAt) != 4 ||
            std::memcmp(entry, "PK\1\2", 4) != 0)
            return QStringLiteral("a zip central directory outside the file");
        return std::nullopt;
    }
    return QStringLiteral("no zip end record");
}

// What the reading of a list gives: the checked rows, or the log text and the
// message of its failure.
struct ListReading {
    std::optional<ImportValidation> valid;
    QString logText;
    QString message;
};

// Reads and checks a list; runs on a thread of its own, so it touches neither
// the store nor the dialogs.
ListReading readList(const QString& path, bool workbook) {
    // Only a regular file, as the file commands read; a workbook is read whole
    // only once it looks like a zip archive.
    RegularFileRead file = readRegularFile(path, kMaxListBytes, workbook ? FileCheck(notAZip) : FileCheck());
    if (!file.ok())
        return {std::nullopt, QStringLiteral("Lecture de la liste %1 impossible : %2").arg(path, *file.error),
                file.tooLarge ? mediaImportMessages::tooLarge() : mediaImportMessages::readFailed};
    const auto tooLong = [&path](const QString& why) {
        return ListReading{std::nullopt, QStringLiteral("Liste %1 trop longue : %2").arg(path, why),
                           mediaImportMessages::tooManyRows()};
    };
    std::vector<ImportRecord> records;
    try {
        if (!workbook) {
            records = parseDelimitedText(decodeImportText(std::exchange(file.bytes, {})));
        } else {
            XlsxLimits limits;
            limits.maxRows = kMaxListRows + 1; // the header and the rows
            XlsxSheet sheet = readXlsxFirstSheet(std::exchange(file.bytes, {}), limits);
            if (sheet.tooManyRows)
                return tooLong(*sheet.error);
            if (!sheet.ok())
                return {std::nullopt, QStringLiteral("Classeur %1 illisible : %2").arg(path, *sheet.error),
                        mediaImportMessages::readFailed};
            records = rowsToRecords(sheet.rows);
        }
    } catch (const ListTooLong& e) {
        return tooLong(QString::fromUtf8(e.what()));
    }
    return {validateImportRows(records), {}, {}};
}

// Keeps the window painting while the import works on other threads, and once
// the import has run for a while shows the screen's progress window over it. The
// user's input waits until the import ends: there is nothing to cancel halfway,
// as the reading is bounded and the storing is all or nothing.
class ImportProgressDialog {
public:
    ImportProgressDialog(int delay, const ImportProgressWindowMaker& makeWindow)
        : m_delay(delay)
        , m_makeWindow(makeWindow) {
        m_clock.start();
    }

    template <typename T> T wait(std::future<T>& work) {
        for (;;) {
            pump();
            if (work.wait_for(std::chrono::milliseconds(15)) == std::future_status::ready)
                return work.get();
        }
    }

    // Closes the dialog before the import's final message.
    void done() { m_dialog.reset(); }

    // The next step's label, painted before that step goes on.
    void say(const QString& label) {
        m_label = label;
        if (m_dialog)
            m_dialog->setLabel(label);
        pump();
    }

private:
    void pump() {
        if (!QCoreApplication::instance())
            return;
        if (m_makeWindow && !m_dialog && m_clock.elapsed() >= m_delay)
            m_dialog = m_makeWindow(m_label);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

    int m_delay;
    const ImportProgressWindowMaker& m_makeWindow;
    QElapsedTimer m_clock;
    QString m_label = mediaImportMessages::progressReading;
    std::unique_ptr<ImportProgressWindow> m_dialog;
};

} // namespace

QString mediaImportMessages::tooLarge() {
    return QStringLiteral("Impossible de lire ce fichier. Une liste de médias ne peut pas dépasser %1 Mio.")
        .arg(kMaxListBytes / (1024 * 1024));
}

QString mediaImportMessages::tooManyRows() {
    return QStringLiteral(
               "Impossible de lire ce fichier. Une liste de médias ne peut pas dépasser %1 lignes.")
        .arg(formatGroupedDigits(static_cast<double>(kMaxListRows)));
}

MediaImport::MediaImport(const AppContext& context, ImportProgressWindowMaker makeProgressWindow)
    : m_context(context)
    , m_makeProgressWindow(std::move(makeProgressWindow)) {}

bool MediaImport::downloadImportTemplate() {
    const CommandResult written = m_context.host.download(kImportTemplateName, importTemplateBytes());
    if (!written.ok()) {
        diagnosticLog::write(QStringLiteral("Téléchargement du modèle d’import impossible : ") +
                             written.error.value_or(QString()));
        return false;
    }
    return true;
}

std::optional<MediaImportSummary> MediaImport::importMediaFile() {
    // Checked before the dialog, so that a cashier's file is never read.
    if (!m_context.accounts.isOwner()) {
        m_context.dialogs.showMessage(mediaImportMessages::ownerOnly);
        return std::nullopt;
    }
    // Each import asks afresh, so the same file can be chosen again.
    const HostServices::DialogResult chosen = m_context.host.openDialog(
        {mediaImportMessages::dialogTitle,
         false,
         {{mediaImportMessages::filterName,
           {QStringLiteral("txt"), QStringLiteral("csv"), QStringLiteral("xlsx")}}}});
    if (chosen.error)
        diagnosticLog::write(QStringLiteral("Fenêtre d’ouverture indisponible : ") + *chosen.error);
    if (!chosen.path)
        return std::nullopt;
    return importChosenFile(*chosen.path);
}

std::optional<MediaImportSummary> MediaImport::importChosenFile(const QString& path) {
    if (!m_context.accounts.isOwner()) {
        m_context.dialogs.showMessage(mediaImportMessages::ownerOnly);
        return std::nullopt;
    }
    const QString extension = extensionOf(path);
    if (extension != u"txt" && extension != u"csv" && extension != u"xlsx") {
        m_context.dialogs.showMessage(mediaImportMessages::unsupported);
        return std::nullopt;
    }
    try {
        // The catalogue's identities are read on a connection of their own,
        // on the other core, while the file is read and checked: for a large
        // catalogue that reading costs as much as the file's.
        std::future<QSet<QString>> catalogue = catalogueKeysAside();
        ImportProgressDialog progress(m_progressDelay, m_makeProgressWindow);
        std::future<ListReading> reading =
            std::async(std::launch::async, readList, path, extension == u"xlsx");
        ListReading read = progress.wait(reading);
        if (!read.valid) {
            if (catalogue.valid())
                catalogue.wait();
            progress.done();
            diagnosticLog::write(read.logText);
            m_context.dialogs.showMessage(read.message);
            return std::nullopt;
        }
        ImportValidation valid = std::move(*read.valid);

        MediaImportSummary summary;
        summary.errors = std::move(valid.errors);
        summary.codesTaken = valid.codesTaken;
        QSet<QString> known;
        try {
            known = catalogue.valid() ? progress.wait(catalogue) : catalogueIdentityKeys(m_context.store);
        } catch (const StoreError& e) {
            // The store's own connection reads the same, or fails for good.
            diagnosticLog::write(QStringLiteral("Lecture du catalogue à part impossible : ") +
                                 QString::fromUtf8(e.what()));
            known = catalogueIdentityKeys(m_context.store);
        }
        // A barcode that a stored product or media holds already is refused
        // here, where the store is known: the list alone cannot tell.
        if (std::any_of(valid.media.begin(), valid.media.end(),
                        [](const Media& m) { return !m.barcode.isEmpty(); })) {
            const QSet<QString> taken = storedBarcodeKeys(m_context.store);
            std::erase_if(valid.media, [&](const Media& m) {
                if (m.barcode.isEmpty() || !taken.intersects(barcodeKeysOf(m.barcode)))
                    return false;
                summary.errors
                    << QStringLiteral("« %1 » : code-barres %2 déjà utilisé.").arg(m.title, m.barcode);
                ++summary.codesTaken;
                return true;
            });
        }
        progress.say(mediaImportMessages::progressStoring);
        m_context.store.transaction([&] {
            // A thousand media at a time inside the one transaction, so that
            // the whole batch is never held as stored text at once. A second
            // thread sorts out the duplicates and writes the text of the runs
            // ahead while this one stores them.
            std::vector<Media>& media = valid.media;
            TextRuns runs;
            std::future<void> writer = std::async(std::launch::async, [&media, &known, &summary, &runs] {
                const TextRuns::Finisher finisher(runs);
                for (size_t from = 0; from < media.size(); from += kTextRun) {
                    const auto begin = media.begin() + static_cast<ptrdiff_t>(from);
                    const auto end =
                        media.begin() + static_cast<ptrdiff_t>(std::min(from + kTextRun, media.size()));
                    DuplicateFilter kept = filterDuplicateMedia(
                        {std::make_move_iterator(begin), std::make_move_iterator(end)}, known);
                    summary.duplicates += kept.duplicates;
                    std::vector<std::string> texts;
                    texts.reserve(kept.retained.size());
                    for (const Media& m : kept.retained)
                        texts.push_back(m.toText());
                    if (!runs.put(std::move(texts)))
                        return;
                }
                known = {}; // the identities go here rather than on the storing thread
            });
            try {
                while (std::optional<std::vector<std::string>> texts = runs.take()) {
                    m_context.store.addTexts(table::kMedias, *texts);
                    summary.added += static_cast<int>(texts->size());
                }
            } catch (...) {
                runs.abandon();
                throw;
            }
            writer.get(); // a failure of the writing thread fails the import
        });
        progress.done();
        m_context.dialogs.showMessage(
            importSummaryMessage(summary.added, summary.duplicates, summary.errors, summary.codesTaken));
        return summary;
    } catch (const StoreError& e) {
        return failed(QStringLiteral("Import de médias refusé par la base : ") + QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        return failed(QStringLiteral("Import de médias impossible : ") + QString::fromUtf8(e.what()));
    }
}

std::future<QSet<QString>> MediaImport::catalogueKeysAside() {
    const std::optional<queries::ConnectionSource> source = queries::secondConnection(m_context.store);
    if (!source || m_context.store.inGroup())
        return {};
    return std::async(std::launch::async, [source = *source] {
        queries::Connection connection(source);
        return catalogueIdentityKeys(connection);
    });
}

std::optional<MediaImportSummary> MediaImport::failed(const QString& logText) {
    diagnosticLog::write(logText);
    m_context.dialogs.showMessage(mediaImportMessages::readFailed);
    return std::nullopt;
}

} // namespace korivano
