#include "host/FileCommands.h"

#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <random>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korivano::fileCommands {

using Json = nlohmann::ordered_json;

namespace {

QString argumentError(const char* command, const char* key, const char* problem) {
    return QStringLiteral("invalid args `%1` for command `%2`: %3")
        .arg(QLatin1String(key), QLatin1String(command), QLatin1String(problem));
}

// Reads a required text argument, or gives the argument error.
// A text argument read where it stands: a backup's content is tens of megabytes.
std::optional<QString> textView(const Json& args, const char* command, const char* key,
                                std::string_view& out) {
    if (!args.is_object() || !args.contains(key))
        return argumentError(command, key, "missing required key");
    const Json& v = args.at(key);
    if (!v.is_string())
        return argumentError(command, key, "expected a string");
    out = v.get_ref<const std::string&>();
    return std::nullopt;
}

std::optional<QString> bytesArg(const Json& args, const char* command, std::string& out) {
    if (!args.is_object() || !args.contains("bytes"))
        return argumentError(command, "bytes", "missing required key");
    const Json& v = args.at("bytes");
    if (v.is_binary()) {
        // The application's own callers hand the bytes over in one block.
        const auto& block = v.get_binary();
        out.assign(block.begin(), block.end());
        return std::nullopt;
    }
    if (!v.is_array())
        return argumentError(command, "bytes", "expected an array of integers 0-255");
    out.clear();
    out.reserve(v.size());
    for (const Json& e : v) {
        if (e.is_number_unsigned() || e.is_number_integer()) {
            const auto n = e.get<long long>();
            if (n >= 0 && n <= 255) {
                out.push_back(static_cast<char>(static_cast<unsigned char>(n)));
                continue;
            }
        } else if (e.is_number_float()) {
            const double d = e.get<double>();
            if (d >= 0 && d <= 255 && d == static_cast<double>(static_cast<int>(d))) {
                out.push_back(static_cast<char>(static_cast<unsigned char>(static_cast<int>(d))));
                continue;
            }
        }
        return argumentError(command, "bytes", "expected an array of integers 0-255");
    }
    return std::nullopt;
}

CommandResult failure(QString text) {
    CommandResult r;
    r.error = std::move(text);
    return r;
}

// A NUL inside a path would silently cut it short at the system call. Bytes that
// are not UTF-8 would be written under a name with U+FFFD in their place, which
// the same path then cannot read back.
std::optional<QString> pathArg(const Json& args, const char* command, std::string& out) {
    std::string_view text;
    if (auto err = textView(args, command, "path", text))
        return err;
    out = std::string(text);
    if (out.find('\0') != std::string::npos)
        return argumentError(command, "path", "contains a NUL character");
    if (!isValidUtf8(out))
        return argumentError(command, "path", "is not valid UTF-8");
    return std::nullopt;
}

// Runs a command, turning a failed allocation (a huge file, say) into its error text.
template <typename F> CommandResult guarded(F&& body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return failure(osErrorText(ENOMEM));
    } catch (const std::length_error&) {
        return failure(osErrorText(ENOMEM));
    }
}

CommandResult writeCommand(const Json& args, const char* command, bool binary) {
    return guarded([&] {
        std::string path;
        std::string bytes;
        std::string_view data;
        if (auto err = pathArg(args, command, path))
            return failure(*err);
        if (binary) {
            if (auto err = bytesArg(args, command, bytes))
                return failure(*err);
            data = bytes;
        } else if (auto err = textView(args, command, "content", data)) {
            return failure(*err);
        }
        if (auto err = writeFileReplacing(QString::fromStdString(path), data))
            return failure(*err);
        return CommandResult{};
    });
}

// A backup of years is tens of megabytes: filled in 2 MiB pages where the
// system offers them, it costs a few dozen page faults instead of thousands.
void adviseHugePages(char* data, size_t size) {
    constexpr uintptr_t kHuge = 2 * 1024 * 1024;
    const auto from = (reinterpret_cast<uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const auto to = (reinterpret_cast<uintptr_t>(data) + size) & ~(kHuge - 1);
    if (to > from)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE); // only a hint
}

