/*
 * A checkable table of transactions from which one grouped "FG" invoice is made. rows() shows the
 * journal's paged rows when no customer is chosen, or m_own, every transaction of the chosen
 * customer, otherwise. The journal's reset and insert signals are passed through unchanged in the
 * first case and trigger a full reread of m_own in the second. Ticks are kept as a set of keys,
 * independent of row positions; they are cleared when the customer changes or after an invoice is
 * made, and dropped when the journal no longer holds their key. generateGroupedInvoice reads the
 * ticked transactions from the store, builds the PDF, saves or prints it and clears the ticks.
 */
#include "modules/accounting/logic/GroupedInvoice.h"

#include "core/DialogService.h"
#include "core/Format.h"
#include "core/TransactionTypes.h"
#include "documents/Invoice.h"
#include "documents/PrintFlow.h"
#include "host/DiagnosticLog.h"
#include "store/Keys.h"
#include "store/ObservedQuery.h"
#include "store/Store.h"

#include <algorithm>

namespace korivano {

// Example: a transaction with two lines gives two invoice lines with their own quantities and
// prices; one without lines gives a single line of quantity 1 at its amount.
std::vector<LineItem> groupedInvoiceLines(const std::vector<Transaction>& ticked) {
    std::vector<LineItem> lines;
    for (const Transaction& t : ticked) {
        const QString title = transactionTypeTitle(t.type);
        if (t.lines.empty()) {
            lines.push_back({title + QStringLiteral(" - ") + t.description, 1, t.amount});
            continue;
        }
        for (const LineItem& line : t.lines)
            lines.push_back({title + QStringLiteral(" - ") + line.label, line.quantity, line.unitPrice});
    }
    return lines;
}

// Transactions without a customer are ignored: customers {7, none, 7} give 7, {7, 9} give nothing,
// and no customer at all gives nothing.
std::optional<qint64> soleCustomerId(const std::vector<Transaction>& ticked) {
    std::optional<qint64> sole;
    for (const Transaction& t : ticked) {
        if (!t.customerId)
            continue; // counter sales and the cyber post name nobody
        if (sole && *sole != *t.customerId)
            return std::nullopt;
        sole = t.customerId;
    }
    return sole;
}

GroupedInvoice::GroupedInvoice(const AppContext& context, ReceiptJournal& journal, QObject* parent)
    : QAbstractTableModel(parent)
    , m_context(context)
    , m_journal(journal) {
    // With every customer the journal's rows are shown as they are, so its
    // changes pass through; with one customer, that customer's rows are read again.
    connect(&journal, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        if (!m_customerId)
            beginResetModel();
    });
    // endResetModel runs in both cases; dropGoneTicks then removes ticks on keys that the reset
    // journal no longer holds.
    connect(&journal, &QAbstractItemModel::modelReset, this, [this] {
        if (m_customerId) {
            beginResetModel();
            loadOwnRows();
        }
        endResetModel();
        dropGoneTicks();
    });
    // With every customer rows() is the journal's own vector, so the journal's row numbers hold
    // unchanged for this model.
    connect(&journal, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex&, int first, int last) {
                if (!m_customerId)
                    beginInsertRows({}, first, last);
            });
    connect(&journal, &QAbstractItemModel::rowsInserted, this, [this] {
        if (!m_customerId) {
            endInsertRows();
            return;
        }
        // With a customer, any insertion into the journal rereads that customer's rows whole,
        // since the new row may or may not be theirs.
        beginResetModel();
        loadOwnRows();
        endResetModel();
    });
    new ObservedQuery(
        context.store, {QLatin1String(table::kCustomers)}, [this] { reloadCustomers(); }, this);
}

