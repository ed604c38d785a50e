/*
 * Scripts the host's dialogs and file commands for tests. Each call records what it was asked:
 * dialog options, command names and download paths. Dialog answers and command failures are taken
 * first-in, first-out from queues the test fills beforehand.
 */
#include "support/FakeHost.h"

#include <QTest>

namespace korivano::test {

HostServices::DialogResult FakeHost::saveDialog(const SaveDialogOptions& options)
{
    saveDialogs.push_back(options);
    // A dialog with no scripted answer fails the current test and returns an empty result rather
    // than blocking.
    if (m_saveAnswers.empty()) {
        QTest::qFail("unexpected save dialog", __FILE__, __LINE__);
        return {};
    }
    DialogResult r = m_saveAnswers.front();
    m_saveAnswers.pop_front();
    return r;
}

HostServices::DialogResult FakeHost::openDialog(const OpenDialogOptions& options)
{
    openDialogs.push_back(options);
    if (m_openAnswers.empty()) {
        QTest::qFail("unexpected open dialog", __FILE__, __LINE__);
        return {};
    }
    DialogResult r = m_openAnswers.front();
    m_openAnswers.pop_front();
    return r;
}

CommandResult FakeHost::invoke(const QString& command, const nlohmann::ordered_json& args)
{
    commands.push_back(command);
    // A scripted failure takes precedence over the real command, uses up one queued entry and
    // skips running the command.
    if (!m_commandFailures.empty()) {
        CommandResult r;
        r.error = m_commandFailures.front();
        m_commandFailures.pop_front();
        return r;
    }
    return fileCommands::invoke(command, args);
}

CommandResult FakeHost::download(const QString& proposedName, const QByteArray& bytes)
{
    // Only successful downloads are recorded, as the path returned in the result's value.
    CommandResult r = downloadInto(m_downloadFolder, proposedName, bytes);
    if (r.ok())
        downloads.push_back(QString::fromStdString(r.value.get<std::string>()));
    return r;
}

} // namespace korivano::test