CommandResult readCommand(const Json& args, const char* command) {
    return guarded([&] {
        std::string path;
        if (auto err = pathArg(args, command, path))
            return failure(*err);
        // Not blocking on open: a FIFO without a writer would otherwise hang here.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return failure(osErrorText(errno));
        struct FdCloser {
            int fd;
            ~FdCloser() { ::close(fd); }
        } closer{fd};
        struct stat info {};
        if (::fstat(fd, &info) != 0)
            return failure(osErrorText(errno));
        if (S_ISDIR(info.st_mode))
            return failure(osErrorText(EISDIR));
        // A device or a pipe has no end to read to (/dev/zero never stops).
        if (!S_ISREG(info.st_mode))
            return failure(kNotRegularFile);
        // Read straight into the text, in as few calls as the system allows; a
        // file that grows meanwhile is read to its new end.
        std::string data;
        data.reserve(static_cast<size_t>(info.st_size));
        adviseHugePages(data.data(), data.capacity());
        data.resize(static_cast<size_t>(info.st_size));
        size_t got = 0;
        for (;;) {
            if (got == data.size())
                data.resize(data.size() + 65536);
            const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return failure(osErrorText(errno));
            }
            if (n == 0)
                break;
            got += static_cast<size_t>(n);
        }
        data.resize(got);
        if (!isValidUtf8(data))
            return failure(QStringLiteral("stream did not contain valid UTF-8"));
        CommandResult r;
        r.value = std::move(data); // kept as it is, a leading byte-order mark included
        return r;
    });
}

// Short on purpose: a target name of up to 255 bytes must leave room for it.
std::string temporaryPathIn(const std::string& folder) {
    static std::mt19937_64 rng{std::random_device{}()};
    char name[32];
    std::snprintf(name, sizeof name, ".kv%08llx.tmp", static_cast<unsigned long long>(rng() & 0xffffffffULL));
    return folder == "/" ? "/" + std::string(name) : folder + "/" + name;
}

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Follows symbolic links to the file they finally name (which may not exist yet),
// so that a write lands in that file and the links stay links.
std::optional<std::string> finalTarget(std::string path, int& error) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        std::string link(static_cast<size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n < 0) {
            error = errno;
            return std::nullopt;
        }
        link.resize(static_cast<size_t>(n));
        path = !link.empty() && link.front() == '/' ? link : folderOf(path) + "/" + link;
    }
    error = ELOOP;
    return std::nullopt;
}

// May the current user write this file? Root passes every check of the system,
// yet a file that nobody may write (0444) was made read-only on purpose.
std::optional<int> writeRefusal(const std::string& path, const struct stat& info) {
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        return errno;
    if ((info.st_mode & 0222) == 0)
        return EACCES;
    return std::nullopt;
}

std::optional<QString> writeAll(int fd, std::string_view bytes) {
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return osErrorText(errno);
        }
        if (n == 0)
            return QStringLiteral("failed to write whole buffer");
        written += static_cast<size_t>(n);
    }
    return std::nullopt;
}

// The content goes into the file where it is, for when a new file may not take
// its place. The room is reserved first, so that a full disk refuses the write
// before a byte of the file has changed.
std::optional<QString> writeInPlace(const std::string& target, std::string_view bytes) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return osErrorText(errno);
    std::optional<QString> error;
    if (!bytes.empty()) {
        const int reserved = ::posix_fallocate(fd, 0, static_cast<off_t>(bytes.size()));
        if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL)
            error = osErrorText(reserved);
    }
    if (!error)
        error = writeAll(fd, bytes);
    if (!error && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0)
        error = osErrorText(errno);
    if (!error && ::fsync(fd) != 0)
        error = osErrorText(errno);
    if (::close(fd) != 0 && !error)
        error = osErrorText(errno);
    return error;
}

} // namespace

QString osErrorText(int code) {
    return QStringLiteral("%1 (os error %2)").arg(QString::fromLocal8Bit(std::strerror(code))).arg(code);
}

