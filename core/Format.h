#pragma once

#include "store/Json.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace korivano {
class Store;
}

namespace korivano {

class Clock;
struct Customer;

// The shared formats, so that amounts, customers, invoice numbers and dates look
// the same on every screen and document. Values are read as numbers first
// (readNumber); a value that is not a number counts as 0.

// 1234567.6 → "1.234.568 Ar": rounded half upward, groups of three joined by ".".
QString formatMoney(double value);
QString formatMoney(const Json& value);
// 1234567 → "1 234 567": the same rounding, groups joined by a blank, no currency.
QString formatGroupedDigits(double value);
QString formatGroupedDigits(const Json& value);
// "{companyName} - {name}" when the trimmed company name is not empty, else the
// name; "Client non renseigné" without a customer.
QString customerLabel(const std::optional<Customer>& customer);
QString customerLabel(const Json& customerRecord); // null → no customer
// "{prefix}-yyyyMMdd-HHmmss" in local time.
QString makeInvoiceNumber(const QString& prefix, const Clock& clock);
// The same, unique among the counters that share the store's database: a
// number another counter took in the same second moves to the next free
// second, so that it keeps its form. With a local database, exactly the above.
QString makeInvoiceNumber(const QString& prefix, const Clock& clock, Store& store);
// French words in lower case ending in " ariary": 1500250 → "un million cinq
// cent mille deux cent cinquante ariary".
QString amountInWords(double value);
QString amountInWords(const Json& value);
// A stored instant (or QDateTime) in the machine's local time with a pattern of
// dd, MM, yyyy, HH, mm, ss; any other character is written as it is.
QString formatDate(const QDateTime& instant, const QString& pattern);
QString formatDate(const QString& isoInstant, const QString& pattern);

// Rounds half upward (2.5 → 3, −2.5 → −2), as every displayed amount is rounded.
double roundHalfUp(double value);

} // namespace korivano
