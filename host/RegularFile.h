#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace korivano {

// A file read whole, or why it was not (a technical text, for the log).
struct RegularFileRead {
    QByteArray bytes;
    std::optional<QString> error;
    bool tooLarge = false; // larger than the bound asked for

    bool ok() const { return !error.has_value(); }
};

// Looks at an open file before it is read: its descriptor and size; a text
// refuses it.
using FileCheck = std::function<std::optional<QString>(int fd, qint64 size)>;

// Reads the file at path whole, as the file commands read: a regular file only,
// as a pipe could block its opening and a device (/dev/zero) may never end. A
// file larger than maxBytes, also one that grows beyond it while it is read, is
// refused; check, when given, may refuse the file before it is read.
RegularFileRead readRegularFile(const QString& path, qint64 maxBytes, const FileCheck& check = {});

} // namespace korivano
