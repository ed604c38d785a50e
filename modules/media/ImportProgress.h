#pragma once

#include "modules/media/logic/MediaImport.h"

namespace korivano {

// Qt's progress dialog over the active window, modal and without a cancel
// button, titled "Import de médias": what a long media import shows.
std::unique_ptr<ImportProgressWindow> openImportProgressDialog(const QString& label);

} // namespace korivano
