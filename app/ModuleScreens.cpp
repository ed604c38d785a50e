#include "app/ModuleScreens.h"

#include "core/AppContext.h"
#include "frame/MainWindow.h"
#include "modules/accounting/DashboardScreen.h"
#include "modules/cyber/CyberScreen.h"
#include "modules/services/ServicesScreen.h"

namespace korivano {

void registerModuleScreens(MainWindow& window) {
    window.registerScreen(QStringLiteral("dashboard"), [](const AppContext& c, QWidget* parent) -> QWidget* {
        return new DashboardScreen(c, parent);
    });
    window.registerScreen(QStringLiteral("services"), [](const AppContext& c, QWidget* parent) -> QWidget* {
        return new ServicesScreen(c, parent);
    });
    window.registerScreen(CyberScreen::moduleId, [](const AppContext& c, QWidget* parent) -> QWidget* {
        return new CyberScreen(c, parent);
    });
}

} // namespace korivano
