/*
 * Converts instants to and from the stored ISO-8601 UTC text.
 */
#include "host/Clock.h"

#include <QTimeZone>

namespace korivano {

QString toIsoUtc(const QDateTime& instant) {
    return instant.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

QDateTime fromIsoUtc(const QString& text) {
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    // A text without milliseconds fails the first format and is read again as plain ISO.
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text, Qt::ISODate);
    return parsed.isValid() ? parsed.toUTC() : QDateTime();
}

} // namespace korivano
