#pragma once

#include "core/AppContext.h"
#include "modules/cyber/logic/CyberBilling.h"
#include "store/Records.h"
#include "store/WriteGroup.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <vector>

namespace korivano {

class CyberPricing;

// The PCs of the cyber post with their stopwatches, and the actions of their
// cards. The machines follow the store live, in pcNumber order as character
// codes compare; the bills are recomputed from the clock at every tick, which
// writes nothing: a running count rests on the stored start alone.
class CyberPost : public QObject {
    Q_OBJECT
public:
    CyberPost(const AppContext& context, CyberPricing& pricing, QObject* parent = nullptr);

    const std::vector<CyberMachine>& machines() const { return m_machines; }
    // What each machine owes at the last tick, in the order of machines().
    const std::vector<CyberBill>& bills() const { return m_bills; }
    // Takes the current time and recomputes every bill.
    void tick();

    // The form "Ajouter une machine".
    QString newPcNumber;
    bool addMachine();

    bool startMachine(qint64 id);
    bool stopMachine(qint64 id);
    bool cashInMachine(qint64 id);
    bool resetMachine(qint64 id);
    bool deleteMachine(qint64 id);

Q_SIGNALS:
    // The list of machines or one of their records changed.
    void machinesChanged();
    // The bills were recomputed (a tick, a pricing change, a machine change).
    void ticked();

private:
    void reload();
    void recompute(qint64 nowMs);
    const CyberMachine* machine(qint64 id) const;
    bool write(const QString& what, const std::function<void()>& body);
    Json idleFields(const QString& now) const;

    AppContext m_context;
    CyberPricing& m_pricing;
    std::vector<CyberMachine> m_machines;
    std::vector<CyberBill> m_bills;
    std::map<qint64, WriteId> m_pendingCashIns; // per PC, kept until its cash-in is stored
};

} // namespace korivano
