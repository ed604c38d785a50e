/*
 * Writes and locates the application's own backup files, and tells the user about a damaged
 * database. writeInto renders the store with backupText and saves it atomically through QSaveFile,
 * under a name that never overwrites an existing file; it then prunes the folder down to the
 * newest keep files. dailyBackup calls writeInto at most once per local day, into the backups
 * folder. Pruning, newestIn and newestOfBoth all rely on the modification-time order from
 * backupsIn. reportDatabaseCheck combines newestOfBoth and describeCopy to point the user to the
 * copy to restore, and gives false whenever a problem is reported.
 */
#include "settings/AutomaticBackups.h"

#include "core/DialogService.h"
#include "core/Format.h"
#include "host/Clock.h"
#include "host/DiagnosticLog.h"
#include "settings/Backup.h"
#include "store/Integrity.h"
#include "store/Store.h"
#include "store/queries/Backup.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <string_view>

namespace korivano::automaticBackups {

namespace {

// Matches every backup name with any suffix, including the numbered ones writeInto makes when
// names clash.
const QString kPattern = QStringLiteral("Sauvegarde_KORIVANO_*.json");

// Backup files of a folder, oldest first.
QFileInfoList backupsIn(const QString& folder) {
    QFileInfoList files = QDir(folder).entryInfoList({kPattern}, QDir::Files);
    // Ties on modification time fall back to the file name, so the order is stable and
    // "…_HHmmss.json" sorts before "…_HHmmss_2.json", since '.' comes before '_'.
    std::sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const QDateTime ta = a.lastModified(), tb = b.lastModified();
        return ta != tb ? ta < tb : a.fileName() < b.fileName();
    });
    return files;
}

} // namespace

QString dataFolder(Store& store) {
    return queries::databaseFolder(store);
}

QString safetyFolder(Store& store) {
    return QDir(dataFolder(store)).filePath(QStringLiteral("safety"));
}

QString dailyFolder(Store& store) {
    return QDir(dataFolder(store)).filePath(QStringLiteral("backups"));
}

std::optional<QString> writeInto(Store& store, const QString& folder, const QDateTime& now, int keep,
                                 QString* error) {
    auto failed = [&](const QString& why) -> std::optional<QString> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // A folder that cannot be created ends the write before any text is built.
    if (!QDir().mkpath(folder))
        return failed(QStringLiteral("dossier %1 impossible à créer").arg(folder));
    // Customers and password hashes: for this user only, like the rest of the data folder.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    std::string text;
    try {
        // Any std::exception while rendering becomes the error text instead of propagating.
        text = backupText(store, now);
    } catch (const std::exception& e) {
        return failed(QString::fromUtf8(e.what()));
    }
    const QDir dir(folder);
    // The default name's base is reused, so a clash gives base_2.json, base_3.json and so on; two
    // backups in the same second stay separate files.
    const QString base = QFileInfo(backup::defaultFileName(now)).completeBaseName();
    QString path = dir.filePath(base + QStringLiteral(".json"));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(QStringLiteral("%1_%2.json").arg(base).arg(n));
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves no partial file at the path.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner) ||
        file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
        !file.commit())
        return failed(QStringLiteral("%1 : %2").arg(path, file.errorString()));
    // Pruning runs only after a successful commit and removes any matching file in the folder, not
    // only files written here: with keep 14 and 16 files, the two oldest go.
    const QFileInfoList files = backupsIn(folder);
    for (qsizetype i = 0; i + keep < files.size(); ++i)
        QFile::remove(files[i].absoluteFilePath());
    return path;
}

std::optional<QString> newestIn(const QString& folder) {
    const QFileInfoList files = backupsIn(folder);
    if (files.isEmpty())
        return std::nullopt;
    return files.back().absoluteFilePath();
}

std::optional<QString> dailyBackup(Store& store, const Clock& clock) {
    const QDateTime now = clock.now();
    const QString folder = dailyFolder(store);
    const QString today = QStringLiteral("Sauvegarde_KORIVANO_") +
                          now.toLocalTime().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("_*.json");
    // A file carrying today's local date at any time counts as the day's backup; then nothing is
    // written and nothing is returned. A missing folder lists nothing, so the first start writes
    // one.
    if (!QDir(folder).entryList({today}, QDir::Files).isEmpty())
        return std::nullopt;
    QString error;
    const auto path = writeInto(store, folder, now, kDailyBackupsKept, &error);
    if (path)
        diagnosticLog::write(QStringLiteral("Sauvegarde automatique du jour : ") + *path);
    else
        diagnosticLog::write(QStringLiteral("Sauvegarde automatique du jour impossible : ") + error);
    return path;
}

