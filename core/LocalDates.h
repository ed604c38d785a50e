#pragma once

#include <QHash>
#include <QString>
#include <QTimeZone>

#include <optional>
#include <string_view>

namespace korivano {

// Reads a stored instant ("2024-05-01T08:30:00.000Z", milliseconds optional) as
// milliseconds since 1970 without going through QDateTime; nothing when the text
// is not of that form.
std::optional<qint64> parseIsoUtcMs(std::string_view text);

// Formats many instants as local "dd/MM/yyyy HH:mm" quickly: the local offset is
// looked up once per hour of UTC time (zones change offset on the hour), since
// asking the system for every row of a long history costs seconds.
class LocalDateFormatter {
public:
    QString dateTime(qint64 utcMs); // dd/MM/yyyy HH:mm

private:
    int offsetSeconds(qint64 utcMs);
    QHash<qint64, int> m_offsetByHour;
    QTimeZone m_zone = QTimeZone::systemTimeZone();
};

} // namespace korivano
