#pragma once

#include "store/Records.h"

#include <QString>

#include <optional>

namespace korivano {

// The computations of the cyber post, shared by the machine cards and the
// cashing-in. Instants are milliseconds since 1970 (UTC).

// Whole seconds of connection: the seconds of the ended periods, plus, while
// the machine runs from a readable start, the whole seconds since that start.
// A start later than the instant (the clock set back) adds nothing.
qint64 computeElapsedSeconds(const CyberMachine& machine, qint64 nowMs);
// The same over a stored record, its absent or unreadable fields taken as 0.
qint64 computeElapsedSeconds(const Json& machineRecord, qint64 nowMs);

// 307 → "05:07", 3600 → "01:00:00", 100 hours → "100:00:00"; fractions dropped,
// a negative count shown as 00:00.
QString formatDuration(double seconds);

// Started minutes: 0 for 0 seconds or fewer, else the seconds over 60 rounded up.
qint64 billedMinutes(double seconds);

// The amount due: billed minutes at the price per minute, raised to the minimum
// amount when one is set; 0 when nothing is billed. Never rounded.
double cyberAmount(double seconds, const CyberSettings& pricing);

// The minimum raised the amount: a minimum is set, something is billed and the
// minutes alone come to less than the minimum.
bool minimumApplied(double seconds, const CyberSettings& pricing);

// The pricing record as the screen reads it: a missing record, or a field that
// is not a finite number, counts as 0.
CyberSettings readCyberPricing(const std::optional<Record>& record);

// What one machine owes at one instant.
struct CyberBill {
    qint64 seconds = 0;
    qint64 minutes = 0;
    double amount = 0;
    bool minimumApplied = false;
};
CyberBill cyberBill(const CyberMachine& machine, qint64 nowMs, const CyberSettings& pricing);

// "minute" or "minutes": the {s} of the texts, an s when more than one.
QString pluralS(qint64 count);

} // namespace korivano
