#pragma once

#include "core/AppContext.h"
#include "core/LocalDates.h"
#include "modules/accounting/logic/ReceiptJournal.h"
#include "store/Records.h"

#include <QAbstractTableModel>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace korivano {

// The invoice lines of the ticked transactions, in the given order: each line
// of a transaction as "{module title} - {line label}", or, for a transaction
// without lines, one line "{module title} - {description}", 1 × its amount.
std::vector<LineItem> groupedInvoiceLines(const std::vector<Transaction>& ticked);

// The distinct customer keys of the transactions, when there is exactly one.
std::optional<qint64> soleCustomerId(const std::vector<Transaction>& ticked);

// The grouped invoice of the accounting screen: "Client à facturer", the table
// of transactions with its ticks (newest first), and generateGroupedInvoice.
// With every customer it shows the journal's rows, read by pages; with one
// customer, all that customer's transactions, read through the customerId index.
class GroupedInvoice : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Tick, Date, Module, Client, Detail, Amount, ColumnCount };

    GroupedInvoice(const AppContext& context, ReceiptJournal& journal, QObject* parent = nullptr);

    // The customers in name order (character codes), for "Client à facturer".
    const std::vector<Customer>& customers() const { return m_customers; }
    // None: "Tous les clients / client comptoir".
    std::optional<qint64> customerId() const { return m_customerId; }
    // Shows that customer's transactions (or all) and clears every tick.
    void setCustomer(std::optional<qint64> id);

    bool isEmpty() const { return rows().empty(); }
    qint64 idAt(int row) const;
    void toggleTick(qint64 id);
    bool isTicked(qint64 id) const { return m_ticked.contains(id); }
    int tickedCount() const { return static_cast<int>(m_ticked.size()); }

    // One "FG" invoice for the ticked transactions. Writes nothing to the store.
    // False when nothing was ticked or the invoice could not be made.
    // toPrinter: "Imprimer" sends it to the printer instead (nothing happens without one).
    bool generateGroupedInvoice(bool toPrinter = false);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // With every customer the table scrolls through the journal's pages.
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

Q_SIGNALS:
    void customersChanged();
    void ticksChanged();

private:
    const std::vector<ReceiptRow>& rows() const { return m_customerId ? m_own : m_journal.rows(); }
    void loadOwnRows();
    void reloadCustomers();
    void dropGoneTicks();
    std::optional<Customer> invoiceCustomer(const std::vector<Transaction>& ticked);

    AppContext m_context;
    ReceiptJournal& m_journal;
    std::vector<Customer> m_customers;
    std::optional<qint64> m_customerId;
    std::vector<ReceiptRow> m_own; // the chosen customer's transactions
    QSet<qint64> m_ticked;
};

} // namespace korivano
