#include "host/DataUrl.h"

#include "host/FileCommands.h"

#include <QFile>
#include <QMimeDatabase>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korivano {

std::optional<QString> readFileAsDataUrl(const QString& path, QString* error) {
    auto failed = [&](const QString& why) -> std::optional<QString> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // Not blocking on open: a FIFO without a writer would hang the window here.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return failed(fileCommands::osErrorText(errno));
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return failed(file.errorString());
    }
    // A device or a pipe has no end to read to (/dev/zero never stops).
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return failed(fileCommands::osErrorText(errno));
    if (!S_ISREG(info.st_mode))
        return failed(S_ISDIR(info.st_mode) ? fileCommands::osErrorText(EISDIR)
                                            : fileCommands::kNotRegularFile);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return failed(file.errorString());
    const QString type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
    return QStringLiteral("data:") + type + QStringLiteral(";base64,") +
           QString::fromLatin1(bytes.toBase64());
}

} // namespace korivano
