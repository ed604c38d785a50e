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
#include "settings/WaitCursor.h"
#include "store/Integrity.h"
#include "store/Seed.h"
#include "store/Store.h"
#include "store/pg/PgBackend.h"
#include "store/pg/PgRoles.h"
#include "store/pg/SharedTarget.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QLibraryInfo>
#include <QTimer>
#include <QTranslator>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <unistd.h>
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

// What the settings' shared-database block asks of the server.
void offerSharedDatabase() {
    setSharedDatabaseActions(SharedDatabaseActions{
        [](const SharedDatabase& shared) -> SharedTestOutcome {
            try {
                PgConnection session(sharedTarget(shared));
                session.exec("SELECT 1");
                return {true, sessionProtection(shared, session)};
            } catch (const StoreError& e) {
                diagnosticLog::write(QStringLiteral("Essai de la base partagée : ") +
                                     QString::fromUtf8(e.what()));
                return {false, refusalText(shared, e)};
            }
        },
        [](const SharedDatabase& shared, const QString& ownerRole, const QString& password) -> QString {
            PgTarget owner = sharedTarget(shared);
            owner.user = ownerRole;
            owner.password = password;
            try {
                pgRoles::prepareSharedDatabase(owner, shared.user);
                diagnosticLog::write(QStringLiteral("Base partagée préparée par le rôle %1 pour le rôle %2")
                                         .arg(ownerRole, shared.user));
                return {};
            } catch (const StoreError& e) {
                diagnosticLog::write(QStringLiteral("Préparation de la base partagée impossible : ") +
                                     QString::fromUtf8(e.what()));
                return e.userMessage().isEmpty() ? pgMessages::cannotConnect : e.userMessage();
            }
        },
        [](const SharedDatabase& shared) { return openSharedStore(sharedTarget(shared)); }});
}

// The shared database, once the server answers; or, when the owner gives up
// on it for now, this counter's own file (then chosen again for the next
// starts, so that the counter never flips from one to the other unseen).
std::unique_ptr<Store> openShared(SharedDatabase shared, const QString& localPath, DialogService& dialogs) {
    for (;;) {
        try {
            return openSharedStore(sharedTarget(shared));
        } catch (const StoreError& e) {
            diagnosticLog::write(QStringLiteral("Ouverture de la base partagée impossible (") +
                                 sharedDatabase::describe(shared) + QStringLiteral(") : ") +
                                 QString::fromUtf8(e.what()));
            const QString why = refusalText(shared, e);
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

// The exit code of a window that asks to start again (a counter that joined
// the shared database opens it as its next start would).
constexpr int kStartAgain = 75;

int run(int argc, char* argv[]) {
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
    std::optional<sharedDatabase::Problem> damagedShared;
    const SharedDatabase shared = sharedDatabase::load(&damagedShared);
    QFuture<std::optional<std::string>> databaseCheck;
    if (lockOutcome == InstanceLock::Outcome::Locked && !shared.used)
        databaseCheck = QtConcurrent::run([databasePath] { return quickCheck(databasePath); });

    app.setStyleSheet(resources::styleSheet());
    resources::useFrenchLocale();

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

    // Asked for the shared database, unable to describe it: never the local one unseen.
    if (damagedShared) {
        dialogs.showMessage(sharedDatabase::damagedText(*damagedShared));
        if (!dialogs.askConfirmation(QStringLiteral(
                "Travailler sur la base locale de ce poste en attendant ? Les ventes enregistrées ici ne "
                "seront pas vues par les autres postes.")))
            return 1;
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
    window.setJoinSharedActions(JoinSharedActions{
        [&dialogs](const SharedDatabase& typed) -> QString {
            SharedDatabase shared = typed;
            shared.used = true;
            try {
                std::unique_ptr<Store> joined;
                {
                    const WaitCursor wait;
                    joined = openSharedStore(sharedTarget(shared));
                }
                if (joined->count("userAccounts") == 0)
                    return QStringLiteral(
                        "La base partagée n’a pas encore les comptes de la boutique : installez "
                        "d’abord le poste du propriétaire et copiez-y ses données.");
            } catch (const StoreError& e) {
                diagnosticLog::write(QStringLiteral("Base partagée non rejointe (") +
                                     sharedDatabase::describe(shared) + QStringLiteral(") : ") +
                                     QString::fromUtf8(e.what()));
                return refusalText(shared, e);
            }
            if (!sharedDatabase::save(shared))
                return QStringLiteral("Le choix de la base n’a pas pu être enregistré sur cet ordinateur.");
            diagnosticLog::write(QStringLiteral("Base partagée rejointe : ") +
                                 sharedDatabase::describe(shared));
            dialogs.showMessage(
                QStringLiteral("Ce poste rejoint la base partagée %1. KORIVANO redémarre pour "
                               "l’ouvrir avec les comptes de la boutique.")
                    .arg(sharedDatabase::describe(shared)));
            QTimer::singleShot(0, [] { QCoreApplication::exit(kStartAgain); });
            return {};
        },
        [&host]() -> std::optional<QString> {
            return host
                .openDialog({QStringLiteral("Certificat du serveur"),
                             false,
                             {{QStringLiteral("Certificat"), {QStringLiteral("crt"), QStringLiteral("pem")}},
                              {QStringLiteral("Tous les fichiers"), {QStringLiteral("*")}}}})
                .path;
        }});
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

int main(int argc, char* argv[]) {
    const int code = run(argc, argv);
    if (code == kStartAgain) {
        // Everything of the first run is gone (the window, the store, the instance lock): start afresh.
        execv("/proc/self/exe", argv);
        std::perror("korivano: cannot start again");
    }
    return code;
}
