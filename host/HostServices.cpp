/*
 * Implements the platform host. File commands pass straight to fileCommands::invoke, and a
 * download is written into the download folder under the first free name. downloadInto tries the
 * proposed name, then "stem (n).suffix" for n from 1 up, and relies on an exclusive create so an
 * existing file is never touched. Only a name clash moves on to the next number; any other failure
 * ends the attempt.
 */
#include "host/HostServices.h"

#include "host/AppPaths.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace korivano {

namespace {

// Creates the file only when no file of that name exists, so a download never
// replaces anything.
std::optional<QString> writeNew(const QString& path, const QByteArray& bytes, bool& exists) {
    exists = false;
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL makes the existence check and the creation one step, so a file created between two
    // tries is still never overwritten.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST)
            exists = true;
        return fileCommands::osErrorText(errno);
    }
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n =
            ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes also counts as a failure, and the partly written file is removed
        // so that no truncated download is left under the name.
        if (n <= 0) {
            const QString error =
                n < 0 ? fileCommands::osErrorText(errno) : QStringLiteral("failed to write whole buffer");
            ::close(fd);
            ::unlink(name.constData());
            return error;
        }
        written += n;
    }
    ::fsync(fd);
    ::close(fd);
    return std::nullopt;
}

} // namespace

CommandResult downloadInto(const QString& folder, const QString& proposedName, const QByteArray& bytes) {
    // Only the last component of the proposed name counts: it never leaves the folder.
    QString name = QFileInfo(proposedName).fileName();
    // An empty name, "." or ".." would name the folder itself or its parent, so a fixed name takes
    // their place.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("fichier");
    const QFileInfo info(name);
    // completeBaseName keeps everything before the last suffix: "rapport.final.pdf" gives stem
    // "rapport.final" and suffix ".pdf", so the second try is "rapport.final (1).pdf".
    const QString stem = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    const QDir dir(folder);
    for (int n = 0; n < 10000; ++n) {
        const QString candidate =
            dir.filePath(n == 0 ? name : QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(suffix));
        bool exists = false;
        const auto error = writeNew(candidate, bytes, exists);
        if (!error) {
            CommandResult r;
            r.value = candidate.toStdString();
            return r;
        }
        // Any error other than an existing name, such as a full disk or a refused folder, would
        // come back for every number, so it is returned at once.
        if (!exists) {
            CommandResult r;
            r.error = error;
            return r;
        }
    }
    CommandResult r;
    r.error = fileCommands::osErrorText(EEXIST);
    return r;
}

CommandResult PlatformHost::invoke(const QString& command, const nlohmann::ordered_json& args) {
    return fileCommands::invoke(command, args);
}

CommandResult PlatformHost::download(const QString& proposedName, const QByteArray& bytes) {
    QDir().mkpath(appPaths::downloadFolder());
    return downloadInto(appPaths::downloadFolder(), proposedName, bytes);
}

} // namespace korivano
