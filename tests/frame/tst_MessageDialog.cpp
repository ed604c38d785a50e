/*
 * Tests the message card that covers its parent window. Each test queues steps on a Fixture and
 * then calls showMessage or askConfirmation, which the assertions expect to return only after a
 * step has answered the card. The presented signal reaches the fixture through a queued
 * connection, so each step runs from the event loop while that call is still waiting. A step reads
 * the card's named children, records what it saw and presses a button. Once the call returns, the
 * test checks the recorded values and that the watchdog never had to close a card.
 */
#include "frame/MessageDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <deque>
#include <functional>

using namespace korivano;

namespace {

// A window with a field and a button behind the dialog, and a script of steps:
// each card that shows runs the next step from inside its own waiting loop. A
// card that no step closes is pressed away after a few seconds and marked, so
// a fault fails the test instead of hanging it.
class Fixture : public QObject {
public:
    // Sets up the window, its two widgets and the dialog, then starts the watchdog. The field has
    // focus before any card opens, because nothingBehindTakesInput checks that focus returns to it
    // afterwards.
    Fixture() {
        window.resize(800, 600);
        field = new QLineEdit(&window);
        field->setGeometry(20, 20, 200, 30);
        behind = new QPushButton(QStringLiteral("Derrière"), &window);
        behind->setGeometry(20, 80, 200, 30);
        // Counts clicks on the button behind the card, so a test can show that none of them got
        // through while the card was open.
        connect(behind, &QPushButton::clicked, this, [this] { ++behindClicks; });
        dialog = new MessageDialog(&window);
        // Queued, so each step runs later from the event loop, after the code that emitted
        // presented has returned, and not inside the emit.
        connect(dialog, &MessageDialog::presented, this, &Fixture::runNextStep, Qt::QueuedConnection);
        window.show();
        window.activateWindow();
        // Keyboard clicks need an active window. If it never becomes active, the fixture only
        // warns and the test goes on.
        if (!QTest::qWaitForWindowActive(&window))
            qWarning("The test window did not become active");
        field->setFocus();

        // The watchdog fires every 5000 ms for the fixture's whole life, not just once. Each tick
        // acts only if a card is open at that moment.
        watchdog.setInterval(5000);
        connect(&watchdog, &QTimer::timeout, this, [this] {
            // dialog is a QPointer, so after destroyedDialogReleasesItsCaller deletes the dialog
            // this check sees null and the tick does nothing.
            if (!dialog || !dialog->isOpen())
                return;
            // A message card has a visible OK button and is closed with it. A confirmation card is
            // closed with cancel, which answers false, so a stuck confirmation also fails on its
            // expected answer.
            stuck = true;
            (ok()->isVisible() ? ok() : cancel())->click();
        });
        watchdog.start();
    }

    // Steps run in the order they were added, one for each presented signal.
    void then(std::function<void()> step) { steps.push_back(std::move(step)); }

    // The type defaults to QLabel because the title and the text are labels. findChild returns
    // null when the dialog has no child of that name and type.
    template <typename T = QLabel> T* part(const char* name) const {
        return dialog->findChild<T*>(QString::fromLatin1(name));
    }
    QPushButton* ok() const { return part<QPushButton>("dialogOk"); }
    QPushButton* cancel() const { return part<QPushButton>("dialogCancel"); }
    QPushButton* confirm() const { return part<QPushButton>("dialogConfirm"); }
    QString title() const { return part("dialogTitle")->text(); }
    QString text() const { return part("dialogText")->text(); }

    QWidget window;
    QLineEdit* field;
    QPushButton* behind;
    // Becomes null once the dialog is deleted, which the watchdog and the last test rely on.
    QPointer<MessageDialog> dialog;
    int behindClicks = 0;
    bool stuck = false;

private:
    // A presented signal with no step left does nothing, and the card then stays open until the
    // watchdog presses it away.
    void runNextStep() {
        if (steps.empty())
            return;
        // The step is moved out and popped before it runs. A step that opens another card, whose
        // presented signal fires later, therefore gets the next step and not itself again.
        auto step = std::move(steps.front());
        steps.pop_front();
        step();
    }

    std::deque<std::function<void()>> steps;
    QTimer watchdog;
};

} // namespace

class TestMessageDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void messageShowsDefaultTitleAndOk();
    void confirmationAnswers_data();
    void confirmationAnswers();
    void textKeepsLinesAndCollapsesBlanks_data();
    void textKeepsLinesAndCollapsesBlanks();
    void onlyButtonsClose();
    void nothingBehindTakesInput();
    void veilCoversParentAndFollowsItsSize();
    void secondRequestWaitsForTheFirst();
    void destroyedDialogReleasesItsCaller();
};

void TestMessageDialog::messageShowsDefaultTitleAndOk() {
    Fixture f;
    QString title, text;
    // Both start true, so if the step never runs the later check fails instead of passing on
    // default values.
    bool cancelShown = true, confirmShown = true;
    f.then([&] {
        title = f.title();
        text = f.text();
        cancelShown = f.cancel()->isVisible();
        confirmShown = f.confirm()->isVisible();
        QTest::mouseClick(f.ok(), Qt::LeftButton);
    });
    // Returns only after the step has clicked OK. The title is left out, so the default title is
    // expected.
    f.dialog->showMessage(QStringLiteral("Vente enregistrée avec succès."));

    QVERIFY(!f.stuck);
    QCOMPARE(title, QStringLiteral("MESSAGE IMPORTANT"));
    QCOMPARE(text, QStringLiteral("Vente enregistrée avec succès."));
    QVERIFY(!cancelShown && !confirmShown);
    QVERIFY(!f.dialog->isOpen());
    QVERIFY(!f.dialog->isVisible());
}

void TestMessageDialog::confirmationAnswers_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("answer");
    QTest::newRow("Confirmer") << "dialogConfirm" << true;
    QTest::newRow("Annuler") << "dialogCancel" << false;
    // The focus starts on "Annuler": a stray Enter never confirms.
    QTest::newRow("Enter") << "" << false;
}

void TestMessageDialog::confirmationAnswers() {
    QFETCH(QString, button);
    QFETCH(bool, answer);
    Fixture f;
    QString title;
    bool okShown = true, cancelLeftOfConfirm = false;
    f.then([&] {
        title = f.title();
        okShown = f.ok()->isVisible();
        // True only if the cancel button's right edge lies left of the confirm button's left edge.
        cancelLeftOfConfirm = f.cancel()->geometry().right() < f.confirm()->geometry().left();
        if (button.isEmpty())
            QTest::keyClick(f.dialog->focusWidget(), Qt::Key_Return);
        else
            QTest::mouseClick(f.part<QPushButton>(qPrintable(button)), Qt::LeftButton);
    });
    // The second argument becomes the card's title, as the check on title shows.
    const bool confirmed =
        f.dialog->askConfirmation(QStringLiteral("Supprimer 3 éléments ?"), QStringLiteral("Suppression"));

    QVERIFY(!f.stuck);
    QCOMPARE(confirmed, answer);
    QCOMPARE(title, QStringLiteral("Suppression"));
    QVERIFY(!okShown);
    QVERIFY(cancelLeftOfConfirm);
    QVERIFY(!f.dialog->isOpen());
}

void TestMessageDialog::textKeepsLinesAndCollapsesBlanks_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("runs of blanks") << "Total :   1.500\t\tAr"
                                    << "Total : 1.500 Ar";
    QTest::newRow("line breaks kept") << "Ligne 1\nLigne 2\n\nLigne 4"
                                      << "Ligne 1\nLigne 2\n\nLigne 4";
    QTest::newRow("blanks at line ends") << "  Client   comptoir  \n   Montant  "
                                         << "Client comptoir\nMontant";
    QTest::newRow("Windows line breaks") << "Un\r\nDeux\rTrois"
                                         << "Un\nDeux\nTrois";
}

void TestMessageDialog::textKeepsLinesAndCollapsesBlanks() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    Fixture f;
    QString text;
    f.then([&] {
        text = f.text();
        f.ok()->click();
    });
    f.dialog->showMessage(message);
    QVERIFY(!f.stuck);
    QCOMPARE(text, shown);
}

