/*
 * Checks MainWindow's pages and the AppShell reached after login. The login screen appears on
 * start, and a status label appears when initialisation fails. The tests also cover keyboard
 * shortcuts, navigation per role, the Navigation selection rules, the module screen's width bound,
 * the navigation wrap under the house style, and how module screens are rebuilt on each visit. The
 * Window fixture registers draftScreen under services before start, so the shell builds a tall
 * line edit for that module. enter logs in with an initial password and completes the first-use
 * profile, which is what brings up the shell that later checks inspect.
 */
#include "support/AccountsFixture.h"

#include "frame/AppShell.h"
#include "frame/LoginScreen.h"
#include "frame/MainWindow.h"
#include "frame/ProfileScreen.h"
#include "frame/Resources.h"
#include "support/FakeHost.h"
#include "support/ScriptedDialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace korivano;
using namespace korivano::test;

namespace {

// A module screen with something typed on it, to see whether it survives a switch.
QWidget* draftScreen(const AppContext&, QWidget* parent) {
    // Parented to the given widget so it is deleted with it; the object name lets tests find it.
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("draft"));
    edit->setMinimumHeight(3000); // taller than any window: the page scrolls
    return edit;
}

// Bundles accounts, dialogs, host and a started window. context is declared after the fixture
// members it refers to, because members initialise in declaration order.
struct Window {
    AccountsFixture f;
    ScriptedDialogs dialogs;
    FakeHost host;
    MainWindow window;
    AppContext context{*f.store, dialogs, host, f.clock, f.accounts};

