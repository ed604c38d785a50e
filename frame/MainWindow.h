#pragma once

#include "frame/AppShell.h"
#include "frame/InstallationScreen.h"

#include <QMainWindow>
#include <QMap>
#include <QPointer>

#include <optional>

class QLabel;
class QStackedWidget;

namespace korivano {

class ConnectionBanner;

// The single window of the application: "KORIVANO", 1280 × 820, at least 900 × 640.
// It shows the initialisation text, then the login card, the first-use profile
// or the frame of the logged-in user, following the current user.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    // Shows a plain centred status text ("Initialisation sécurisée…" at start).
    void showStatus(const QString& text);
    QStackedWidget* pages() const { return m_pages; }
    // The strip over every page that says when the shared database is out of reach.
    ConnectionBanner* connectionBanner() const { return m_banner; }

    // How a module plugs its screen in: the factory runs each time the module is
    // selected. Registering again replaces the factory.
    void registerScreen(const QString& moduleId, ScreenFactory factory);

    // Where the installation's initial passwords are kept. When set, a start that
    // finds them missing (and an account to create) shows the installation card
    // before the login card instead of failing.
    void setInitialPasswordsPath(const QString& path) { m_initialPasswordsPath = path; }
    // Offered on the installation card: join the shop's shared database instead.
    void setJoinSharedActions(JoinSharedActions actions) { m_join = std::move(actions); }

    // Makes sure the two accounts exist, then shows the login card. When that
    // fails the window stays on the initialisation text and says so.
    bool start(const AppContext& context);

    // The page on show: the status text, InstallationScreen, LoginScreen, ProfileScreen or AppShell.
    QWidget* currentPage() const;
    AppShell* shell() const;

private:
    bool finishStart();
    void showCurrentState();
    void replacePage(QWidget* page);

    QStackedWidget* m_pages;
    ConnectionBanner* m_banner;
    QLabel* m_status;
    QPointer<QWidget> m_page;
    std::optional<AppContext> m_context;
    QMap<QString, ScreenFactory> m_factories;
    QString m_initialPasswordsPath;
    JoinSharedActions m_join;
};

} // namespace korivano
