/*
 * Turns stored UTC instant texts into milliseconds, and those into local dd/MM/yyyy HH:mm text,
 * without QDateTime's per-call parsing and zone lookups. parseIsoUtcMs checks the fixed layout and
 * builds the count with daysFromCivil. LocalDateFormatter::dateTime adds the local offset, which
 * offsetSeconds caches per UTC hour, then splits the result back into a date with civilFromDays.
 */
#include "core/LocalDates.h"

#include <QDateTime>
#include <QTimeZone>

namespace korivano {

namespace {

// Reads count ASCII digits starting at at into out; false when they run past the end or any of
// them is not 0–9, leaving out partly filled.
bool digits(std::string_view s, size_t at, size_t count, int& out) {
    if (at + count > s.size())
        return false;
    out = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

// Days since 1970-01-01 of a civil date (Howard Hinnant's algorithm).
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d) {
    // Counting years from March puts February, and its leap day, at the end of each year; January
    // and February therefore belong to the previous year.
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<qint64>(doe) - 719468;
}

void civilFromDays(qint64 z, qint64& y, unsigned& m, unsigned& d) {
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<qint64>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

qint64 floorDiv(qint64 a, qint64 b) {
    // Division rounded toward minus infinity: floorDiv(-1, 3600000) is -1 where plain / gives 0,
    // so instants before 1970 fall into the hour that starts before them.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

} // namespace

std::optional<qint64> parseIsoUtcMs(std::string_view s) {
    int y, mo, d, h, mi, sec, ms = 0;
    if (!digits(s, 0, 4, y) || s.size() < 20 || s[4] != '-' || !digits(s, 5, 2, mo) || s[7] != '-' ||
        !digits(s, 8, 2, d) || s[10] != 'T' || !digits(s, 11, 2, h) || s[13] != ':' ||
        !digits(s, 14, 2, mi) || s[16] != ':' || !digits(s, 17, 2, sec))
        return std::nullopt;
    // After the seconds, "…:00Z" (20 characters) has its Z at 19, and "…:00.000Z" (24 characters)
    // moves at to 23; any other tail is refused.
    size_t at = 19;
    if (s[at] == '.') {
        if (!digits(s, at + 1, 3, ms))
            return std::nullopt;
        at += 4;
    }
    if (at + 1 != s.size() || s[at] != 'Z' || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 ||
        sec > 60)
        return std::nullopt;
    const qint64 days = daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d));
    return ((days * 24 + h) * 60 + mi) * 60000 + static_cast<qint64>(sec) * 1000 + ms;
}

int LocalDateFormatter::offsetSeconds(qint64 utcMs) {
    const qint64 hour = floorDiv(utcMs, 3600000);
    auto it = m_offsetByHour.constFind(hour);
    if (it != m_offsetByHour.constEnd())
        return *it;
    // The zone's own transition table answers without asking libc, which would
    // look at /etc/localtime again for every call.
    const int offset = m_zone.isValid()
                           ? m_zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(hour * 3600000, Qt::UTC))
                           : QDateTime::fromMSecsSinceEpoch(hour * 3600000, Qt::LocalTime).offsetFromUtc();
    m_offsetByHour.insert(hour, offset);
    return offset;
}

QString LocalDateFormatter::dateTime(qint64 utcMs) {
    // Example: utcMs 0 with an offset of 10800 s gives localMs 10 800 000, day 0 and minute 180,
    // so the text "01/01/1970 03:00".
    const qint64 localMs = utcMs + static_cast<qint64>(offsetSeconds(utcMs)) * 1000;
    const qint64 days = floorDiv(localMs, 86400000);
    const qint64 minuteOfDay = floorDiv(localMs - days * 86400000, 60000);
    qint64 y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    const qint64 hours = minuteOfDay / 60, minutes = minuteOfDay % 60;
    // Only years of four digits fit the 16-character text; any other year yields an empty string.
    if (y < 0 || y > 9999)
        return {};
    // dd/MM/yyyy HH:mm, written digit by digit: this runs for every row of a history.
    QString text(16, Qt::Uninitialized);
    QChar* out = text.data();
    auto two = [&out](qint64 v) {
        *out++ = QLatin1Char(static_cast<char>('0' + v / 10));
        *out++ = QLatin1Char(static_cast<char>('0' + v % 10));
    };
    two(d);
    *out++ = QLatin1Char('/');
    two(m);
    *out++ = QLatin1Char('/');
    two(y / 100);
    two(y % 100);
    *out++ = QLatin1Char(' ');
    two(hours);
    *out++ = QLatin1Char(':');
    two(minutes);
    return text;
}

} // namespace korivano
