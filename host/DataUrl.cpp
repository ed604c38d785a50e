#include "host/DataUrl.h"

#include "host/RegularFile.h"

#include <QMimeDatabase>

#include <limits>

namespace korivano {

std::optional<QString> readFileAsDataUrl(const QString& path, QString* error) {
    // Only a regular file, as the file commands read; no bound of its own.
    const RegularFileRead file = readRegularFile(path, std::numeric_limits<qsizetype>::max() / 2);
    if (!file.ok()) {
        if (error)
            *error = *file.error;
        return std::nullopt;
    }
    const QByteArray& bytes = file.bytes;
    const QString type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
    return QStringLiteral("data:") + type + QStringLiteral(";base64,") +
           QString::fromLatin1(bytes.toBase64());
}

} // namespace korivano
