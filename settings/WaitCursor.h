#pragma once

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

namespace korivano {

// A wait cursor over every window while the counter waits on the server: set
// for the life of the object, and only where there are windows (not in a tool
// or a test without a GUI).
class WaitCursor {
public:
    WaitCursor()
        : m_on(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        if (m_on)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~WaitCursor() {
        if (m_on)
            QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool m_on;
};

} // namespace korivano
