#pragma once

#include "modules/cyber/logic/CyberBilling.h"
#include "store/Records.h"

#include <QFrame>

class QLabel;
class QPushButton;

namespace korivano {

// One PC of the calculation panel: its number, badge, stopwatch, billed minutes,
// price, amount and the five buttons. display() sets only what changed, so that
// the once-a-second tick repaints the few labels whose text moved.
class CyberMachineCard : public QFrame {
    Q_OBJECT
public:
    explicit CyberMachineCard(qint64 id, QWidget* parent = nullptr);

    qint64 machineId() const { return m_id; }
    void display(const CyberMachine& machine, const CyberBill& bill, double pricePerMinute);

Q_SIGNALS:
    void startClicked(qint64 id);
    void stopClicked(qint64 id);
    void cashInClicked(qint64 id);
    void resetClicked(qint64 id);
    void deleteClicked(qint64 id);

private:
    QPushButton* button(const QString& text, const QString& objectName, const char* kind);

    qint64 m_id;
    int m_running = -1; // unknown until the first display()
    QLabel* m_number;
    QLabel* m_badge;
    QLabel* m_elapsed;
    QLabel* m_minutes;
    QLabel* m_price;
    QLabel* m_amount;
    QLabel* m_minimumNote;
    QPushButton* m_start;
    QPushButton* m_stop;
};

} // namespace korivano
