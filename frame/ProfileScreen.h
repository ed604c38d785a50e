#pragma once

#include "core/ProfileCard.h"

#include <QWidget>

namespace korivano {

// Shows the mandatory first-use profile card and forwards the form to ProfileCard.
class ProfileScreen : public QWidget {
    Q_OBJECT
public:
    ProfileScreen(Accounts& accounts, DialogService& dialogs, QWidget* parent = nullptr);

    ProfileCard& card() { return m_card; }

private:
    void submitLater();

    ProfileCard m_card;
    bool m_submitting = false; // one form sent at a time
};

} // namespace korivano
