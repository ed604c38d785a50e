#include "app/ModuleScreens.h"

#include "core/AppContext.h"
#include "frame/MainWindow.h"
#include "modules/accounting/DashboardScreen.h"
#include "modules/services/ServicesScreen.h"
#include "modules/shop/ShopScreen.h"

namespace korivano {

void registerModuleScreens(MainWindow& window) {
    window.registerScreen(QStringLiteral("dashboard"), [](const AppContext& c, QWidget* parent) -> QWidget* {
        return new DashboardScreen(c, parent);
    });
    window.registerScreen(QStringLiteral("services"), [](const AppContext& c, QWidget* parent) -> QWidget* {
        return new ServicesScreen(c, parent);
    });
    window.registerScreen(ShopScreen::moduleId, [](const AppContext& c, QWidget* parent) -> QWidget* {
        return new ShopScreen(c, parent);
    });
}

} // namespace korivano
