#pragma once

#include <QLabel>

class QTimer;

namespace korivano {

// The thin strip over the window that says the shared database cannot be
// reached, shown while it is so, and briefly that it is back. It lies over the
// top of its parent (the header) rather than in a layout: the page under it
// never moves, so a click aimed at a button lands on that button, and clicks
// go through the strip to what it covers.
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QTimer* m_hide;
    bool m_lost = false;
};

// Shows the banner from the store's connectionChanged(bool) signal, once however
// often it is called; false for an object without that signal. The local
// database never sends it, so its banner stays hidden.
bool followConnection(ConnectionBanner& banner, QObject& store);

} // namespace korivano
