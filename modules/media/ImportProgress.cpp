/*
 * Wraps a Qt progress dialog behind the ImportProgressWindow interface. openImportProgressDialog
 * builds and shows it at once, and the dialog stays up as long as the returned pointer lives.
 */
#include "modules/media/ImportProgress.h"

#include <QApplication>
#include <QProgressDialog>

namespace korivano {

namespace {
class ImportProgressDialogWindow : public ImportProgressWindow {
public:
    explicit ImportProgressDialogWindow(const QString& label)
        : m_dialog(label, QString(), 0, 0, QApplication::activeWindow()) {
        m_dialog.setWindowTitle(mediaImportMessages::progressTitle);
        m_dialog.setWindowModality(Qt::ApplicationModal);
        m_dialog.setCancelButton(nullptr);
        m_dialog.setMinimumDuration(0);
        m_dialog.show();
    }

    void setLabel(const QString& label) override { m_dialog.setLabelText(label); }

private:
    QProgressDialog m_dialog;
};
} // namespace

std::unique_ptr<ImportProgressWindow> openImportProgressDialog(const QString& label) {
    return std::make_unique<ImportProgressDialogWindow>(label);
}

} // namespace korivano
