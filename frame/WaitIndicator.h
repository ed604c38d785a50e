#pragma once

#include <QLabel>

namespace korivano {

class Store;

// Shows that the window waits for the shared database's server: a wait cursor
// and a text at the foot of the window, painted at once, since the event loop
// stands still while the statement runs (store's waiting() signal).
class WaitIndicator : public QLabel {
    Q_OBJECT
public:
    WaitIndicator(QWidget& window, Store& store);
    ~WaitIndicator() override;

    static const QString kText;

    void setWaiting(bool waiting);
    bool isWaiting() const { return m_waiting; }

private:
    void place();

    bool m_waiting = false;
};

} // namespace korivano
