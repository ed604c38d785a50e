#pragma once

#include "core/LocalDates.h"

#include <QAbstractListModel>
#include <QString>

#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace korivano {

class SqliteDb;
class Store;

// One transaction as the accounting screen lists it: what its lists and the
// grouped invoice table show, without the lines (read again for an invoice).
struct ReceiptRow {
    qint64 id = 0;
    qint64 instant = 0; // ms since 1970, for the order; 0 when the stored date is unreadable
    bool dated = false;
    QString type;
    QString title; // transactionTypeTitle(type)
    std::optional<qint64> customerId;
    QString customerName; // as stored, empty for none
    QString description;
    double amount = 0;

    // customerName, or "Client comptoir" when empty.
    QString customer() const;
};

// Newest first; equal instants in key order.
bool newerFirst(const ReceiptRow& a, const ReceiptRow& b);

// The rows of the transactions that `condition` selects (a clause of this
// program's own, such as "WHERE customerId = ?"), the keys bound in order. In
// the order of the table; sort them with newerFirst.
std::vector<ReceiptRow> loadReceiptRows(SqliteDb& db, std::string_view condition,
                                        const std::vector<qint64>& binds = {});

// Every transaction, newest first: the journal's "Recettes" list. It keeps one
// light row per transaction and follows the store by reading only the records
// it does not hold yet, so that years of sales stay quick to update.
class ReceiptJournal : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ReceiptJournal(Store& store, QObject* parent = nullptr);

    const std::vector<ReceiptRow>& rows() const { return m_rows; }
    bool contains(qint64 id) const { return m_ids.count(id) > 0; }
    // dd/MM/yyyy HH:mm in local time, empty for an unreadable date.
    QString dateText(const ReceiptRow& row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    void sync();
    void reloadAll();

    Store& m_store;
    std::vector<ReceiptRow> m_rows;
    std::unordered_set<qint64> m_ids;
    qint64 m_highest = 0;
    bool m_loaded = false;
    mutable LocalDateFormatter m_dates;
};

} // namespace korivano
