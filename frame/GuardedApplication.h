#pragma once

#include <QApplication>
#include <QElapsedTimer>

#include <exception>
#include <functional>

namespace korivano {

// The application object. A failure that a screen's action lets escape (a
// store call made outside the action's own handling, say with the shared
// server away) would end the program and lose the basket on screen: it ends
// here instead, the event that raised it abandoned, in the diagnostic log and
// the handler's French message. Every action still handles its own failures;
// this is the net under them.
class GuardedApplication : public QApplication {
    Q_OBJECT
public:
    using QApplication::QApplication;

    // Called for an escaped failure once the event loop is back (never in the
    // middle of a paint), one at a time: failures that come while a message is
    // on screen, or within a few seconds after it, are only logged.
    void setFailureHandler(std::function<void(const std::exception&)> handler) {
        m_handler = std::move(handler);
    }
    bool notify(QObject* receiver, QEvent* event) override;

private:
    void tell();

    std::function<void(const std::exception&)> m_handler;
    std::exception_ptr m_failure;
    bool m_telling = false;
    QElapsedTimer m_lastTold;
};

} // namespace korivano