// customersChanged is emitted even when the read failed.
void GroupedInvoice::reloadCustomers() {
    try {
        m_customers.clear();
        for (const Record& r : m_context.store.orderedBy(table::kCustomers, key::kName))
            m_customers.push_back(Customer::fromJson(r));
    } catch (const StoreError& e) {
        diagnosticLog::write(QStringLiteral("Lecture des clients impossible : ") +
                             QString::fromUtf8(e.what()));
    }
    Q_EMIT customersChanged();
    // A customer deleted elsewhere can no longer be chosen.
    if (m_customerId && std::none_of(m_customers.begin(), m_customers.end(),
                                     [this](const Customer& c) { return c.id == m_customerId; }))
        setCustomer(std::nullopt);
}

void GroupedInvoice::loadOwnRows() {
    m_own.clear();
    if (!m_customerId)
        return;
    try {
        m_own = customerReceiptRows(m_context.store, *m_customerId);
    } catch (const StoreError& e) {
        diagnosticLog::write(QStringLiteral("Lecture des ventes du client impossible : ") +
                             QString::fromUtf8(e.what()));
    }
    // The same newest-first order as the journal's rows.
    std::stable_sort(m_own.begin(), m_own.end(), newerFirst);
}

void GroupedInvoice::setCustomer(std::optional<qint64> id) {
    beginResetModel();
    m_customerId = id;
    loadOwnRows();
    m_ticked.clear();
    endResetModel();
    Q_EMIT ticksChanged();
}

// A tick survives only while the journal holds its key; ticksChanged is emitted only when at least
// one tick went.
void GroupedInvoice::dropGoneTicks() {
    const qsizetype before = m_ticked.size();
    for (auto it = m_ticked.begin(); it != m_ticked.end();)
        it = m_journal.contains(*it) ? std::next(it) : m_ticked.erase(it);
    if (m_ticked.size() != before)
        Q_EMIT ticksChanged();
}

// With a chosen customer all rows are read at once, so there are no further pages.
bool GroupedInvoice::canFetchMore(const QModelIndex& parent) const {
    return !m_customerId && m_journal.canFetchMore(parent);
}

void GroupedInvoice::fetchMore(const QModelIndex& parent) {
    if (!m_customerId)
        m_journal.fetchMore(parent); // its rows come in through rowsInserted
}

// 0 stands for a row outside the table.
qint64 GroupedInvoice::idAt(int row) const {
    const std::vector<ReceiptRow>& r = rows();
    return row >= 0 && row < static_cast<int>(r.size()) ? r[static_cast<size_t>(row)].id : 0;
}

// QSet::remove returns false when the key was absent, so one call switches the tick either way;
// only a visible row is repainted.
void GroupedInvoice::toggleTick(qint64 id) {
    if (!m_ticked.remove(id))
        m_ticked.insert(id);
    const std::vector<ReceiptRow>& r = rows();
    for (size_t i = 0; i < r.size(); ++i)
        if (r[i].id == id) {
            const QModelIndex cell = index(static_cast<int>(i), Tick);
            Q_EMIT dataChanged(cell, cell, {Qt::CheckStateRole});
            break;
        }
    Q_EMIT ticksChanged();
}

std::optional<Customer> GroupedInvoice::invoiceCustomer(const std::vector<Transaction>& ticked) {
    // The chosen customer wins; otherwise the only customer among the ticked transactions, if
    // there is exactly one.
    const std::optional<qint64> id = m_customerId ? m_customerId : soleCustomerId(ticked);
    if (!id)
        return std::nullopt;
    // Only a customer that still exists is invoiced; else the counter customer.
    const std::optional<Record> record = m_context.store.get(table::kCustomers, Json(*id));
    if (!record)
        return std::nullopt;
    Customer customer = Customer::fromJson(*record);
    customer.id = *id;
    return customer;
}

