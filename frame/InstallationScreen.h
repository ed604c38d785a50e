#pragma once

#include "core/InstallationCard.h"

#include <QWidget>

namespace korivano {

// Shows the installation card: the owner's and the cashier's initial passwords,
// each typed twice, masked; forwards the form to InstallationCard.
class InstallationScreen : public QWidget {
    Q_OBJECT
public:
    InstallationScreen(const QString& path, DialogService& dialogs, QWidget* parent = nullptr);

    InstallationCard& card() { return m_card; }

private:
    InstallationCard m_card;
};

} // namespace korivano
