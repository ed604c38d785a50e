#include "app/ModuleScreens.h"

#include "core/AppContext.h"
#include "frame/MainWindow.h"
#include "modules/accounting/DashboardScreen.h"
#include "modules/media/MediaScreen.h"
#include "modules/services/ServicesScreen.h"

namespace korivano {

void registerModuleScreens(MainWindow& window) {
    window.registerScreen(QStringLiteral("dashboard"), [](const AppContext& c, QWidget* parent) -> QWidget* {
        return new DashboardScreen(c, parent);
    });
    window.registerScreen(QStringLiteral("services"), [](const AppContext& c, QWidget* parent) -> QWidget* {
        return new ServicesScreen(c, parent);
    });
    window.registerScreen(MediaScreen::moduleId, [](const AppContext& c, QWidget* parent) -> QWidget* {
        return new MediaScreen(c, parent);
    });
}

} // namespace korivano
