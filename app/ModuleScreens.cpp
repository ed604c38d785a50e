/*
 * Fills the main window's table of module screens, one factory per module, then warms up the shop
 * catalogue once start-up is idle. Each factory is keyed by a module identifier: a literal for the
 * dashboard and services, and the class's own moduleId for the others. Each takes the application
 * context and a parent widget and returns a new screen, so no screen is built at registration.
 * prepareModuleScreens does not read the catalogue itself; it queues ProductCatalog::forStore
 * behind a zero-delay single-shot timer, so the read runs from the event loop after the caller
 * returns.
 */
#include "app/ModuleScreens.h"

#include "core/AppContext.h"
#include "frame/MainWindow.h"
#include "modules/accounting/AccountingScreen.h"
#include "modules/accounting/DashboardScreen.h"
#include "modules/closing/ClosingScreen.h"
#include "modules/closing/JournalScreen.h"
#include "modules/cyber/CyberScreen.h"
#include "modules/media/MediaScreen.h"
#include "modules/services/ServicesScreen.h"
#include "modules/shop/ShopScreen.h"
#include "modules/shop/logic/ProductCatalog.h"
#include "settings/SettingsScreen.h"
#include "store/Store.h"

#include <QTimer>

namespace korivano {

void registerModuleScreens(MainWindow& window) {
    // The lambdas capture nothing, so each call builds a fresh screen from the context it is
    // handed; the new widget gets the given parent, so Qt's parent deletes it when that parent is
    // non-null.
    window.registerScreen(QStringLiteral("dashboard"), [](const AppContext& c, QWidget* parent) -> QWidget* {
        return new DashboardScreen(c, parent);
    });
    window.registerScreen(QStringLiteral("services"), [](const AppContext& c, QWidget* parent) -> QWidget* {
        return new ServicesScreen(c, parent);
    });
    window.registerScreen(ShopScreen::moduleId, [](const AppContext& c, QWidget* parent) -> QWidget* {
        return new ShopScreen(c, parent);
    });
    window.registerScreen(MediaScreen::moduleId, [](const AppContext& c, QWidget* parent) -> QWidget* {
        return new MediaScreen(c, parent);
    });
    window.registerScreen(CyberScreen::moduleId, [](const AppContext& c, QWidget* parent) -> QWidget* {
        return new CyberScreen(c, parent);
    });
    window.registerScreen(AccountingScreen::moduleId, [](const AppContext& c, QWidget* parent) -> QWidget* {
        return new AccountingScreen(c, parent);
    });
    window.registerScreen(ClosingScreen::moduleId, [](const AppContext& c, QWidget* parent) -> QWidget* {
        return new ClosingScreen(c, parent);
    });
    window.registerScreen(JournalScreen::moduleId, [](const AppContext& c, QWidget* parent) -> QWidget* {
        return new JournalScreen(c, parent);
    });
    window.registerScreen(SettingsScreen::moduleId, [](const AppContext& c, QWidget* parent) -> QWidget* {
        return new SettingsScreen(c, parent);
    });
}

void prepareModuleScreens(const AppContext& context) {
    // The store is the timer's context object, so Qt drops the queued call if the store is
    // destroyed before it fires; the context is captured by value rather than by reference to the
    // caller's variable.
    QTimer::singleShot(0, &context.store, [context] { ProductCatalog::forStore(context); });
}

} // namespace korivano
