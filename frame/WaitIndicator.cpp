#include "frame/WaitIndicator.h"

#include "store/Store.h"

#include <QApplication>
#include <QCursor>

namespace korivano {

const QString WaitIndicator::kText =
    QStringLiteral("Enregistrement en cours : la base partagée tarde à répondre. Patientez…");

WaitIndicator::WaitIndicator(QWidget& window, Store& store)
    : QLabel(kText, &window) {
    setObjectName(QStringLiteral("waitIndicator"));
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    // Opaque, square and coloured by itself: painted while the statement runs,
    // it must never have the widgets beneath it painted too (a list reading the
    // store, whose connection is busy).
    setStyleSheet(QStringLiteral("QLabel#waitIndicator { background: #1f2937; color: white; padding: 10px; "
                                 "font-weight: bold; }"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    hide();
    connect(&store, &Store::waiting, this, &WaitIndicator::setWaiting);
}

WaitIndicator::~WaitIndicator() {
    if (m_waiting)
        QApplication::restoreOverrideCursor();
}

void WaitIndicator::place() {
    const QWidget* window = parentWidget();
    const int width = std::min(560, window->width() - 40);
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    setGeometry((window->width() - width) / 2, window->height() - height - 24, width, height);
}

void WaitIndicator::setWaiting(bool waiting) {
    if (waiting == m_waiting)
        return;
    m_waiting = waiting;
    if (waiting) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        place();
        raise();
        show();
        // Painted now: the event loop waits with the statement.
        repaint();
    } else {
        QApplication::restoreOverrideCursor();
        hide();
    }
}

} // namespace korivano
