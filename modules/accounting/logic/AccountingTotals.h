#pragma once

#include "modules/accounting/logic/JournalRows.h"

#include <QObject>
#include <QString>

#include <map>
#include <vector>

namespace korivano {

class Store;

// One row of a breakdown: a module title (or raw type) or an expense category, with its sum.
struct TitledAmount {
    QString title;
    double amount = 0;
};

struct ReceiptTotals {
    double total = 0;                   // every transaction, unrounded
    std::vector<TitledAmount> byModule; // in order of each title's first transaction by key
};

struct ExpenseTotals {
    double total = 0;
    std::vector<TitledAmount> byCategory; // in order of each category's first expense by key
};

// Sums over every stored transaction, by the store: the (type, amount) index answers
// alone. A missing amount counts 0; a text amount counts as every reader reads
// it (a number written as text by its value, anything else 0). Throws StoreError.
ReceiptTotals computeReceiptTotals(Store& store);
// The same over every expense. Throws StoreError.
ExpenseTotals computeExpenseTotals(Store& store);

// The receipt sums of computeReceiptTotals, kept by stored type and brought up
// to date from the new records alone after a sale; everything is read again
// only when records were removed or written under the known keys.
class RunningReceiptTotals {
public:
    // Throws StoreError; after a failure the next update reads everything again.
    void update(Store& store);
    ReceiptTotals totals() const;

private:
    struct TypeSum {
        qint64 firstKey = 0;
        double amount = 0;
    };
    // Adds the records above the key `above`, or every record.
    void add(Store& store, std::optional<qint64> above);

    std::map<QString, TypeSum> m_byType;
    TableFollower m_follower;
};

// The accounting screen's figures, recomputed after every write to the table
// each one reads: a sale does not read the expenses again, nor an expense the sales.
class AccountingTotals : public QObject {
    Q_OBJECT
public:
    explicit AccountingTotals(Store& store, QObject* parent = nullptr);

    const ReceiptTotals& receipts() const { return m_receipts; }
    const ExpenseTotals& expenses() const { return m_expenses; }
    double profit() const { return m_receipts.total - m_expenses.total; }

Q_SIGNALS:
    void changed();

private:
    Store& m_store;
    RunningReceiptTotals m_running;
    ReceiptTotals m_receipts;
    ExpenseTotals m_expenses;
};

} // namespace korivano
