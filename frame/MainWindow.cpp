/*
 * Keeps every page in one stacked widget: the status label stays for good, and m_page tracks the
 * single page that gets replaced. start keeps the context, then either shows the installation card
 * and waits for its installed signal, or goes straight to finishStart. finishStart creates the
 * default accounts and, from then on, follows the current user through showCurrentState, swapping
 * in the login, profile or shell page as needed.
 */
#include "frame/MainWindow.h"

#include "core/Accounts.h"
#include "core/DialogService.h"
#include "frame/ConnectionBanner.h"
#include "frame/InstallationScreen.h"
#include "frame/LoginScreen.h"
#include "frame/ProfileScreen.h"
#include "frame/WheelGuard.h"
#include "store/Store.h"

#include <QFileInfo>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace korivano {

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
    , m_pages(new QStackedWidget(this)) {
    setWindowTitle(QStringLiteral("KORIVANO"));
    setMinimumSize(900, 640);
    resize(1280, 820);
    m_pages->setObjectName(QStringLiteral("appRoot"));
    m_status = new QLabel(m_pages);
    m_status->setObjectName(QStringLiteral("placeholder"));
    m_status->setAlignment(Qt::AlignCenter);
    m_pages->addWidget(m_status);
    // The banner lies over the pages' top, so that the login card hears of a
    // lost connection as well as the modules do, and nothing moves under it.
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_pages, 1);
    m_banner = new ConnectionBanner(central);
    setCentralWidget(central);
    WheelGuard::install(this);
}

void MainWindow::showStatus(const QString& text) {
    m_status->setText(text);
    m_pages->setCurrentWidget(m_status);
}

void MainWindow::registerScreen(const QString& moduleId, ScreenFactory factory) {
    m_factories.insert(moduleId, std::move(factory));
}

bool MainWindow::start(const AppContext& context) {
    m_context.emplace(context);
    followConnection(*m_banner, context.store);
    showStatus(QStringLiteral("Initialisation sécurisée…"));
    // The installation card shows only when a path is set, no file exists there and some default
    // account is missing; otherwise start goes straight to finishStart.
    if (!m_initialPasswordsPath.isEmpty() && !QFileInfo::exists(m_initialPasswordsPath) &&
        context.accounts.missingDefaultAccounts()) {
        // Offered only to a counter still on its own database.
        auto* install = new InstallationScreen(m_initialPasswordsPath, context.dialogs, m_pages,
                                               context.store.pg() ? JoinSharedActions{} : m_join);
        // finishStart then runs from the card's signal, with m_context already set by start.
        connect(&install->card(), &InstallationCard::installed, this, &MainWindow::finishStart);
        replacePage(install);
        return true;
    }
    return finishStart();
}

bool MainWindow::finishStart() {
    const AppContext& context = *m_context;
    if (!context.accounts.ensureDefaultAccounts()) {
        showStatus(QStringLiteral("Initialisation sécurisée…"));
        context.dialogs.showMessage(accountMessages::initFailed);
        return false;
    }
    // UniqueConnection keeps a repeated finishStart from connecting the same slot twice.
    connect(&context.accounts, &Accounts::currentUserChanged, this, &MainWindow::showCurrentState,
            Qt::UniqueConnection);
    showCurrentState();
    return true;
}

QWidget* MainWindow::currentPage() const {
    return m_pages->currentWidget();
}

AppShell* MainWindow::shell() const {
    return qobject_cast<AppShell*>(m_page.data());
}

// The status label is never removed: m_page names only the page that gets replaced, and the new
// page takes its place in the stack.
void MainWindow::replacePage(QWidget* page) {
    if (m_page) {
        // The old page may be the one whose button led here: delete it once its event is done.
        m_pages->removeWidget(m_page);
        m_page->hide();
        m_page->deleteLater();
    }
    m_page = page;
    m_pages->addWidget(page);
    m_pages->setCurrentWidget(page);
}

void MainWindow::showCurrentState() {
    Accounts& accounts = m_context->accounts;
    const auto& user = accounts.currentUser();
    // Each branch keeps the page when it is already of the right type, so a change that needs the
    // same screen does not rebuild it; an AppShell on show for a logged-in user is only refreshed.
    if (!user) {
        if (!qobject_cast<LoginScreen*>(m_page.data()))
            replacePage(
                new LoginScreen(accounts, m_context->dialogs, m_pages, m_context->store.pg() != nullptr));
    } else if (user->mustChangeProfile) {
        if (!qobject_cast<ProfileScreen*>(m_page.data()))
            replacePage(new ProfileScreen(accounts, m_context->dialogs, m_pages));
    } else if (AppShell* current = shell()) {
        current->refreshUser();
    } else {
        replacePage(new AppShell(*m_context, m_factories, m_pages));
    }
}

} // namespace korivano
