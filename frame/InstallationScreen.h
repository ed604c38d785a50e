#pragma once

#include "core/InstallationCard.h"
#include "host/SharedDatabase.h"

#include <QMap>
#include <QWidget>

#include <functional>
#include <optional>

class QFrame;
class QLabel;
class QLineEdit;

namespace korivano {

// What "Rejoindre une base partagée" needs of the application.
struct JoinSharedActions {
    // Tests and opens the shared database, checks it holds the shop's accounts
    // and keeps the description for this machine: empty when joined (the
    // program then starts again on it), otherwise the French reason.
    std::function<QString(const SharedDatabase&)> join;
    // The server's certificate through the host's open dialog; nothing when cancelled.
    std::function<std::optional<QString>()> chooseCertificate;
};

// Shows the installation card: the owner's and the cashier's initial passwords,
// each typed twice, masked; forwards the form to InstallationCard.
class InstallationScreen : public QWidget {
    Q_OBJECT
public:
    // join: offers "Rejoindre une base partagée" for a second counter of a shop
    // whose accounts already live on a shared database (none: not offered).
    InstallationScreen(const QString& path, DialogService& dialogs, QWidget* parent = nullptr,
                       JoinSharedActions join = {});

    InstallationCard& card() { return m_card; }

    // "Rejoindre": the typed description checked, then joined; false with the
    // reason shown under the fields.
    bool joinShared();

private:
    SharedDatabase typedShared() const;

    InstallationCard m_card;
    JoinSharedActions m_join;
    QFrame* m_joinBox = nullptr;
    QMap<QString, QLineEdit*> m_joinFields;
    QLabel* m_joinStatus = nullptr;
};

} // namespace korivano
