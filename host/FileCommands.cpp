#include "host/FileCommands.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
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
std::optional<QString> textArg(const Json& args, const char* command, const char* key, std::string& out) {
    if (!args.is_object() || !args.contains(key))
        return argumentError(command, key, "missing required key");
    const Json& v = args.at(key);
    if (!v.is_string())
        return argumentError(command, key, "expected a string");
    out = v.get<std::string>();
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

CommandResult writeCommand(const Json& args, const char* command, bool binary) {
    std::string path;
    std::string data;
    if (auto err = textArg(args, command, "path", path))
        return failure(*err);
    if (auto err = binary ? bytesArg(args, command, data) : textArg(args, command, "content", data))
        return failure(*err);
    if (auto err = writeFileReplacing(QString::fromStdString(path), data))
        return failure(*err);
    return {};
}

CommandResult readCommand(const Json& args, const char* command) {
    std::string path;
    if (auto err = textArg(args, command, "path", path))
        return failure(*err);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return failure(osErrorText(errno));
    std::string data;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int code = errno;
            ::close(fd);
            return failure(osErrorText(code));
        }
        if (n == 0)
            break;
        data.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    if (!isValidUtf8(data))
        return failure(QStringLiteral("stream did not contain valid UTF-8"));
    CommandResult r;
    r.value = data; // kept as it is, a leading byte-order mark included
    return r;
}

std::string temporaryNameBeside(const std::string& target) {
    static std::mt19937_64 rng{std::random_device{}()};
    const auto slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(rng()));
    return folder + "." + base + suffix;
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

std::optional<QString> writeFileReplacing(const QString& path, const std::string& bytes) {
    const std::string target = QFile::encodeName(path).toStdString();
    // Keep the mode of a file that is being replaced.
    mode_t mode = 0666 & ~[] {
        const mode_t m = ::umask(0);
        ::umask(m);
        return m;
    }();
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode))
            return osErrorText(EISDIR);
        mode = existing.st_mode & 07777;
    }

    const std::string temp = temporaryNameBeside(target);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return osErrorText(errno);
    auto abandon = [&](std::optional<QString> error) {
        ::close(fd);
        ::unlink(temp.c_str());
        return error;
    };
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return abandon(osErrorText(errno));
        }
        if (n == 0)
            return abandon(QStringLiteral("failed to write whole buffer"));
        written += static_cast<size_t>(n);
    }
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
    const auto slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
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
