/*
 * Wraps Qt's file dialogs for the host. Each dialog opens in m_folder, which the constructor sets
 * to the Documents folder, or to the home folder when that is missing. remember() then moves it to
 * the folder of each file chosen. A choice comes back as an absolute path, and a cancelled dialog
 * as an empty DialogResult.
 */
#include "frame/NativeHost.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace korivano {

namespace {

QString filterText(const std::vector<FileFilter>& filters) {
    QStringList parts;
    for (const FileFilter& f : filters) {
        QStringList patterns;
        for (const QString& ext : f.extensions)
            patterns << QStringLiteral("*.") + ext;
        parts << QStringLiteral("%1 (%2)").arg(f.name, patterns.join(QLatin1Char(' ')));
    }
    return parts.join(QStringLiteral(";;"));
}

} // namespace

NativeHost::NativeHost(QWidget* dialogParent)
    : m_parent(dialogParent) {
    m_folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // An empty location or one that is not an existing folder falls back to the home folder.
    if (m_folder.isEmpty() || !QFileInfo(m_folder).isDir())
        m_folder = QDir::homePath();
}

void NativeHost::remember(const QString& chosenPath) {
    // Keeps only the folder: a choice of "/a/b/c.txt" makes "/a/b" the next start folder.
    m_folder = QFileInfo(chosenPath).absolutePath();
}

HostServices::DialogResult NativeHost::saveDialog(const SaveDialogOptions& options) {
    // Only the proposed name is kept: the folder is ours to choose.
    const QString start = QDir(m_folder).filePath(QFileInfo(options.defaultPath).fileName());
    const QString chosen =
        QFileDialog::getSaveFileName(m_parent, options.title, start, filterText(options.filters));
    DialogResult r;
    if (!chosen.isEmpty()) {
        r.path = QFileInfo(chosen).absoluteFilePath();
        remember(*r.path);
    }
    return r;
}

HostServices::DialogResult NativeHost::openDialog(const OpenDialogOptions& options) {
    DialogResult r;
    if (options.multiple) {
        // Several files are never expected: the callers take a list as a cancellation.
        QFileDialog::getOpenFileNames(m_parent, options.title, m_folder, filterText(options.filters));
        return r;
    }
    const QString chosen =
        QFileDialog::getOpenFileName(m_parent, options.title, m_folder, filterText(options.filters));
    if (!chosen.isEmpty()) {
        r.path = QFileInfo(chosen).absoluteFilePath();
        remember(*r.path);
    }
    return r;
}

} // namespace korivano
