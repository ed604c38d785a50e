#pragma once

#include "host/HostServices.h"

#include <QString>

class QWidget;

namespace korivano {

// The real host: Qt's file dialogs over the platform's file commands and download
// folder. The dialogs open in the user's Documents folder, then in the folder of
// the last file chosen during this run.
class NativeHost final : public PlatformHost {
public:
    explicit NativeHost(QWidget* dialogParent = nullptr);
    void setDialogParent(QWidget* parent) { m_parent = parent; }

    DialogResult saveDialog(const SaveDialogOptions& options) override;
    DialogResult openDialog(const OpenDialogOptions& options) override;

    // Where the next dialog opens.
    const QString& startFolder() const { return m_folder; }

private:
    void remember(const QString& chosenPath);

    QWidget* m_parent;
    QString m_folder;
};

} // namespace korivano
