#include "app/ModuleScreens.h"
#include "core/Accounts.h"
#include "core/InitialPasswords.h"
#include "frame/MainWindow.h"
#include "frame/MessageDialog.h"
#include "frame/NativeHost.h"
#include "frame/Resources.h"
#include "host/AppPaths.h"
#include "host/Clock.h"
#include "host/CrashHandler.h"
#include "host/DiagnosticLog.h"
#include "host/InstanceLock.h"
#include "settings/AutomaticBackups.h"
#include "store/Seed.h"
#include "store/Store.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>
#include <cstring>
#include <memory>

using namespace korivano;

int main(int argc, char* argv[]) {
    // Answered before any window exists, so it works without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("KORIVANO %s\n", KORIVANO_VERSION);
            return 0;
        }
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KORIVANO"));
    QApplication::setOrganizationName(QStringLiteral("KORIVANO"));
    QApplication::setApplicationVersion(QStringLiteral(KORIVANO_VERSION));

    QApplication::setDesktopFileName(QStringLiteral("korivano"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/korivano.svg")));

    // A crash leaves its signal and backtrace in the log, with Qt's own fatal messages.
    const QString dataFolder = appPaths::dataFolder();
    appPaths::secureDataFolder(dataFolder);
    crashHandler::install(diagnosticLog::path());
    crashHandler::routeQtMessagesToLog();

    app.setStyleSheet(resources::styleSheet());

    // Qt's own texts (file dialogs, context menus) in French, from the
    // translations the system's Qt ships (qt6-translations-l10n on Debian).
    QTranslator qtFrench;
    if (qtFrench.load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtFrench);

    SystemClock clock;
    const QDateTime startedAt = clock.now();

    MainWindow window;
    MessageDialog dialogs(&window);
    NativeHost host(&window);
    window.showStatus(QStringLiteral("Initialisation sécurisée…"));
    window.show();
    QApplication::processEvents(); // draw the initialisation text before the store opens

    // One copy per user: a second one would write the same database unseen.
    InstanceLock instanceLock(dataFolder);
    if (const auto outcome = instanceLock.acquire(); outcome != InstanceLock::Outcome::Locked) {
        window.showStatus(InstanceLock::statusText(outcome));
        dialogs.showMessage(instanceLock.message(outcome));
        return outcome == InstanceLock::Outcome::AlreadyOpen ? 0 : 1;
    }

    // A damaged database is left exactly as it is; the message says where the latest backup is.
    if (!checkDatabaseAtStart(Store::defaultPath(), dialogs))
        return 1;
    std::unique_ptr<Store> store;
    try {
        store = std::make_unique<Store>(Store::defaultPath());
        seedDefaults(*store, startedAt, clock.now());
    } catch (const StoreError& e) {
        diagnosticLog::write(QStringLiteral("Ouverture de la base impossible : ") +
                             QString::fromUtf8(e.what()));
        window.showStatus(QString());
        dialogs.showMessage(e.userMessage().isEmpty() ? storeMessages::cannotOpen : e.userMessage());
        return 1;
    }
    automaticBackups::dailyBackup(*store, clock);

    Accounts accounts(*store, clock, [](QString* error) {
        return initialPasswords::read(initialPasswords::defaultPath(), error);
    });
    const AppContext context{*store, dialogs, host, clock, accounts};
    registerModuleScreens(window);
    // Started from the desktop menu there is no terminal for korivano-setup: the
    // window asks for the initial passwords itself when they are missing.
    window.setInitialPasswordsPath(initialPasswords::defaultPath());
    // Failure leaves the window on the initialisation text, as the message says.
    window.start(context);
    prepareModuleScreens(context);
    return app.exec();
}