    Window() {
        // Registered before start so the shell can use it for the services module.
        window.registerScreen(QStringLiteral("services"), draftScreen);
        window.start(context);
        QApplication::processEvents();
    }
    // Logs in and completes the first-use profile of one account.
    void enter(const QString& login, const QString& initial, const QString& fullName,
               const QString& username) {
        QCOMPARE(f.accounts.login(login, initial), QString());
        // A first login with an initial password lands on the profile screen; completing the
        // profile brings up the shell.
        QVERIFY(qobject_cast<ProfileScreen*>(window.currentPage()));
        QCOMPARE(f.accounts.completeProfile(fullName, username, "motdepasse", "motdepasse",
                                            recoveryQuestions().at(0), "réponse"),
                 QString());
        QVERIFY(window.shell());
    }
    QStringList navigationLabels() const {
        QStringList out;
        // Only buttons carrying the nav property count, collected in findChildren order, which the
        // tests compare with the expected order.
        for (QPushButton* b : window.shell()->findChildren<QPushButton*>())
            if (b->property("nav").toBool())
                out << b->text();
        return out;
    }
};

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startShowsLoginAndFailureStaysOnInitialisation() {
        Window w;
        QVERIFY(qobject_cast<LoginScreen*>(w.window.currentPage()));
        QVERIFY(w.dialogs.requests().isEmpty());

        TempStore store;
        FixedClock clock;
        ScriptedDialogs dialogs;
        FakeHost host;
        // The reader yields no initial passwords and the window gets no passwords path. Start then
        // returns false, shows initFailed once and leaves a status label as the page.
        Accounts accounts(*store, clock, [](QString*) { return std::optional<InitialPasswords>(); });
        MainWindow window;
        QVERIFY(!window.start({*store, dialogs, host, clock, accounts}));
        QCOMPARE(dialogs.texts(), QStringList{accountMessages::initFailed});
        auto* status = qobject_cast<QLabel*>(window.currentPage());
        QVERIFY(status);
        QCOMPARE(status->text(), QStringLiteral("Initialisation sécurisée…"));
    }

    void navigationByKeyboard() {
        Window w;
        w.enter("caissier", AccountsFixture::cashierInitial, "Rasoa Hélène", "rasoa");
        w.window.show();
        // Activating the window lets the Ctrl shortcuts reach it.
        QApplication::setActiveWindow(&w.window);
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        auto* services = w.window.shell()->findChild<QPushButton*>("nav_services");
        QCOMPARE(services->toolTip(), QStringLiteral("Multiservice (Ctrl+2)"));
        // Ctrl+2 selects Multiservice, as the tooltip advertises, and Ctrl+1 then leaves it.
        QTest::keyClick(&w.window, Qt::Key_2, Qt::ControlModifier);
        QTRY_VERIFY(services->isChecked());
        QCOMPARE(w.window.shell()->findChild<QLabel*>("moduleTitle")->text(), QStringLiteral("Multiservice"));
        QTest::keyClick(&w.window, Qt::Key_1, Qt::ControlModifier);
        QTRY_VERIFY(!services->isChecked());
    }

    void navigationPerRole() {
        Window w;
        w.enter("admin", AccountsFixture::ownerInitial, "Hery Rakoto", "hery");
        const QStringList owner = w.navigationLabels();
        // The double ampersand displays a single one in a button label.
        QCOMPARE(owner, (QStringList{"Tableau de Bord", "Multiservice", "FOURNITURES DE BUREAU",
                                     "LOCATION OU VENTE FILMS, DESSINS ANIMÉS && CLIPS", "CYBER",
                                     "Paramètres", "Comptabilité", "Clôture de caisse",
                                     "Journal des opérations", " Déconnexion"}));
        QCOMPARE(w.window.shell()->findChild<QLabel*>("userBadge")->text(),
                 QStringLiteral("Hery Rakoto · Propriétaire"));
        QCOMPARE(w.window.shell()->findChild<QLabel*>("moduleTitle")->text(),
                 QStringLiteral("Tableau de Bord"));
        QVERIFY(w.window.shell()->findChild<QPushButton*>("nav_dashboard")->isChecked());
        // A misspelt icon name would draw an empty square before the label.
        resources::init();
        for (const ModuleEntry& module : allModules())
            QVERIFY2(QFile::exists(QStringLiteral(":/icons/%1.svg").arg(module.icon)),
                     qPrintable(module.icon));

        // Logout returns to the login card; the cashier sees seven modules, no settings nor journal.
        QTest::mouseClick(w.window.shell()->findChild<QPushButton*>("logout"), Qt::LeftButton);
        QVERIFY(!w.f.accounts.currentUser());
        QVERIFY(qobject_cast<LoginScreen*>(w.window.currentPage()));
        w.enter("caissier", AccountsFixture::cashierInitial, "Rasoa Hélène", "rasoa");
        const QStringList cashier = w.navigationLabels();
        QCOMPARE(cashier.size(), 8); // seven modules and the logout
        QVERIFY(!cashier.contains("Journal des opérations"));
        // Indices 4 to 6 show that the cashier keeps the owner's order, with Paramètres and the
        // journal removed.
        QCOMPARE(cashier.at(6), QStringLiteral("Clôture de caisse"));
        QVERIFY(!cashier.contains("Paramètres"));
        QCOMPARE(cashier.at(4), QStringLiteral("CYBER"));
        QCOMPARE(cashier.at(5), QStringLiteral("Comptabilité"));
        QCOMPARE(w.window.shell()->findChild<QLabel*>("userBadge")->text(),
                 QStringLiteral("Rasoa Hélène · Caissier"));
    }

    void settingsFallsBackToDashboardForNonOwner() {
        // Navigation is tested alone, without any window.
        Navigation nav;
        nav.setRole(roles::owner);
        nav.select(moduleIds::settings);
        QCOMPARE(nav.selected(), moduleIds::settings);
        // Changing to cashier moves the selection off settings to the dashboard.
        nav.setRole(roles::cashier);
        QCOMPARE(nav.selected(), moduleIds::dashboard);
        // Selecting settings as cashier, or selecting an unknown id, leaves the dashboard
        // selected.
        nav.select(moduleIds::settings);
        QCOMPARE(nav.selected(), moduleIds::dashboard);
        nav.select(QStringLiteral("nowhere"));
        QCOMPARE(nav.selected(), moduleIds::dashboard);
    }

    void moduleScreenCentredAndBounded() {
        Window w;
        w.enter("admin", AccountsFixture::ownerInitial, "Hery Rakoto", "hery");
        w.window.resize(2400, 900);
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        AppShell* shell = w.window.shell();
        auto* area = shell->findChild<QWidget*>("contentArea");
        QWidget* screen = shell->currentScreen();
        // At 2400 wide the screen is capped at 1700 and centred in the content area, within one
        // pixel of rounding.
        QTRY_COMPARE(screen->width(), 1700);
        const QRect placed(screen->mapTo(area, QPoint(0, 0)), screen->size());
        QVERIFY2(qAbs(placed.center().x() - area->rect().center().x()) <= 1,
                 qPrintable(QStringLiteral("screen at %1 in %2").arg(placed.x()).arg(area->width())));

        // Narrower than the bound: the screen takes the whole width.
        w.window.resize(1200, 800);
        // At 1200 the screen is narrower than the window but wider than 1000, so it follows the
        // area rather than the cap.
        QTRY_VERIFY(screen->width() < 1200 && screen->width() > 1000);
    }

    // With the house style, the navigation takes two rows at most down to the
    // smallest window, every label whole.
    void navigationTakesTwoRowsAtMost_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("initial");
        QTest::addColumn<int>("width");
        // Three window widths are tested, each for owner and cashier.
        for (const int width : {900, 1024, 1280}) {
            QTest::addRow("owner %d", width) << "admin" << QString(AccountsFixture::ownerInitial) << width;
            QTest::addRow("cashier %d", width)
                << "caissier" << QString(AccountsFixture::cashierInitial) << width;
        }
    }
    void navigationTakesTwoRowsAtMost() {
        QFETCH(QString, login);
        QFETCH(QString, initial);
        QFETCH(int, width);
        qApp->setStyleSheet(resources::styleSheet());
        // Restores the plain style on every exit, so other tests run without the style sheet.
        const auto plain = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        Window w;
        w.enter(login, initial, "Hery Rakoto", "hery");
        w.window.resize(width, 640);
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        auto* nav = w.window.shell()->findChild<QWidget*>("navigation");
        QList<QPushButton*> buttons;
        for (QPushButton* b : nav->findChildren<QPushButton*>())
            if (b->property("nav").toBool())
                buttons << b;
        // The owner sees ten entries and the cashier eight, logout included.
        QCOMPARE(buttons.size(), login == QLatin1String("admin") ? 10 : 8);
        QSet<int> rows;
        // Waits until the layout has given widths, then lets pending layout events finish before
        // measuring.
        QTRY_VERIFY(nav->width() > 0 && buttons.first()->width() > 0);
        QApplication::processEvents();
        for (QPushButton* b : buttons) {
            rows.insert(b->geometry().center().y()); // a shorter button sits in the middle of its row
            QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->text())); // nothing cut
            QVERIFY2(nav->rect().contains(b->geometry()), qPrintable(b->text()));
        }
        // The number of distinct button centres gives the number of rows.
        QVERIFY2(rows.size() <= 2, qPrintable(QString::number(rows.size())));
    }

    void moduleScreenIsDiscardedWhenLeft() {
        Window w;
        w.enter("admin", AccountsFixture::ownerInitial, "Hery Rakoto", "hery");
        AppShell* shell = w.window.shell();
        shell->navigation().select(moduleIds::services);
        QCOMPARE(shell->findChild<QLabel*>("moduleTitle")->text(), QStringLiteral("Multiservice"));
        auto* draft = qobject_cast<QLineEdit*>(shell->currentScreen());
        QVERIFY(draft);
        draft->setText(QStringLiteral("2x Photocopie"));
        // The QPointer becomes null once the old screen is deleted.
        QPointer<QWidget> old = draft;

        shell->navigation().select(moduleIds::cyber); // not built yet: placeholder card
        QCOMPARE(shell->currentScreen()->objectName(), QStringLiteral("placeholderCard"));
        // Runs the pending deleteLater calls, so the old screen is gone once it has been left.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!old);

        shell->navigation().select(moduleIds::services);
        // Coming back builds a new line edit, so the typed draft is lost.
        QVERIFY(qobject_cast<QLineEdit*>(shell->currentScreen())->text().isEmpty());

        // Another screen starts at its top, wherever the last one was left.
        w.window.resize(900, 640);
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QScrollBar* bar = shell->findChild<QScrollArea*>("content")->verticalScrollBar();
        // The 3000-pixel line edit makes the content scroll well past the 640-pixel window.
        QTRY_VERIFY(bar->maximum() > 1000);
        bar->setValue(bar->maximum());
        shell->navigation().select(moduleIds::dashboard);
        shell->navigation().select(moduleIds::services);
        // Switching away and back resets the scroll to the top.
        QCOMPARE(bar->value(), 0);

        // The next login starts on the dashboard again.
        w.f.accounts.logout();
        // The renamed account logs in with its profile password and starts on the dashboard, not
        // on services.
        QCOMPARE(w.f.accounts.login("hery", "motdepasse"), QString());
        QCOMPARE(w.window.shell()->navigation().selected(), moduleIds::dashboard);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_MainWindow.moc"
