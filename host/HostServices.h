#pragma once

#include "host/FileCommands.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace korivano {

struct FileFilter {
    QString name;           // "Fichier PDF"
    QStringList extensions; // {"pdf"}
};

struct SaveDialogOptions {
    QString title;
    QString defaultPath; // proposed file name
    std::vector<FileFilter> filters;
};

struct OpenDialogOptions {
    QString title;
    bool multiple = false;
    std::vector<FileFilter> filters;
};

// What the application asks of its host: native dialogs, the file commands and
// the download fallback. The application wires NativeHost; tests hand in a fake.
class HostServices {
public:
    virtual ~HostServices() = default;

    virtual bool hostAvailable() const = 0;
    // The chosen absolute path, or nothing when the user cancelled. A dialog that
    // could not be shown gives an error text.
    struct DialogResult {
        std::optional<QString> path;
        std::optional<QString> error;
    };
    virtual DialogResult saveDialog(const SaveDialogOptions& options) = 0;
    virtual DialogResult openDialog(const OpenDialogOptions& options) = 0;
    virtual CommandResult invoke(const QString& command, const nlohmann::ordered_json& args) = 0;
    // Hands a generated file to the platform under a proposed name; gives the path
    // written, or an error text.
    virtual CommandResult download(const QString& proposedName, const QByteArray& bytes) = 0;
};

// Writes bytes into folder under proposedName without overwriting an existing
// file: "name.pdf" becomes "name (1).pdf", "name (2).pdf"… The result value is the path.
CommandResult downloadInto(const QString& folder, const QString& proposedName, const QByteArray& bytes);

// The host's own part of the real host: the file commands and the user's download
// folder. The native dialogs are widgets and are added by the window shell.
class PlatformHost : public HostServices {
public:
    bool hostAvailable() const override { return true; }
    CommandResult invoke(const QString& command, const nlohmann::ordered_json& args) override;
    CommandResult download(const QString& proposedName, const QByteArray& bytes) override;
};

} // namespace korivano
