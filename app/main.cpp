#include "app/ModuleScreens.h"
#include "core/Accounts.h"
#include "core/InitialPasswords.h"
#include "frame/GuardedApplication.h"
#include "frame/MainWindow.h"
#include "frame/MessageDialog.h"
#include "frame/NativeHost.h"
#include "frame/Resources.h"
#include "frame/WaitIndicator.h"
#include "host/AppPaths.h"
#include "host/Clock.h"
#include "host/CrashHandler.h"
#include "host/DiagnosticLog.h"
#include "host/InstanceLock.h"
#include "host/SharedDatabase.h"
#include "modules/common/logic/SearchText.h"
#include "settings/AutomaticBackups.h"
#include "settings/SharedCopy.h"
#include "store/Integrity.h"
#include "store/Seed.h"
#include "store/Store.h"
#include "store/pg/PgBackend.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

using namespace korivano;

namespace {

// Runs `then` once the watched page has been painted for the first time, from
// the event loop: work that can wait does not hold back the login card.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget* page, std::function<void()> then)
        : m_then(std::move(then)) {
        if (page)
            page->installEventFilter(this);
        else
            QMetaObject::invokeMethod(
                this, [this] { run(); }, Qt::QueuedConnection);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this, [this] { run(); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void run() {
        if (m_then)
            std::exchange(m_then, nullptr)();
    }
    std::function<void()> m_then;
};

// For the start-up benchmark (KORIVANO_STARTUP_PROBE set): prints the
// monotonic instant at which the first page after the initialisation text is
// painted, then quits.
void reportStartAndQuit() {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    std::printf("first-paint %lld\n", static_cast<long long>(ns.count()));
    std::fflush(stdout);
    QCoreApplication::quit();
}

PgTarget targetOf(const SharedDatabase& shared) {
    return PgTarget{shared.host, shared.port, shared.database, shared.user, shared.sslmode};
}

// What the settings' shared-database block asks of the server.
void offerSharedDatabase() {
    setSharedDatabaseActions(SharedDatabaseActions{
        [](const SharedDatabase& shared) -> QString {
            try {
                PgConnection(targetOf(shared)).exec("SELECT 1");
                return {};
            } catch (const StoreError& e) {
                diagnosticLog::write(QStringLiteral("Essai de la base partagée : ") +
                                     QString::fromUtf8(e.what()));
                return e.userMessage().isEmpty() ? pgMessages::cannotConnect : e.userMessage();
            }
        },
        [](const SharedDatabase& shared) { return openSharedStore(targetOf(shared)); }});
}

// The shared database, once the server answers; or, when the owner gives up
// on it for now, this counter's own file (then chosen again for the next
// starts, so that the counter never flips from one to the other unseen).
std::unique_ptr<Store> openShared(SharedDatabase shared, const QString& localPath, DialogService& dialogs) {
    for (;;) {
        try {
            return openSharedStore(targetOf(shared));
        } catch (const StoreError& e) {
            diagnosticLog::write(QStringLiteral("Ouverture de la base partagée impossible (") +
                                 sharedDatabase::describe(shared) + QStringLiteral(") : ") +
                                 QString::fromUtf8(e.what()));
            const QString why = e.userMessage().isEmpty() ? pgMessages::cannotConnect : e.userMessage();
            if (e.userMessage() == storeMessages::laterVersion) {
                dialogs.showMessage(why);
                return nullptr;
            }
            if (dialogs.askConfirmation(why +
                                        QStringLiteral("\n\nRéessayer la connexion à la base partagée ?")))
                continue;
            if (!dialogs.askConfirmation(QStringLiteral(
                    "Travailler sur la base locale de ce poste ? Les ventes enregistrées ici ne "
                    "seront pas vues par les autres postes, jusqu’à ce que la base partagée soit "
                    "choisie de nouveau dans les paramètres.")))
                return nullptr;
            shared.used = false;
            sharedDatabase::save(shared);
            if (!reportDatabaseCheck(localPath, quickCheck(localPath), dialogs))
                return nullptr;
            return std::make_unique<Store>(localPath);
        }
    }
}

} // namespace

int main(int argc, char* argv[]) {
    // Answered before any window exists, so it works without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("KORIVANO %s\n", KORIVANO_VERSION);
            return 0;
        }
    }

    GuardedApplication app(argc, argv);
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

    // One copy per user: a second one would write the same database unseen.
    // Taken first, so that the database check can start at once; told below,
    // once the window is there.
    InstanceLock instanceLock(dataFolder);
    const InstanceLock::Outcome lockOutcome = instanceLock.acquire();
    // SQLite's quick check reads the whole file: it runs on another thread
    // while the window is built and first painted. The store opens, and so
    // anything is written, only once it has found the file sound.
    const QString databasePath = Store::defaultPath();
    // A counter that shares its shop's database on a server has no file of its own to check.
    const SharedDatabase shared = sharedDatabase::load();
    QFuture<std::optional<std::string>> databaseCheck;
    if (lockOutcome == InstanceLock::Outcome::Locked && !shared.used)
        databaseCheck = QtConcurrent::run([databasePath] { return quickCheck(databasePath); });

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
    app.setFailureHandler([&dialogs](const std::exception& e) { dialogs.showMessage(storeWriteFailed(e)); });
    window.showStatus(QStringLiteral("Initialisation sécurisée…"));
    window.show();
    QApplication::processEvents(); // draw the initialisation text before the store opens

    if (lockOutcome != InstanceLock::Outcome::Locked) {
        window.showStatus(InstanceLock::statusText(lockOutcome));
        dialogs.showMessage(instanceLock.message(lockOutcome));
        return lockOutcome == InstanceLock::Outcome::AlreadyOpen ? 0 : 1;
    }

    // A damaged database is left exactly as it is; the message says where the latest backup is.
    if (!shared.used && !reportDatabaseCheck(databasePath, databaseCheck.result(), dialogs))
        return 1;
    offerSharedDatabase();
    std::unique_ptr<Store> store;
    try {
        store =
            shared.used ? openShared(shared, databasePath, dialogs) : std::make_unique<Store>(databasePath);
        if (!store)
            return 1;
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
    WaitIndicator waitIndicator(window, *store);
    registerModuleScreens(window);
    // Started from the desktop menu there is no terminal for korivano-setup: the
    // window asks for the initial passwords itself when they are missing.
    window.setInitialPasswordsPath(initialPasswords::defaultPath());
    // Failure leaves the window on the initialisation text, as the message says.
    window.start(context);
    // The screens' preparation (the product catalogue read ahead) waits for
    // the login card to be on screen: the cashier has a password to type.
    const AfterFirstPaint prepare(window.currentPage(), [&context] {
        if (qEnvironmentVariableIsSet("KORIVANO_STARTUP_PROBE"))
            reportStartAndQuit();
        else
            prepareModuleScreens(context);
    });
    return app.exec();
}
