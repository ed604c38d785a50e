/*
 * Every message and confirmation is logged in order; confirmations take queued answers front to
 * back.
 */
#include "support/ScriptedDialogs.h"

#include <QTest>

namespace korivano::test {

void ScriptedDialogs::showMessage(const QString& message, const QString& title)
{
    m_requests.push_back({Request::Message, title, message});
}

bool ScriptedDialogs::askConfirmation(const QString& message, const QString& title)
{
    m_requests.push_back({Request::Confirmation, title, message});
    // With no answer queued, the test is marked failed and false is returned, so the code under
    // test goes on as if declined.
    if (m_answers.empty()) {
        m_unexpected = true;
        QTest::qFail(qPrintable(QStringLiteral("unexpected confirmation: ") + message), __FILE__, __LINE__);
        return false;
    }
    const bool answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

QStringList ScriptedDialogs::texts() const
{
    QStringList out;
    for (const Request& r : m_requests)
        out << r.text;
    return out;
}

} // namespace korivano::test