void TestMessageDialog::onlyButtonsClose() {
    Fixture f;
    bool openAfterEscape = false, openAfterVeilClick = false;
    f.then([&] {
        // Escape is sent to the focused child and then to the dialog itself, and neither may close
        // the card.
        QTest::keyClick(f.dialog->focusWidget(), Qt::Key_Escape);
        QTest::keyClick(f.dialog.data(), Qt::Key_Escape);
        openAfterEscape = f.dialog->isOpen() && f.dialog->isVisible();
        // Clicks land on the veil well outside the card: near the top-left corner, and near the
        // bottom-right corner of the 800 by 600 window.
        QTest::mouseClick(f.dialog.data(), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseDClick(f.dialog.data(), Qt::LeftButton, {}, QPoint(790, 590));
        openAfterVeilClick = f.dialog->isOpen() && f.dialog->isVisible();
        f.confirm()->click();
    });
    QVERIFY(f.dialog->askConfirmation(QStringLiteral("Continuer ?")));
    QVERIFY(!f.stuck);
    QVERIFY(openAfterEscape);
    QVERIFY(openAfterVeilClick);
}

void TestMessageDialog::nothingBehindTakesInput() {
    Fixture f;
    QWidget* focusWhileOpen = nullptr;
    f.then([&] {
        // Captured while the card is open. The test requires this to be a widget inside the
        // dialog.
        focusWhileOpen = QApplication::focusWidget();
        QTest::keyClicks(f.field, QStringLiteral("abc"));
        QTest::mouseClick(f.behind, Qt::LeftButton);
        f.ok()->click();
    });
    f.dialog->showMessage(QStringLiteral("Message"));

    QVERIFY(!f.stuck);
    QVERIFY(f.dialog->isAncestorOf(focusWhileOpen));
    QCOMPARE(f.field->text(), QString());
    QCOMPARE(f.behindClicks, 0);
    // Once closed, the window takes input again where the keyboard was.
    QCOMPARE(QApplication::focusWidget(), f.field);
    QTest::keyClicks(f.field, QStringLiteral("abc"));
    QCOMPARE(f.field->text(), QStringLiteral("abc"));
}

void TestMessageDialog::veilCoversParentAndFollowsItsSize() {
    Fixture f;
    QRect before, after;
    bool cardInside = false;
    f.then([&] {
        before = f.dialog->geometry();
        // The window is resized while the card is open. The veil must take on the new 1000 by 700
        // size at once.
        f.window.resize(1000, 700);
        after = f.dialog->geometry();
        const QRect card = f.part<QWidget>("dialogCard")->geometry();
        // The card must lie inside the veil and be centred to within one pixel. For a veil 1000
        // wide, the card's centre x must be between 499 and 501.
        cardInside = f.dialog->rect().contains(card) && qAbs(card.center().x() - after.width() / 2) <= 1;
        f.ok()->click();
    });
    f.dialog->showMessage(QStringLiteral("Veil"));

    QVERIFY(!f.stuck);
    QCOMPARE(before, QRect(0, 0, 800, 600));
    QCOMPARE(after, QRect(0, 0, 1000, 700));
    QVERIFY(cardInside);
}

void TestMessageDialog::secondRequestWaitsForTheFirst() {
    Fixture f;
    QStringList shown;
    int waitingBehindFirst = -1;
    bool second = false;
    f.then([&] {
        shown << f.text();
        // Another request comes while the first card is open.
        QTimer::singleShot(0, &f, [&] {
            QTimer::singleShot(0, &f, [&] {
                waitingBehindFirst = f.dialog->pendingCount();
                shown << f.text();
                // Closing the first card lets the queued confirmation show. Its presented signal
                // then runs the second step.
                f.ok()->click();
            });
            second = f.dialog->askConfirmation(QStringLiteral("deuxième"), QStringLiteral("ATTENTION"));
        });
    });
    f.then([&] {
        shown << f.title() + QLatin1Char(':') + f.text();
        f.confirm()->click();
    });
    f.dialog->showMessage(QStringLiteral("premier"));

    QVERIFY(!f.stuck);
    QCOMPARE(waitingBehindFirst, 1);
    // "premier" is recorded twice: once by the first step and once by the inner timer while the
    // second request waits.
    QCOMPARE(shown, QStringList({"premier", "premier", QStringLiteral("ATTENTION:deuxième")}));
    QVERIFY(second);
    QVERIFY(!f.dialog->isOpen());
}

void TestMessageDialog::destroyedDialogReleasesItsCaller() {
    Fixture f;
    // Deletes the dialog from inside its own waiting loop. The call that opened the card must
    // still return, and it must answer false.
    f.then([&] { delete f.dialog.data(); });
    QVERIFY(!f.dialog->askConfirmation(QStringLiteral("Fermer ?")));
    QVERIFY(f.dialog.isNull());
}

QTEST_MAIN(TestMessageDialog)
#include "tst_MessageDialog.moc"
