#include "app/ModuleScreens.h"

#include "core/AppContext.h"
#include "frame/MainWindow.h"
#include "modules/accounting/AccountingScreen.h"
#include "modules/accounting/DashboardScreen.h"
#include "modules/services/ServicesScreen.h"
#include "settings/SettingsScreen.h"

namespace korivano {

void registerModuleScreens(MainWindow& window) {
    window.registerScreen(QStringLiteral("dashboard"), [](const AppContext& c, QWidget* parent) -> QWidget* {
        return new DashboardScreen(c, parent);
    });
    window.registerScreen(QStringLiteral("services"), [](const AppContext& c, QWidget* parent) -> QWidget* {
        return new ServicesScreen(c, parent);
    });
    window.registerScreen(AccountingScreen::moduleId, [](const AppContext& c, QWidget* parent) -> QWidget* {
        return new AccountingScreen(c, parent);
    });
    window.registerScreen(SettingsScreen::moduleId, [](const AppContext& c, QWidget* parent) -> QWidget* {
        return new SettingsScreen(c, parent);
    });
}

} // namespace korivano
