/*
 * Shows a status strip laid over its parent: the lost text while the connection is down, then the
 * back text until a single-shot timer hides it. An event filter on the parent's resizes keeps it
 * full width across the top and raised above its siblings. setConnected sets the "lost" property
 * and repolishes, so style rules keyed on that property update. followConnection links the strip
 * to any object that declares connectionChanged(bool), by a string-based connect.
 */
#include "frame/ConnectionBanner.h"

#include <QEvent>
#include <QMetaObject>

#include <QStyle>
#include <QTimer>
#include <algorithm>

namespace korivano {

const QString ConnectionBanner::lostText =
    QStringLiteral("Connexion à la base partagée perdue. Nouvelle tentative…");
const QString ConnectionBanner::backText = QStringLiteral("Connexion rétablie.");

ConnectionBanner::ConnectionBanner(QWidget* parent, int backShownMs)
    : QLabel(parent)
    , m_hide(new QTimer(this)) {
    setObjectName(QStringLiteral("connectionBanner"));
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    m_hide->setSingleShot(true);
    m_hide->setInterval(backShownMs);
    connect(m_hide, &QTimer::timeout, this, &QWidget::hide);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (parent)
        parent->installEventFilter(this);
    // Hidden until the first setConnected(false).
    hide();
}

bool ConnectionBanner::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QLabel::eventFilter(watched, event);
}

void ConnectionBanner::place() {
    const QWidget* over = parentWidget();
    if (!over)
        return;
    const int width = over->width();
    // Word wrap can need more lines at a narrow width, so the height is the larger of the hint and
    // the height for this width.
    setGeometry(0, 0, width, std::max(sizeHint().height(), heightForWidth(width)));
    raise();
}

void ConnectionBanner::setConnected(bool connected) {
    if (!connected) {
        // Stopping the timer stops a hide left pending from an earlier recovery from taking away
        // the lost message.
        m_hide->stop();
        m_lost = true;
        setText(lostText);
    } else if (m_lost) {
        m_lost = false;
        setText(backText);
        m_hide->start();
    } else {
        return; // nothing was said: nothing to take back
    }
    setProperty("lost", !connected);
    style()->unpolish(this);
    style()->polish(this);
    place();
    show();
}

bool followConnection(ConnectionBanner& banner, QObject& store) {
    // By name: only the shared database's store announces its connection.
    if (store.metaObject()->indexOfSignal("connectionChanged(bool)") < 0)
        return false;
    return QObject::connect(&store, SIGNAL(connectionChanged(bool)), &banner, SLOT(setConnected(bool)),
                            Qt::UniqueConnection);
}

} // namespace korivano
