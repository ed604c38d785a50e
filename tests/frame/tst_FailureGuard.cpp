// The net under the screens' actions: a failure an action lets escape is told
// once, in French, after the event that raised it, and the window goes on.
#include "frame/GuardedApplication.h"
#include "frame/WaitIndicator.h"
#include "store/Store.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace korivano;

// Each test reaches the GuardedApplication that main below builds; QTEST_MAIN would create a plain
// QApplication, and this cast would then give null.
class TestFailureGuard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void anEscapedFailureIsToldOnceAndTheWindowGoesOn() {
        auto* app = qobject_cast<GuardedApplication*>(QCoreApplication::instance());
        QVERIFY(app);
        QStringList told;
        // The handler only records each message it is given, so the test can count how often a
        // failure is told.
        app->setFailureHandler([&](const std::exception& e) { told << QString::fromUtf8(e.what()); });
        QPushButton button(QStringLiteral("Valider"));
        int clicks = 0;
        connect(&button, &QPushButton::clicked, [&] {
            ++clicks;
            throw StoreError("no connection to the shared database");
        });
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QTest::mouseClick(&button, Qt::LeftButton);
        QTest::mouseClick(&button, Qt::LeftButton); // again at once: logged, not told twice
        // QTRY_COMPARE keeps polling because the failure is told after the event that raised it,
        // not during the click.
        QTRY_COMPARE(told.size(), 1);
        QCOMPARE(told.first(), QStringLiteral("no connection to the shared database"));
        // Both clicks ran the slot, so the first throw did not stop the second event from being
        // delivered.
        QCOMPARE(clicks, 2);
        QVERIFY(button.isVisible());
        // Clearing the handler keeps later failures from writing into the local list once it is
        // gone.
        app->setFailureHandler({});
    }

    void aWaitShowsACursorAndATextUntilTheAnswer() {
        QTemporaryDir dir;
        Store store(dir.filePath(QStringLiteral("KorivanoDB.sqlite")));
        QWidget window;
        window.resize(800, 600);
        WaitIndicator indicator(window, store);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Emitting the store's signal by hand stands in for a slow query, so no query runs.
        Q_EMIT store.waiting(true);
        QVERIFY(indicator.isVisible());
        QCOMPARE(indicator.text(), WaitIndicator::kText);
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        Q_EMIT store.waiting(false);
        QVERIFY(!indicator.isVisible());
        QVERIFY(!QApplication::overrideCursor());
    }
};

// A main written out by hand makes the GuardedApplication the application instance before any test
// runs.
int main(int argc, char* argv[]) {
    GuardedApplication app(argc, argv);
    TestFailureGuard test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_FailureGuard.moc"
