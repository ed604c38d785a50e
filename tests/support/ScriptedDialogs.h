#pragma once

#include "core/DialogService.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <deque>

namespace korivano::test {

// Records every dialog request and answers confirmations from a queue. A
// confirmation that nobody scripted fails the running test instead of blocking.
class ScriptedDialogs final : public DialogService {
public:
    struct Request {
        enum Mode { Message, Confirmation } mode;
        QString title;
        QString text;
    };

    void showMessage(const QString& message, const QString& title = kDefaultDialogTitle) override;
    bool askConfirmation(const QString& message, const QString& title = kDefaultDialogTitle) override;

    // Queues the answers of the next confirmations, in order.
    void answer(bool confirmed) { m_answers.push_back(confirmed); }

    const QList<Request>& requests() const { return m_requests; }
    // The texts of every request, in order.
    QStringList texts() const;
    QString lastText() const { return m_requests.isEmpty() ? QString() : m_requests.back().text; }
    void clear() { m_requests.clear(); }
    bool unexpected() const { return m_unexpected; }
    int pendingAnswers() const { return static_cast<int>(m_answers.size()); }

private:
    QList<Request> m_requests;
    std::deque<bool> m_answers;
    bool m_unexpected = false;
};

} // namespace korivano::test
