#pragma once

#include <QDateTime>
#include <QString>

namespace korivano {

// The source of "now" for everything that stamps or compares instants, so that
// tests can fix the time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
};

// Instants are stored as ISO-8601 UTC text with milliseconds: 2024-05-01T08:30:00.000Z.
QString toIsoUtc(const QDateTime& instant);
// Reads a stored instant; an unreadable text gives an invalid QDateTime.
QDateTime fromIsoUtc(const QString& text);

} // namespace korivano
