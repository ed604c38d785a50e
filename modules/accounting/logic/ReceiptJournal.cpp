#include "modules/accounting/logic/ReceiptJournal.h"

#include "core/Format.h"
#include "core/TransactionTypes.h"
#include "host/DiagnosticLog.h"
#include "modules/accounting/logic/JournalRows.h"
#include "store/Keys.h"
#include "store/ObservedQuery.h"
#include "store/Store.h"

#include <algorithm>
#include <map>
#include <string>

namespace korivano {

namespace {
// Beyond this many new records at once (an import), one reset is cheaper than row by row.
constexpr size_t kInsertOneByOne = 64;
// Rows read at once: the newest page on opening, then a page at each end of the list.
constexpr size_t kPageRows = 200;
constexpr std::string_view kInOrder = "ORDER BY date DESC, id ";
} // namespace

QString ReceiptRow::customer() const {
    return customerName.isEmpty() ? QStringLiteral("Client comptoir") : customerName;
}

bool newerFirst(const ReceiptRow& a, const ReceiptRow& b) {
    return newerStampFirst(a.stamp, a.id, b.stamp, b.id);
}

std::vector<ReceiptRow> loadReceiptRows(SqliteDb& db, std::string_view condition,
                                        const std::vector<qint64>& binds) {
    SqliteStatement st =
        db.prepare(joinText("SELECT id, date, type, customerId, ", sql::extract(key::kCustomerName), ", ",
                            sql::extract(key::kDescription), ", amount FROM ", table::kTransactions, " ")
                       .str() +
                   std::string(condition));
    for (size_t i = 0; i < binds.size(); ++i)
        st.bind(static_cast<int>(i) + 1, static_cast<int64_t>(binds[i]));
    // A few types and customers name thousands of sales: one copy of each text.
    std::map<std::string, std::pair<QString, QString>, std::less<>> types;
    std::map<std::string, QString, std::less<>> names;
    std::vector<ReceiptRow> rows;
    while (st.step()) {
        ReceiptRow row;
        row.id = st.columnInt(0);
        row.stamp = DateStamp::fromColumn(st, 1);
        if (row.stamp.rank == 2) {
            const std::optional<qint64> instant = readInstant(row.stamp.text);
            row.dated = instant.has_value();
            row.instant = instant.value_or(0);
        }
        const std::string_view type = st.columnType(2) == SQLITE_TEXT ? st.columnText(2) : std::string_view();
        auto t = types.find(type);
        if (t == types.end()) {
            const QString text = QString::fromUtf8(type.data(), static_cast<qsizetype>(type.size()));
            t = types.emplace(std::string(type), std::pair(text, transactionTypeTitle(text))).first;
        }
        row.type = t->second.first;
        row.title = t->second.second;
        // A key is a number; anything else names no customer, as the record reader says.
        if (st.columnType(3) == SQLITE_INTEGER || st.columnType(3) == SQLITE_FLOAT)
            row.customerId = static_cast<qint64>(st.columnDouble(3));
        const std::string_view customer =
            st.columnType(4) == SQLITE_TEXT ? st.columnText(4) : std::string_view();
        auto name = names.find(customer);
        if (name == names.end())
            name = names
                       .emplace(std::string(customer),
                                QString::fromUtf8(customer.data(), static_cast<qsizetype>(customer.size())))
                       .first;
        row.customerName = name->second;
        row.description = textColumn(st, 5);
        row.amount = amountColumn(st, 6);
        rows.push_back(std::move(row));
    }
    return rows;
}

ReceiptJournal::ReceiptJournal(Store& store, QObject* parent)
    : QAbstractListModel(parent)
    , m_store(store) {
    new ObservedQuery(
        store, {QLatin1String(table::kTransactions)}, [this] { sync(); }, this);
}

void ReceiptJournal::readFirst(size_t wanted) {
    // Read first, then swap in: a failed read leaves the rows on show as they were.
    std::vector<ReceiptRow> rows =
        loadReceiptRows(m_store.db(), std::string(kInOrder) + "LIMIT ?", {static_cast<qint64>(wanted) + 1});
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
        std::vector<ReceiptRow> fresh = loadReceiptRows(m_store.db(), "WHERE id > ?", {m_extent.highest});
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
        std::vector<ReceiptRow> more =
            loadReceiptRows(m_store.db(), std::string(kInOrder) + "LIMIT ? OFFSET ?",
                            {static_cast<qint64>(kPageRows) + 1, static_cast<qint64>(m_rows.size())});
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
