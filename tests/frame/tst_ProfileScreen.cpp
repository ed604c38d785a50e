#include "support/AccountsFixture.h"
#include "support/ScreenDriving.h"

#include "frame/AppShell.h"
#include "frame/MainWindow.h"
#include "frame/MessageDialog.h"
#include "frame/ProfileScreen.h"
#include "support/FakeHost.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace korivano;
using namespace korivano::test;

namespace {

void retype(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    typeText(edit, text);
}

// Delivers input from inside a running event loop, as the program receives it:
// a page deleted later from that input's handler is then deleted at the same
// point as in the program (inside a nested loop such as the message card's).
void fromEventLoop(const std::function<void()>& input) {
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        input();
        loop.quit();
    });
    loop.exec();
}

// The whole program as the user meets it at first use: the main window with the
// real message card, whose nested waiting loop runs while the form's own click
// or key event is still on the stack. Each card is answered from inside that
// loop, alternately by a click on "OK" and by Enter, as people do.
struct FirstUse {
    AccountsFixture f;
    FakeHost host;
    MainWindow window;
    MessageDialog dialogs{&window};
    AppContext context{*f.store, dialogs, host, f.clock, f.accounts};
    QStringList shown;
    int answered = 0;

    FirstUse() {
        QObject::connect(
            &dialogs, &MessageDialog::presented, &window,
            [this] {
                shown << dialogs.findChild<QLabel*>(QStringLiteral("dialogText"))->text();
                auto* ok = dialogs.findChild<QPushButton*>(QStringLiteral("dialogOk"));
                if (answered++ % 2 == 0)
                    QTest::mouseClick(ok, Qt::LeftButton);
                else
                    QTest::keyClick(ok, Qt::Key_Return);
            },
            Qt::QueuedConnection);
        window.resize(1280, 1000); // the whole card in view
        window.start(context);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("The window was not exposed");
        if (!f.accounts.login(QStringLiteral("caissier"), AccountsFixture::cashierInitial).isEmpty())
            qWarning("The cashier could not log in");
        QApplication::processEvents(); // lay the new page out before clicking on it
    }

    template <typename T> T* field(const char* name) {
        QWidget* page = window.currentPage();
        return page ? page->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
};

} // namespace

class TestProfileScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The sequence after which the program once vanished: many refusals, another
    // secret question, then a valid form, sent by a click or by Enter.
    void refusalsThenQuestionChangeThenValidForm_data() {
        QTest::addColumn<bool>("byEnter");
        QTest::newRow("click") << false;
        QTest::newRow("enter") << true;
    }
    void refusalsThenQuestionChangeThenValidForm() {
        QFETCH(bool, byEnter);
        FirstUse app;
        QPointer<ProfileScreen> screen = qobject_cast<ProfileScreen*>(app.window.currentPage());
        QVERIFY(screen);
        QLineEdit* name = app.field<QLineEdit>("fullName");
        QLineEdit* user = app.field<QLineEdit>("username");
        QLineEdit* password = app.field<QLineEdit>("password");
        QLineEdit* confirmation = app.field<QLineEdit>("confirmation");
        QLineEdit* answer = app.field<QLineEdit>("answer");
        auto* question = app.field<QComboBox>("question");
        auto* submit = app.field<QPushButton>("submit");
        QVERIFY(name && user && password && confirmation && answer && question && submit);

        auto send = [&](QLineEdit* from) {
            // Through the window, as the windowing system delivers it.
            QWindow* window = app.window.windowHandle();
            fromEventLoop([&] {
                if (byEnter) {
                    from->setFocus();
                    QTest::keyClick(window, Qt::Key_Return);
                } else {
                    QTest::mouseClick(window, Qt::LeftButton, {},
                                      submit->mapTo(&app.window, submit->rect().center()));
                }
            });
        };
        using namespace accountMessages;
        const std::vector<std::pair<std::function<void()>, QString>> refusals{
            {[&] {}, allRequired},
            {[&] { typeText(answer, QStringLiteral("Ambositra")); }, shortPassword},
            {[&] { retype(user, QStringLiteral("ra")); }, badUsername},
            {[&] { retype(user, QStringLiteral("rasoa hélène")); }, badUsername},
            {[&] { retype(user, QStringLiteral("rasoa")); }, shortPassword},
            {[&] { retype(password, QStringLiteral("caisse-2024")); }, mismatch},
            {[&] { retype(confirmation, QStringLiteral("caisse-2025")); }, mismatch},
            {[&] { retype(confirmation, QStringLiteral("caisse-2024")); }, mustReplaceNames},
            {[&] { retype(name, QStringLiteral("Rasoa Hélène")), retype(user, QStringLiteral("admin")); },
             usernameTaken},
            {[&] { retype(answer, QStringLiteral("   ")); }, allRequired},
        };
        for (const auto& [change, expected] : refusals) {
            change();
            const auto before = app.shown.size();
            send(answer);
            QTRY_COMPARE(app.shown.size(), before + 1);
            QCOMPARE(app.shown.last(), expected);
            QVERIFY(screen);
        }
        QCOMPARE(app.shown.size(), int(refusals.size()));

        // The second question, chosen in the open list as a user does.
        question->setFocus();
        QTest::keyClick(question, Qt::Key_Space); // opens the list
        QTRY_VERIFY(question->view()->isVisible());
        QTest::keyClick(question->view(), Qt::Key_Down);
        QTest::keyClick(question->view(), Qt::Key_Return);
        QTRY_VERIFY(!question->view()->isVisible());
        QCOMPARE(question->currentIndex(), 1);

        retype(user, QStringLiteral("rasoa"));
        retype(answer, QStringLiteral("Ambositra"));
        send(answer);
        QTRY_COMPARE(app.shown.size(), int(refusals.size()) + 1);
        QCOMPARE(app.shown.last(),
                 QStringLiteral("Profil sécurisé et récupération hors ligne configurés avec succès."));
        QTRY_VERIFY(app.window.shell());
        QTRY_VERIFY(!screen); // the form is gone once its event is over
        QCOMPARE(app.f.accounts.currentUser()->username, QStringLiteral("rasoa"));
        QCOMPARE(app.f.accounts.getRecoveryQuestion("rasoa").text, recoveryQuestions().at(1));
        QCOMPARE(app.f.accounts.login("rasoa", "caisse-2024"), QString());
    }
};

QTEST_MAIN(TestProfileScreen)
#include "tst_ProfileScreen.moc"