bool isValidUtf8(const std::string& bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        if (i + 8 <= n) { // eight ASCII bytes at once: most of a backup
            uint64_t word;
            std::memcpy(&word, s + i, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        unsigned int cp;
        unsigned int min;
        if ((c & 0xE0) == 0xC0) {
            extra = 1, cp = c & 0x1F, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, cp = c & 0x0F, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, cp = c & 0x07, min = 0x10000;
        } else {
            return false;
        }
        if (i + static_cast<size_t>(extra) >= n)
            return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char cc = s[i + k];
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

std::optional<QString> writeFileReplacing(const QString& path, std::string_view bytes) {
    // A lone surrogate has no UTF-8 form: the name written would not be the one given.
    const QByteArray encoded = QFile::encodeName(path);
    if (encoded.contains('\0') || !path.isValidUtf16())
        return osErrorText(EINVAL);
    int error = 0;
    const std::optional<std::string> resolved = finalTarget(encoded.toStdString(), error);
    if (!resolved)
        return osErrorText(error);
    const std::string& target = *resolved;

    // A new file gets the usual mode; a replaced one keeps its own, and its owner where allowed.
    mode_t mode = 0666 & ~[] {
        const mode_t m = ::umask(0);
        ::umask(m);
        return m;
    }();
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists) {
        if (S_ISDIR(existing.st_mode))
            return osErrorText(EISDIR);
        // A device or a pipe would be replaced by a plain file, or block.
        if (!S_ISREG(existing.st_mode))
            return kNotRegularFile;
        if (const auto refusal = writeRefusal(target, existing))
            return osErrorText(*refusal);
        // A file with a second hard link is one file under two names: a new file
        // renamed over this name would leave the other name on the old content.
        // Every name must show what was saved, so it is written in place.
        if (existing.st_nlink > 1)
            return writeInPlace(target, bytes);
        mode = existing.st_mode & 07777;
    }

    const std::string folder = folderOf(target);
    const std::string temp = temporaryPathIn(folder);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int code = errno;
        if (exists && (code == EACCES || code == EPERM))
            return writeInPlace(target, bytes);
        return osErrorText(code);
    }
    auto abandon = [&](std::optional<QString> failure) {
        ::close(fd);
        ::unlink(temp.c_str());
        return failure;
    };
    if (exists && ::fchown(fd, existing.st_uid, existing.st_gid) != 0) {
        // Not allowed to give it away (not root): the group alone may still be kept.
        [[maybe_unused]] const int ignored = ::fchown(fd, static_cast<uid_t>(-1), existing.st_gid);
    }
    if (::fchmod(fd, mode) != 0)
        return abandon(osErrorText(errno));
    if (auto failure = writeAll(fd, bytes))
        return abandon(failure);
    if (::fsync(fd) != 0)
        return abandon(osErrorText(errno));
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(temp.c_str());
        return osErrorText(code);
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int code = errno;
        ::unlink(temp.c_str());
        return osErrorText(code);
    }
    // The new name itself must reach the disk, or a power cut could bring back the old file.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return std::nullopt;
}

CommandResult savePdfFile(const Json& args) {
    return writeCommand(args, "save_pdf_file", true);
}
CommandResult saveBackupFile(const Json& args) {
    return writeCommand(args, "save_backup_file", false);
}
CommandResult saveTextFile(const Json& args) {
    return writeCommand(args, "save_text_file", false);
}
CommandResult readBackupFile(const Json& args) {
    return readCommand(args, "read_backup_file");
}
CommandResult readTextFile(const Json& args) {
    return readCommand(args, "read_text_file");
}

CommandResult invoke(const QString& command, const Json& args) {
    if (command == QLatin1String("save_pdf_file"))
        return savePdfFile(args);
    if (command == QLatin1String("save_backup_file"))
        return saveBackupFile(args);
    if (command == QLatin1String("read_backup_file"))
        return readBackupFile(args);
    if (command == QLatin1String("save_text_file"))
        return saveTextFile(args);
    if (command == QLatin1String("read_text_file"))
        return readTextFile(args);
    return failure(QStringLiteral("command %1 not found").arg(command));
}

} // namespace korivano::fileCommands
