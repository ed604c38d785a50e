#pragma once

#include "store/queries/Cells.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korivano {

class Store;

namespace queries {

// The cash closings (table "closings": a key and the record, with its "day"
// as "yyyy-MM-dd") and what a closing adds up besides the receipts.

// The stored text of the latest closing (highest key), of this day when day is
// not empty; none without one.
std::optional<std::string> lastClosing(Store& store, const QString& day);
// Every closing's stored text, latest first (descending key).
void closingsNewestFirst(Store& store, const std::function<void(std::string_view record)>& visit);

// The oldest date stored as text among the receipts: where the first closing
// ever starts. None without one.
std::optional<QString> firstReceiptDate(Store& store);
// The expenses keyed above `above` and, when fromDay is set, stored under that
// calendar day or a later one (its UTC midnight text or above), with their
// amount member, in key order.
void expensesForClosing(Store& store, qint64 above, const std::optional<QDate>& fromDay,
                        const std::function<void(qint64 id, const Cell& amount)>& visit);
// The records of the sales (table "transactions") whose deletion the journal of
// operations stamped in [from, to), as the journal keeps them (empty when it kept none).
void deletedSalesBetween(Store& store, const QDateTime& from, const QDateTime& to,
                         const std::function<void(std::string_view record)>& visit);
// The withdrawals from the drawer (table "withdrawals") stamped "at" in
// [from, to), with their amount member, in key order.
void withdrawalsBetween(Store& store, const QDateTime& from, const QDateTime& to,
                        const std::function<void(qint64 id, const Cell& amount)>& visit);

} // namespace queries
} // namespace korivano
