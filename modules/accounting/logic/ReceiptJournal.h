#pragma once

#include "core/LocalDates.h"
#include "modules/accounting/logic/JournalRows.h"
#include "modules/common/logic/DateStamp.h"

#include <QAbstractListModel>
#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace korivano {

class Store;

// One transaction as the accounting screen lists it: what its lists and the
// grouped invoice table show, without the lines (read again for an invoice).
struct ReceiptRow {
    qint64 id = 0;
    qint64 instant = 0; // ms since 1970; 0 when the stored date is unreadable
    bool dated = false;
    DateStamp stamp; // the stored date, for the order of the pages
    QString type;
    QString title; // transactionTypeTitle(type)
    std::optional<qint64> customerId;
    QString customerName; // as stored, empty for none
    QString description;
    double amount = 0;

    // customerName, or "Client comptoir" when empty.
    QString customer() const;
};

// The order of "ORDER BY date DESC, id": newest first (stored dates are ISO
// text in UTC), equal dates in key order.
bool newerFirst(const ReceiptRow& a, const ReceiptRow& b);

// The rows of the transactions naming this customer, in the journal's order.
std::vector<ReceiptRow> customerReceiptRows(Store& store, qint64 customerId);

// Every transaction, newest first: the journal's "Recettes" list. It holds the
// newest page of light rows and a page more each time a view scrolls to the
// end, so that years of sales open at once; it follows the store by reading
// only the records it does not hold yet.
class ReceiptJournal : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ReceiptJournal(Store& store, QObject* parent = nullptr);

    // The rows read so far, in display order: the first ones of the table's order.
    const std::vector<ReceiptRow>& rows() const { return m_rows; }
    bool contains(qint64 id) const { return m_ids.count(id) > 0; }
    // Whether older transactions remain to be read (fetchMore reads them).
    bool hasMoreRows() const { return m_moreRows; }
    // dd/MM/yyyy HH:mm in local time, empty for an unreadable date.
    QString dateText(const ReceiptRow& row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    void sync();
    // Reads the first `wanted` rows of the table again, and what it holds in all.
    void readFirst(size_t wanted);

    Store& m_store;
    std::vector<ReceiptRow> m_rows;
    std::unordered_set<qint64> m_ids;
    bool m_moreRows = false;
    TableExtent m_extent; // the table as last read
    bool m_loaded = false;
    mutable LocalDateFormatter m_dates;
};

} // namespace korivano
