#pragma once

#include <QString>

namespace korivano::resources {

// Registers the embedded style sheet and icons. A static library's resources are
// not registered by themselves; calling this more than once is harmless.
void init();
// The application's style sheet (":/style/korivano.qss").
QString styleSheet();
// French as the default locale, before any widget is made: the calendar popups
// and Qt's other locale-drawn texts (month and day names) follow it, where the
// translations only cover Qt's fixed texts.
void useFrenchLocale();

} // namespace korivano::resources
