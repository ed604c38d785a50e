#include "modules/accounting/logic/ReceiptJournal.h"

#include "core/Format.h"
#include "core/TransactionTypes.h"
#include "host/DiagnosticLog.h"
#include "modules/accounting/logic/JournalRows.h"
#include "store/Keys.h"
#include "store/ObservedQuery.h"
#include "store/Store.h"
#include "store/queries/Receipts.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>

namespace korivano {

namespace {
// Beyond this many new records at once (an import), one reset is cheaper than row by row.
constexpr size_t kInsertOneByOne = 64;
// Rows read at once: the newest page on opening, then a page at each end of the list.
constexpr size_t kPageRows = 200;
} // namespace

QString ReceiptRow::customer() const {
    return customerName.isEmpty() ? QStringLiteral("Client comptoir") : customerName;
}

bool newerFirst(const ReceiptRow& a, const ReceiptRow& b) {
    return newerStampFirst(a.stamp, a.id, b.stamp, b.id);
}

namespace {

// Gathers rows as the store gives them. A few types and customers name
// thousands of sales: one copy of each text.
class ReceiptRows {
public:
    void operator()(const queries::ReceiptCells& cells) {
        ReceiptRow row;
        row.id = cells.id;
        row.stamp = DateStamp::fromCell(cells.date);
        if (row.stamp.rank == 2) {
            const std::optional<qint64> instant = readInstant(row.stamp.text);
            row.dated = instant.has_value();
            row.instant = instant.value_or(0);
        }
        const std::string_view type =
            cells.type.kind == queries::Cell::Kind::Text ? cells.type.text : std::string_view();
        auto t = m_types.find(type);
        if (t == m_types.end()) {
            const QString text = QString::fromUtf8(type.data(), static_cast<qsizetype>(type.size()));
            t = m_types.emplace(std::string(type), std::pair(text, transactionTypeTitle(text))).first;
        }
        row.type = t->second.first;
        row.title = t->second.second;
        // A key is a number; anything else names no customer, as the record reader says.
        row.customerId = queries::keyOf(cells.customerId);
        const std::string_view customer = cells.customerName.kind == queries::Cell::Kind::Text
                                              ? cells.customerName.text
                                              : std::string_view();
        auto name = m_names.find(customer);
        if (name == m_names.end())
            name = m_names
                       .emplace(std::string(customer),
                                QString::fromUtf8(customer.data(), static_cast<qsizetype>(customer.size())))
                       .first;
        row.customerName = name->second;
        row.description = queries::textOf(cells.description);
        row.amount = queries::amountOf(cells.amount);
        rows.push_back(std::move(row));
    }

    std::vector<ReceiptRow> rows;

private:
    std::map<std::string, std::pair<QString, QString>, std::less<>> m_types;
    std::map<std::string, QString, std::less<>> m_names;
};

std::vector<ReceiptRow> receiptPage(Store& store, size_t limit, size_t offset) {
    ReceiptRows rows;
    queries::receiptPage(store, static_cast<qint64>(limit), static_cast<qint64>(offset), std::ref(rows));
    return std::move(rows.rows);
}

} // namespace

std::vector<ReceiptRow> customerReceiptRows(Store& store, qint64 customerId) {
    ReceiptRows rows;
    queries::receiptsOfCustomer(store, customerId, std::ref(rows));
    return std::move(rows.rows);
}

ReceiptJournal::ReceiptJournal(Store& store, QObject* parent)
    : QAbstractListModel(parent)
    , m_store(store) {
    new ObservedQuery(
        store, {QLatin1String(table::kTransactions)}, [this] { sync(); }, this);
}

void ReceiptJournal::readFirst(size_t wanted) {
    // Read first, then swap in: a failed read leaves the rows on show as they were.
    std::vector<ReceiptRow> rows = receiptPage(m_store, wanted + 1, 0);
    const bool more = rows.size() > wanted;
    if (more)
        rows.pop_back();
    const TableExtent extent = readExtent(m_store, table::kTransactions);
    beginResetModel();
    m_extent = extent;
    m_rows = std::move(rows);
    m_moreRows = more;
    m_ids.clear();
    m_ids.reserve(m_rows.size());
    for (const ReceiptRow& r : m_rows)
        m_ids.insert(r.id);
    m_loaded = true;
    endResetModel();
}

void ReceiptJournal::sync() {
    try {
        // As many rows as were on show, so that the views keep their place.
        const size_t shown = std::max(m_rows.size(), kPageRows);
        if (!m_loaded) {
            readFirst(kPageRows);
            return;
        }
        // The usual case after a sale or an expense: the records up to the
        // highest known key are all there and the new ones carry higher keys.
        const std::optional<qint64> newer = countNewer(m_store, table::kTransactions, m_extent);
        if (!newer || *newer > static_cast<qint64>(kInsertOneByOne)) {
            readFirst(shown); // a deletion, a restore or an import
            return;
        }
        if (*newer == 0)
            return;
        ReceiptRows read;
        queries::receiptsAbove(m_store, m_extent.highest, std::ref(read));
        std::vector<ReceiptRow> fresh = std::move(read.rows);
        std::sort(fresh.begin(), fresh.end(), newerFirst);
        for (ReceiptRow& row : fresh) {
            m_extent.highest = std::max(m_extent.highest, row.id);
            ++m_extent.count;
            const auto at = std::upper_bound(m_rows.begin(), m_rows.end(), row, newerFirst);
            if (at == m_rows.end() && m_moreRows)
                continue; // its place is in a page not read yet
            const int position = static_cast<int>(at - m_rows.begin());
            m_ids.insert(row.id);
            beginInsertRows({}, position, position);
            m_rows.insert(m_rows.begin() + position, std::move(row));
            endInsertRows();
        }
    } catch (const StoreError& e) {
        // Keep what is shown; the screen only reads here.
        diagnosticLog::write(QStringLiteral("Lecture des recettes impossible : ") +
                             QString::fromUtf8(e.what()));
    }
}

bool ReceiptJournal::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && m_moreRows;
}

void ReceiptJournal::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent))
        return;
    try {
        // The rows held are the first of the table's order, so the next page follows them.
        std::vector<ReceiptRow> more = receiptPage(m_store, kPageRows + 1, m_rows.size());
        m_moreRows = more.size() > kPageRows;
        if (m_moreRows)
            more.pop_back();
        if (more.empty())
            return;
        const int first = static_cast<int>(m_rows.size());
        beginInsertRows({}, first, first + static_cast<int>(more.size()) - 1);
        for (ReceiptRow& row : more) {
            m_ids.insert(row.id);
            m_rows.push_back(std::move(row));
        }
        endInsertRows();
    } catch (const StoreError& e) {
        diagnosticLog::write(QStringLiteral("Lecture des recettes impossible : ") +
                             QString::fromUtf8(e.what()));
    }
}

QString ReceiptJournal::dateText(const ReceiptRow& row) const {
    return row.dated ? m_dates.dateTime(row.instant) : QString();
}

int ReceiptJournal::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant ReceiptJournal::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ReceiptRow& row = m_rows[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return row.description;
    case journalRoles::Subtitle:
        return dateText(row) + QStringLiteral(" · ") + row.title + QStringLiteral(" · ") + row.customer();
    case journalRoles::Amount:
        return formatMoney(row.amount);
    case journalRoles::Key:
        return row.id;
    default:
        return {};
    }
}

} // namespace korivano