bool GroupedInvoice::generateGroupedInvoice(bool toPrinter) {
    DialogService& dialogs = m_context.dialogs;
    // The printer check comes first, so nothing is read or built without a printer.
    if (const QString missing = toPrinter ? missingPrinter() : QString(); !missing.isEmpty()) {
        dialogs.showMessage(missing);
        return false;
    }
    std::vector<const ReceiptRow*> picked;
    // Picked in the table's order, newest first, not in the order ticked; a ticked key not among
    // the current rows is skipped.
    if (!m_ticked.isEmpty())
        for (const ReceiptRow& row : rows())
            if (m_ticked.contains(row.id))
                picked.push_back(&row);
    if (picked.empty()) {
        dialogs.showMessage(
            QStringLiteral("Veuillez cocher au moins une recette pour générer une facture groupée."));
        return false;
    }

    InvoiceRequest request;
    std::vector<Transaction> ticked;
    QByteArray pdf;
    try {
        // A transaction gone from the store is left out of the invoice, but the announced count
        // still comes from `picked`.
        for (const ReceiptRow* row : picked)
            if (const std::optional<Record> record = m_context.store.get(table::kTransactions, Json(row->id)))
                ticked.push_back(Transaction::fromJson(*record));
        request.invoiceNumber = makeInvoiceNumber(QStringLiteral("FG"), m_context.clock, m_context.store);
        request.customer = invoiceCustomer(ticked);
        request.lines = groupedInvoiceLines(ticked);
        pdf = buildInvoicePdf(m_context.store, request, m_context.clock);
    } catch (const std::exception& e) {
        // Nothing was made: the ticks stay for another try, and no success is announced.
        diagnosticLog::write(QStringLiteral("Grouped invoice could not be built: ") +
                             QString::fromUtf8(e.what()));
        dialogs.showMessage(invoiceMessages::buildFailed);
        return false;
    }
    // The ticks are cleared once the PDF is built, whatever saving or printing returns; any text
    // returned is added to the message.
    const std::optional<QString> saved =
        toPrinter ? printInvoicePdf(m_context.host, dialogs, pdf, request.invoiceNumber, true)
                  : saveInvoicePdf(m_context.host, dialogs, pdf, request.invoiceNumber);

    const int count = static_cast<int>(picked.size());
    m_ticked.clear();
    const std::vector<ReceiptRow>& r = rows();
    if (!r.empty())
        Q_EMIT dataChanged(index(0, Tick), index(static_cast<int>(r.size()) - 1, Tick), {Qt::CheckStateRole});
    Q_EMIT ticksChanged();
    QString text = QStringLiteral("Facture groupée générée pour %1 opération(s).").arg(count);
    if (saved)
        text += QLatin1Char('\n') + *saved;
    dialogs.showMessage(text);
    return true;
}

int GroupedInvoice::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows().size());
}

int GroupedInvoice::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant GroupedInvoice::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ReceiptRow& row = rows()[static_cast<size_t>(index.row())];
    if (role == Qt::CheckStateRole && index.column() == Tick)
        return m_ticked.contains(row.id) ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::TextAlignmentRole && index.column() == Amount)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case Date:
        return m_journal.dateText(row);
    case Module:
        return row.title;
    case Client:
        return row.customer();
    case Detail:
        return row.description;
    case Amount:
        return formatMoney(row.amount);
    default:
        return {};
    }
}

QVariant GroupedInvoice::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const QString headings[] = {QStringLiteral("✓"),      QStringLiteral("Date"),
                                       QStringLiteral("Module"), QStringLiteral("Client"),
                                       QStringLiteral("Détail"), QStringLiteral("Montant")};
    // A section outside the columns gets an empty heading.
    return section >= 0 && section < ColumnCount ? headings[section] : QString();
}

Qt::ItemFlags GroupedInvoice::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == Tick)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool GroupedInvoice::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || index.column() != Tick)
        return false;
    const qint64 id = idAt(index.row());
    // The tick is toggled only when the requested state differs, so setting an already checked row
    // to Checked changes nothing.
    if ((value.toInt() == Qt::Checked) != m_ticked.contains(id))
        toggleTick(id);
    return true;
}

} // namespace korivano
