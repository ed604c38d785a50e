#pragma once

#include <QString>

#include <optional>

namespace korivano {

// Reads a file that the user picked, whole, into a data URL: "data:", its media
// type (from the file name, "application/octet-stream" when unknown), ";base64,"
// and the content. No size limit and no resizing. Nothing, with the reason in
// error, when the file cannot be read or is not a regular file (a pipe or a
// device such as /dev/zero, which may never end).
std::optional<QString> readFileAsDataUrl(const QString& path, QString* error = nullptr);

} // namespace korivano
