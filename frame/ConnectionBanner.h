#pragma once

#include <QLabel>

class QTimer;

namespace korivano {

// The thin strip over the window that says the shared database cannot be
// reached, shown while it is so, and briefly that it is back.
class ConnectionBanner : public QLabel {
    Q_OBJECT
public:
    static const QString lostText;
    static const QString backText;
    // How long "Connexion rétablie." stays.
    static constexpr int kBackShownMs = 4000;

    explicit ConnectionBanner(QWidget* parent = nullptr, int backShownMs = kBackShownMs);

public Q_SLOTS:
    void setConnected(bool connected);

private:
    QTimer* m_hide;
    bool m_lost = false;
};

// Shows the banner from the store's connectionChanged(bool) signal, once however
// often it is called. A store without that signal (the local database) leaves
// the banner hidden: false then.
bool followConnection(ConnectionBanner& banner, QObject& store);

} // namespace korivano