CopyFacts describeCopy(const QString& path) {
    // Starts with the file's modification date and no sales count, which is what every early
    // return gives.
    CopyFacts facts{path, QFileInfo(path).lastModified(), std::nullopt};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return facts;
    // Copies are written by this application, in its own layout: the instant is in
    // the head, and each sale is one record opened at the records' indentation, so
    // a scan of the mapped file counts them without parsing anything.
    const qint64 size = file.size();
    const uchar* mapped = size > 0 ? file.map(0, size) : nullptr;
    if (!mapped)
        return facts;
    const std::string_view text(reinterpret_cast<const char*>(mapped), static_cast<size_t>(size));
    static const QRegularExpression instant(QStringLiteral("^\\{\\s*\"version\": [0-9]+,\\s*\"appName\": "
                                                           "\"KORIVANO\",\\s*\"exportedAt\": \"([^\"]+)\""));
    // Only the first 256 bytes are decoded for the head; version, appName and exportedAt must come
    // first and in that order.
    const auto head = instant.match(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(std::min<size_t>(text.size(), 256))));
    if (!head.hasMatch())
        return facts; // not in this application's layout: only the file's own date
    const QDateTime exportedAt = fromIsoUtc(head.captured(1));
    if (exportedAt.isValid())
        facts.date = exportedAt;
    // The transactions array is found by its two-space indentation; spacing other than this
    // layout's gives no sales count.
    constexpr std::string_view open = "\n  \"transactions\": [";
    const size_t from = text.find(open);
    if (from == std::string_view::npos)
        return facts;
    const size_t body = from + open.size();
    // An empty array is written as "[]" with no newline, so it is checked on its own and counts 0.
    if (text.substr(body, 1) == "]") {
        facts.sales = 0;
        return facts;
    }
    const size_t end = text.find("\n  ]", body);
    if (end == std::string_view::npos)
        return facts;
    qint64 count = 0;
    // Each sale opens on a line indented exactly four spaces; nested objects sit deeper and are
    // not counted. For example, three sales give three matches before "\n  ]".
    for (size_t at = text.find("\n    {", body); at < end; at = text.find("\n    {", at + 1))
        ++count;
    facts.sales = count;
    return facts;
}

std::optional<QString> newestOfBoth(const QString& dataFolder) {
    std::optional<QFileInfo> newest;
    // Only the newest file of each folder is compared; on a tie the daily backup wins, because it
    // is seen first and only a strictly later date replaces it.
    for (const QString& name : {QStringLiteral("backups"), QStringLiteral("safety")}) {
        const QFileInfoList files = backupsIn(QDir(dataFolder).filePath(name));
        if (files.isEmpty())
            continue;
        const QFileInfo& candidate = files.back();
        if (!newest || candidate.lastModified() > newest->lastModified())
            newest = candidate;
    }
    if (!newest)
        return std::nullopt;
    return newest->absoluteFilePath();
}

} // namespace korivano::automaticBackups

namespace korivano {

bool checkDatabaseAtStart(const QString& databasePath, DialogService& dialogs) {
    return reportDatabaseCheck(databasePath, quickCheck(databasePath), dialogs);
}

bool reportDatabaseCheck(const QString& databasePath, const std::optional<std::string>& problem,
                         DialogService& dialogs) {
    if (!problem)
        return true;
    // The problem is logged before the user is told, so the log keeps it even after the
    // application closes.
    diagnosticLog::write(QStringLiteral("Base de données endommagée (%1) : %2")
                             .arg(databasePath, QString::fromStdString(*problem)));
    const QString folder = QFileInfo(databasePath).absolutePath();
    // The newest of the daily backups and the safety copies: a copy taken before a
    // restore can hold much more than the backup of the day's first start.
    const auto latest = automaticBackups::newestOfBoth(folder);
    QString text =
        QStringLiteral("La base de données locale est endommagée. KORIVANO ne l’a pas modifiée et va "
                       "se fermer.\n\n");
    if (latest) {
        const automaticBackups::CopyFacts facts = automaticBackups::describeCopy(*latest);
        QString about = formatDate(facts.date, QStringLiteral("dd/MM/yyyy à HH:mm"));
        // The count appears only when describeCopy could read it; 0 or 1 takes the singular
        // "vente", and larger counts take "ventes".
        if (facts.sales)
            about += QStringLiteral(", %1 %2").arg(formatGroupedDigits(static_cast<double>(*facts.sales)),
                                                   *facts.sales > 1 ? QStringLiteral("ventes")
                                                                    : QStringLiteral("vente"));
        text +=
            QStringLiteral("La dernière sauvegarde automatique (%1) se trouve ici :\n%2\n\nPour repartir de "
                           "cette sauvegarde, déplacez le fichier %3 hors de son dossier, relancez "
                           "KORIVANO, puis restaurez la sauvegarde dans Paramètres.")
                .arg(about, QDir::toNativeSeparators(*latest), QDir::toNativeSeparators(databasePath));
    } else
        text += QStringLiteral("Aucune sauvegarde automatique n’a été trouvée dans %1.")
                    .arg(QDir::toNativeSeparators(folder));
    dialogs.showMessage(text);
    // False is given whenever a problem was reported, after the message has been shown.
    return false;
}

} // namespace korivano
