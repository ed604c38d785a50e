#pragma once

#include <QString>

namespace korivano::resources {

// Registers the embedded style sheet and icons. A static library's resources are
// not registered by themselves; calling this more than once is harmless.
void init();
// The application's style sheet (":/style/korivano.qss").
QString styleSheet();

} // namespace korivano::resources
