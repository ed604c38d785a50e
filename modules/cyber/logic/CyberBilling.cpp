/*
 * Turns a machine's stopwatch fields and the clock into whole seconds, started minutes and an
 * amount due, and formats seconds as a clock-style duration. Non-finite numbers become 0 and
 * others are floored and clamped before they become integers. cyberBill derives the minutes, the
 * amount and the minimum flag from one count of whole seconds, so the three always agree with each
 * other.
 */
#include "modules/cyber/logic/CyberBilling.h"

#include "core/LocalDates.h"
#include "host/Clock.h"
#include "store/Keys.h"

#include <algorithm>
#include <cmath>

namespace korivano {

namespace {

// Beyond any real connection (thirty million years), and safe to turn into an integer.
constexpr double kLargestCount = 1e15;

qint64 wholeCount(double value) {
    if (!std::isfinite(value))
        return 0;
    // Clamping before the cast matters: turning a double outside the range of qint64 into one is
    // undefined behaviour.
    return static_cast<qint64>(std::clamp(std::floor(value), -kLargestCount, kLargestCount));
}

double finiteOrZero(double value) {
    return std::isfinite(value) ? value : 0;
}

// An empty text gives no instant. The fast string_view parser is tried first, and the QDateTime
// parser only when it fails.
std::optional<qint64> readInstant(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    const QByteArray utf8 = text.toUtf8();
    if (std::optional<qint64> ms = parseIsoUtcMs(std::string_view(utf8.constData(), utf8.size())))
        return ms;
    const QDateTime parsed = fromIsoUtc(text);
    return parsed.isValid() ? std::optional(parsed.toMSecsSinceEpoch()) : std::nullopt;
}

// Integer division truncates, so a start 1999 ms back adds 1 second. A start equal to now adds 0.
qint64 runningSeconds(bool isRunning, const QString& startedAt, qint64 nowMs) {
    if (!isRunning)
        return 0;
    const std::optional<qint64> start = readInstant(startedAt);
    if (!start || nowMs <= *start)
        return 0;
    return (nowMs - *start) / 1000;
}

} // namespace

qint64 computeElapsedSeconds(const CyberMachine& machine, qint64 nowMs) {
    return machine.elapsedSeconds + runningSeconds(machine.isRunning, machine.startedAt, nowMs);
}

// wholeCount turns a stored elapsed value that is not finite into 0 and drops any fraction.
qint64 computeElapsedSeconds(const Json& machineRecord, qint64 nowMs) {
    return wholeCount(readNumber(machineRecord, key::kElapsedSeconds)) +
           runningSeconds(boolField(machineRecord, key::kIsRunning),
                          textField(machineRecord, key::kStartedAt), nowMs);
}

QString formatDuration(double seconds) {
    const qint64 total = std::max<qint64>(0, wholeCount(seconds));
    const qint64 hours = total / 3600;
    const qint64 minutes = total % 3600 / 60;
    const qint64 rest = total % 60;
    // Pads to at least two digits without cutting longer numbers, so 7 gives "07" and 100 gives
    // "100".
    const auto two = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    const QString tail = two(minutes) + QLatin1Char(':') + two(rest);
    // The hours part appears only from 3600 seconds: 3599 gives "59:59".
    return hours > 0 ? two(hours) + QLatin1Char(':') + tail : tail;
}

qint64 billedMinutes(double seconds) {
    // Written as a negated test so that NaN also gives 0.
    if (!(seconds > 0))
        return 0;
    // 61 seconds: 61 / 60 ≈ 1.017, rounded up to 2 minutes. 60 seconds gives exactly 1.
    return wholeCount(std::ceil(seconds / 60));
}

double cyberAmount(double seconds, const CyberSettings& pricing) {
    // 3 minutes at 50 per minute give 150. With a minimum of 200, 200 is returned.
    const double base = static_cast<double>(billedMinutes(seconds)) * pricing.pricePerMinute;
    if (!(base > 0))
        return 0;
    return pricing.minimumAmount > 0 ? std::max(base, pricing.minimumAmount) : base;
}

bool minimumApplied(double seconds, const CyberSettings& pricing) {
    const double base = static_cast<double>(billedMinutes(seconds)) * pricing.pricePerMinute;
    // Strictly below the minimum: a base equal to the minimum reports false, although cyberAmount
    // returns the same value either way.
    return pricing.minimumAmount > 0 && base > 0 && base < pricing.minimumAmount;
}

CyberSettings readCyberPricing(const std::optional<Record>& record) {
    if (!record)
        return CyberSettings{};
    CyberSettings pricing = CyberSettings::fromJson(*record);
    // Both fields are made finite here, so later products and comparisons never see NaN or
    // infinity.
    pricing.pricePerMinute = finiteOrZero(pricing.pricePerMinute);
    pricing.minimumAmount = finiteOrZero(pricing.minimumAmount);
    return pricing;
}

CyberBill cyberBill(const CyberMachine& machine, qint64 nowMs, const CyberSettings& pricing) {
    CyberBill bill;
    bill.seconds = computeElapsedSeconds(machine, nowMs);
    const auto seconds = static_cast<double>(bill.seconds);
    bill.minutes = billedMinutes(seconds);
    bill.amount = cyberAmount(seconds, pricing);
    bill.minimumApplied = minimumApplied(seconds, pricing);
    return bill;
}

QString pluralS(qint64 count) {
    return count > 1 ? QStringLiteral("s") : QString();
}

} // namespace korivano
