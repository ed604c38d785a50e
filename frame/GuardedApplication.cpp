/*
 * Turns a std::exception escaping any event into a log line and, at most one at a time, a deferred
 * call of the failure handler. notify keeps the exception and queues tell() for when the loop is
 * back, and tell() rethrows it to reach the handler.
 */
#include "frame/GuardedApplication.h"

#include "host/DiagnosticLog.h"

#include <QTimer>

namespace korivano {

namespace {
constexpr qint64 kQuietMs = 5000;
} // namespace

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        diagnosticLog::write(QStringLiteral("Action interrompue par une erreur non traitée : ") +
                             QString::fromUtf8(e.what()));
        // Quiet while less than kQuietMs has passed since the last message; before any message the
        // timer is invalid, so it is not quiet.
        const bool quiet = m_lastTold.isValid() && m_lastTold.elapsed() < kQuietMs;
        if (m_handler && !m_telling && !m_failure && !quiet) {
            m_failure = std::current_exception();
            QTimer::singleShot(0, this, &GuardedApplication::tell);
        }
        // True counts the event as handled, so it is dropped.
        return true;
    }
}

void GuardedApplication::tell() {
    const std::exception_ptr failure = std::exchange(m_failure, nullptr);
    if (!failure)
        return;
    m_telling = true;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        try {
            m_handler(e);
        } catch (const std::exception& again) {
            diagnosticLog::write(QStringLiteral("Message d’erreur impossible à afficher : ") +
                                 QString::fromUtf8(again.what()));
        }
    }
    m_telling = false;
    m_lastTold.start();
}

} // namespace korivano
