/*
 * Reads a whole regular file into memory under a byte bound. It opens without blocking, checks
 * type and size with fstat on that same descriptor, lets the optional check inspect it, then reads
 * to end of file; every refusal clears the bytes and sets the reason.
 */
#include "host/RegularFile.h"

#include "host/FileCommands.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korivano {

RegularFileRead readRegularFile(const QString& path, qint64 maxBytes, const FileCheck& check) {
    RegularFileRead file;
    const auto refuse = [&file](const QString& why) {
        file.error = why;
        file.bytes.clear();
        return std::move(file);
    };
    // The same wording as the file commands, so the log reads alike whoever read the file.
    const auto systemError = [] { return fileCommands::osErrorText(errno); };
    // Not blocking on open: a FIFO without a writer would otherwise wait here.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return refuse(systemError());
    // Closes the descriptor on every return below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return refuse(systemError());
    if (!S_ISREG(info.st_mode))
        return refuse(S_ISDIR(info.st_mode) ? fileCommands::osErrorText(EISDIR)
                                            : fileCommands::kNotRegularFile);
    if (info.st_size > maxBytes) {
        file.tooLarge = true;
        return refuse(QStringLiteral("%1 bytes, beyond the bound of %2").arg(info.st_size).arg(maxBytes));
    }
    if (check)
        if (std::optional<QString> why = check(fd, info.st_size))
            return refuse(*why);
    // One byte beyond the reported size, so a file that grew since fstat fills the buffer: a
    // 10-byte file gets 11 bytes.
    file.bytes.resize(static_cast<qsizetype>(info.st_size) + 1);
    qint64 done = 0;
    for (;;) {
        if (done == file.bytes.size()) {
            if (done > maxBytes) {
                file.tooLarge = true;
                return refuse(QStringLiteral("grew beyond the bound of %1 bytes").arg(maxBytes));
            }
            // Doubles, capped at maxBytes + 1, so a full buffer of that size proves the bound
            // crossed: with maxBytes 100 and done 60, it grows to 101, not 120.
            file.bytes.resize(static_cast<qsizetype>(std::min(done * 2, maxBytes + 1)));
        }
        const ssize_t n = ::read(fd, file.bytes.data() + done, static_cast<size_t>(file.bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return refuse(systemError());
        if (n == 0)
            break;
        done += n;
    }
    // Drops the unfilled tail, including the spare byte.
    file.bytes.truncate(static_cast<qsizetype>(done));
    return file;
}

} // namespace korivano
