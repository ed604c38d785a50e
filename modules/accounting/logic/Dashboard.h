#pragma once

#include "modules/accounting/logic/JournalRows.h"
#include "store/Records.h"

#include <QDateTime>
#include <QObject>

#include <vector>

namespace korivano {

class Clock;
class ObservedQuery;
class Store;

struct DashboardFigures {
    double todayReceipts = 0; // transactions of the current local calendar day
    double totalReceipts = 0;
    qint64 lowStockAlerts = 0; // products with fewer than 5 pieces
    qint64 mediaCount = 0;
    qint64 runningMachines = 0;
    qint64 overdueRentals = 0; // under way, planned back before today (local)
    static constexpr int kLastDays = 14;
    std::vector<double> lastDays;    // receipts of each of the last kLastDays local days, today last
    std::vector<Transaction> recent; // the ten newest, equal dates in key order
};

// The sum of every transaction's amount as SQLite's TOTAL gives it, brought up
// to date from the new records alone after a sale; read whole again when
// records were removed or written under the known keys.
class RunningReceiptTotal {
public:
    // Throws StoreError; after a failure the next update reads everything again.
    double update(Store& store);

private:
    double m_total = 0;
    TableFollower m_follower;
};

// Computes the figures in SQL over the indexed columns, so the screen stays
// instant however many transactions the years add. The local day is the one
// of now in the machine's time zone. With `running`, the total of every
// receipt is brought up to date through it instead of summed whole.
DashboardFigures computeDashboard(Store& store, const QDateTime& now, RunningReceiptTotal* running = nullptr);

// The dashboard's state: recomputed when shown and after every write to the
// tables it reads. Nothing recomputes it at midnight on its own.
class Dashboard : public QObject {
    Q_OBJECT
public:
    Dashboard(Store& store, const Clock& clock, QObject* parent = nullptr);

    const DashboardFigures& figures() const { return m_figures; }
    // The last read failed: no figure and no transaction is shown.
    bool readFailed() const { return m_readFailed; }

Q_SIGNALS:
    void changed();

private:
    Store& m_store;
    const Clock& m_clock;
    DashboardFigures m_figures;
    RunningReceiptTotal m_total;
    ObservedQuery* m_query;
    bool m_readFailed = false;
};

} // namespace korivano
