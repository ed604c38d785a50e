#pragma once

#include "host/HostServices.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <deque>
#include <optional>

namespace korivano::test {

// A host whose dialogs answer from a script; file commands really run (on paths
// in a temporary folder) unless a failure is scripted; downloads go to a folder
// of the test's choosing.
class FakeHost final : public HostServices {
public:
    explicit FakeHost(QString downloadFolder = {}) : m_downloadFolder(std::move(downloadFolder)) {}

    bool available = true;
    // Next answers of the save/open dialogs: a path, nothing (cancelled), or an error.
    void chooseSavePath(const QString& path) { m_saveAnswers.push_back({path, std::nullopt}); }
    void cancelSave() { m_saveAnswers.push_back({std::nullopt, std::nullopt}); }
    void failSaveDialog(const QString& error) { m_saveAnswers.push_back({std::nullopt, error}); }
    void chooseOpenPath(const QString& path) { m_openAnswers.push_back({path, std::nullopt}); }
    void cancelOpen() { m_openAnswers.push_back({std::nullopt, std::nullopt}); }
    // The next file command fails with this text.
    void failNextCommand(const QString& error) { m_commandFailures.push_back(error); }

    QList<SaveDialogOptions> saveDialogs;
    QList<OpenDialogOptions> openDialogs;
    QStringList commands;      // names of the commands invoked
    QStringList downloads;     // paths written by download()

    bool hostAvailable() const override { return available; }
    DialogResult saveDialog(const SaveDialogOptions& options) override;
    DialogResult openDialog(const OpenDialogOptions& options) override;
    CommandResult invoke(const QString& command, const nlohmann::ordered_json& args) override;
    CommandResult download(const QString& proposedName, const QByteArray& bytes) override;

private:
    QString m_downloadFolder;
    std::deque<DialogResult> m_saveAnswers;
    std::deque<DialogResult> m_openAnswers;
    std::deque<QString> m_commandFailures;
};

} // namespace korivano::test
