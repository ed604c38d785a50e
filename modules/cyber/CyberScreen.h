#pragma once

#include "core/AppContext.h"
#include "modules/common/ScreenBody.h"

#include <QWidget>

class QLineEdit;
class QTimer;

namespace korivano {

class CyberPost;
class CyberPricing;
class SalesHistory;

// The "CYBER" screen: the form that adds PCs beside the owner's pricing, the
// calculation panel with one card per PC, and the history of the cyber receipts.
// While it is open, the cards are recomputed from the clock once a second.
class CyberScreen : public QWidget {
    Q_OBJECT
public:
    explicit CyberScreen(const AppContext& context, QWidget* parent = nullptr);

    CyberPricing& pricing() { return *m_pricing; }
    CyberPost& post() { return *m_post; }
    SalesHistory& history() { return *m_history; }
    QTimer& timer() { return *m_timer; }

    static const QString moduleId;

private:
    QWidget* buildAddForm(QWidget* parent);

    CyberPricing* m_pricing;
    CyberPost* m_post;
    SalesHistory* m_history;
    QTimer* m_timer;
    QLineEdit* m_pcNumber = nullptr;
    ScreenBody m_body; // last: its widgets go first
};

} // namespace korivano
