/*
 * Drives the CYBER screen's widgets in a shown window through a `ScreenFixture`, which supplies a
 * store, a fixed clock, scripted dialogs and a role. The `Shown` helper finds machine cards by
 * their `machineNumber` label, reads their labels and clicks their buttons by object name. Any
 * confirmation must be scripted with `f.dialogs.answer` before the click that asks it. `f.clock`
 * stands still until advanced, so stopwatch texts change only when a test moves it and the
 * screen's timer fires.
 */
#include "support/ScreenDriving.h"
#include "support/ScreenFixture.h"

#include "modules/common/logic/SalesHistory.h"
#include "modules/cyber/CyberMachineCard.h"
#include "modules/cyber/CyberMachinesPanel.h"
#include "modules/cyber/CyberScreen.h"
#include "modules/cyber/logic/CyberPost.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace korivano;

namespace {

using test::child;
using test::typeText;

// The screen in a shown window, as the main window holds it.
struct Shown : test::ShownScreen<CyberScreen, 1280, 1400> {
    using ShownScreen::ShownScreen;
    // Returns the panel's current cards in display order; the order check in the first test reads
    // it.
    const std::vector<CyberMachineCard*>& cards() {
        return screen->findChild<CyberMachinesPanel*>()->cards();
    }
    // Linear search on the label text; returns null when no card matches, so `text` and `click`
    // must be given a PC that has a card.
    CyberMachineCard* card(const QString& pc) {
        for (CyberMachineCard* c : cards())
            if (c->findChild<QLabel*>("machineNumber")->text() == pc)
                return c;
        return nullptr;
    }
    QString text(const QString& pc, const QString& label) {
        return card(pc)->findChild<QLabel*>(label)->text();
    }
    // The failure message names the missing button.
    void click(const QString& pc, const QString& button) {
        QPushButton* b = child<QPushButton>(*card(pc), button);
        QVERIFY2(b, qPrintable(button));
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Mirrors a cashier: type the PC number into the field, then press the add button.
    void add(const QString& pc) {
        auto* field = child<QLineEdit>(*screen, "newPcNumber");
        typeText(field, pc);
        QTest::mouseClick(child<QPushButton>(*screen, "addMachine"), Qt::LeftButton);
    }
};

} // namespace

// The CYBER screen's widgets over its logic: the paths a cashier and the owner take.
class TestCyberScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One cashier session on a single machine: add, start, time, stop, cash in, see and delete the
    // receipt, and delete another machine.
    void connectionFromStartToHistory() {
        test::ScreenFixture f(roles::cashier);
        Shown s(f.context);
        QVERIFY(child<QLabel>(*s.screen, "noMachine"));
        QCOMPARE(child<QLabel>(*s.screen, "cyberMachineCount")->text(), QStringLiteral("0"));
        QCOMPARE(child<QLabel>(*s.screen, "historyEmpty")->text(),
                 QStringLiteral("Aucun encaissement cyber enregistré."));
        // The cyber history has no search field.
        QVERIFY(!child<QLineEdit>(*s.screen, "historySearch"));

        // Added out of order to check the panel's sorting.
        for (const char* pc : {"PC 2", "PC 10", "PC 01"})
            s.add(pc);
        // The add field is cleared after each add.
        QVERIFY(child<QLineEdit>(*s.screen, "newPcNumber")->text().isEmpty());
        QVERIFY(!child<QLabel>(*s.screen, "noMachine"));
        QCOMPARE(child<QLabel>(*s.screen, "cyberMachineCount")->text(), QStringLiteral("3"));
        QStringList order;
        for (CyberMachineCard* c : s.cards())
            order << c->findChild<QLabel*>("machineNumber")->text();
        // Plain character order, not numeric: "PC 10" comes before "PC 2" because '1' sorts before
        // '2'.
        QCOMPARE(order, (QStringList{"PC 01", "PC 10", "PC 2"}));
        QCOMPARE(s.text("PC 01", "machineBadge"), QStringLiteral("EN ATTENTE"));
        QCOMPARE(s.text("PC 01", "machineElapsed"), QStringLiteral("00:00"));
        QCOMPARE(s.text("PC 01", "machineMinutes"), QStringLiteral("0 minute facturée"));
        // The card shows the per-minute price from the fixture's pricing even before anything is
        // billed.
        QCOMPARE(s.text("PC 01", "machinePrice"), QStringLiteral("100 Ar"));
        QCOMPARE(s.text("PC 01", "machineAmount"), QStringLiteral("0 Ar"));

        s.click("PC 01", "startMachine");
        QCOMPARE(f.dialogs.lastText(), QStringLiteral("Connexion démarrée avec succès pour PC 01."));
        QCOMPARE(s.text("PC 01", "machineBadge"), QStringLiteral("EN COURS"));
        // A running card swaps its start button for a stop button.
        QVERIFY(!child<QPushButton>(*s.card("PC 01"), "startMachine"));
        QVERIFY(child<QPushButton>(*s.card("PC 01"), "stopMachine"));

        // The screen's own timer moves the stopwatch; the cards stay the same widgets.
        const std::vector<CyberMachineCard*> before = s.cards();
        // A one-second tick keeps the mm:ss stopwatch current.
        QCOMPARE(s.screen->timer().interval(), 1000);
        QVERIFY(s.screen->timer().isActive());
        // After 61 s, the billed minutes are 2 because any started minute counts, and 2 × 100 =
        // 200 Ar. `QTRY_COMPARE_WITH_TIMEOUT` waits up to 3 s for the next timer tick to refresh
        // the text.
        f.clock.advance(61'000);
        QTRY_COMPARE_WITH_TIMEOUT(s.text("PC 01", "machineElapsed"), QStringLiteral("01:01"), 3000);
        QCOMPARE(s.text("PC 01", "machineMinutes"), QStringLiteral("2 minutes facturées"));
        QCOMPARE(s.text("PC 01", "machineAmount"), QStringLiteral("200 Ar"));
        QCOMPARE(s.text("PC 2", "machineElapsed"), QStringLiteral("00:00"));
        // The refresh updates the existing cards in place rather than rebuilding them, so the
        // pointers are unchanged.
        QCOMPARE(s.cards(), before);

        s.click("PC 01", "stopMachine");
        QCOMPARE(s.text("PC 01", "machineBadge"), QStringLiteral("EN ATTENTE"));
        QVERIFY(child<QPushButton>(*s.card("PC 01"), "startMachine"));

        // Cashing in asks for confirmation, so the yes answer is queued first.
        f.dialogs.answer(true);
        s.click("PC 01", "cashInMachine");
        QCOMPARE(f.dialogs.lastText(),
                 QStringLiteral("Connexion encaissée avec succès pour PC 01.\nMontant total : 200 Ar"));
        // Cashing in resets the card's stopwatch and amount.
        QCOMPARE(s.text("PC 01", "machineElapsed"), QStringLiteral("00:00"));
        QCOMPARE(s.text("PC 01", "machineAmount"), QStringLiteral("0 Ar"));

        QTableView* table = child<QTableView>(*s.screen, "historyTable");
        QVERIFY(table);
        QAbstractItemModel* model = table->model();
        QCOMPARE(model->rowCount(), 1);
        // The Client column is headed "PC" on this screen, and the receipt's detail records the
        // duration and the billed minutes.
        QCOMPARE(model->headerData(SalesHistory::Client, Qt::Horizontal).toString(), QStringLiteral("PC"));
        QCOMPARE(model->index(0, SalesHistory::Date).data().toString(), QStringLiteral("01/05/2024 08:31"));
        QCOMPARE(model->index(0, SalesHistory::Client).data().toString(), QStringLiteral("PC 01"));
        QCOMPARE(model->index(0, SalesHistory::Detail).data().toString(),
                 QStringLiteral("Connexion cyber PC 01 - 01:01 (2 minutes)"));
        QCOMPARE(model->index(0, SalesHistory::Amount).data().toString(), QStringLiteral("200 Ar"));

        // Every user may delete receipts.
        auto* remove = child<QPushButton>(*s.screen, "deleteSales");
        // Deletion stays disabled until a row is ticked through the Tick column's check state.
        QVERIFY(!remove->isEnabled());
        model->setData(model->index(0, SalesHistory::Tick), Qt::Checked, Qt::CheckStateRole);
        QVERIFY(remove->isEnabled());
        // Earlier dialog texts are dropped, so `texts()` holds only the delete confirmation and
        // its success message.
        f.dialogs.clear();
        f.dialogs.answer(true);
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(f.dialogs.texts(), (QStringList{"Supprimer 1 encaissement(s) cyber de l’historique ?",
                                                 "Historique cyber sélectionné supprimé avec succès."}));
        // With its only receipt deleted, the history shows its empty label again.
        QVERIFY(child<QLabel>(*s.screen, "historyEmpty"));

        // Deleting a card's machine removes its card.
        f.dialogs.answer(true);
        s.click("PC 2", "deleteMachine");
        QCOMPARE(s.cards().size(), size_t(2));
        // No dialog appeared without a scripted answer during the whole path.
        QVERIFY(!f.dialogs.unexpected());
    }

    // A cyber transaction stored without a PC shows "-" in the Client column. The "service" sale
    // is not listed, so the history keeps cyber receipts only.
    void receiptWithoutAPcShowsADash() {
        test::ScreenFixture f;
        f.store->add("transactions", Json{{"type", "cyber"},
                                          {"description", "Connexion cyber"},
                                          {"amount", 300},
                                          {"date", "2024-05-01T07:00:00.000Z"},
                                          {"category", "CYBER"}});
        f.addSale("service", 1000, f.clock.now());
        Shown s(f.context);
        QAbstractItemModel* model = child<QTableView>(*s.screen, "historyTable")->model();
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->index(0, SalesHistory::Client).data().toString(), QStringLiteral("-"));
    }

    // 59 s bills 1 minute, or 100 Ar, which is below the 500 minimum, so the card shows 500 and a
    // minimum note. Rewriting the settings in the store refreshes the open screen without
    // rebuilding it.
    void minimumNoteAndFigures() {
        test::ScreenFixture f;
        f.store->put("cyberSettings", Json{{"id", 1}, {"pricePerMinute", 100}, {"minimumAmount", 500}});
        f.store->add("cyberMachines",
                     Json{{"pcNumber", "PC 01"}, {"isRunning", false}, {"elapsedSeconds", 59}});
        Shown s(f.context);
        QCOMPARE(child<QLabel>(*s.screen, "cyberPrice")->text(), QStringLiteral("100 Ar"));
        QCOMPARE(child<QLabel>(*s.screen, "cyberMinimum")->text(), QStringLiteral("500 Ar"));
        QCOMPARE(s.text("PC 01", "machineAmount"), QStringLiteral("500 Ar"));
        QVERIFY(child<QLabel>(*s.card("PC 01"), "machineMinimumNote"));
        const int height = s.card("PC 01")->height();

        f.store->put("cyberSettings", Json{{"id", 1}, {"pricePerMinute", 100}, {"minimumAmount", 0}});
        QCOMPARE(child<QLabel>(*s.screen, "cyberMinimum")->text(), QStringLiteral("Aucun"));
        // With no minimum, the label reads "Aucun", the amount is the plain 100 Ar and the note is
        // gone.
        QCOMPARE(s.text("PC 01", "machineAmount"), QStringLiteral("100 Ar"));
        QVERIFY(!child<QLabel>(*s.card("PC 01"), "machineMinimumNote"));
        // Pending layout events are processed before the height is compared, so removing the note
        // must leave the card's height unchanged.
        QApplication::processEvents();
        QCOMPARE(s.card("PC 01")->height(), height);
    }

    // Only the fixture's default role, named owner here, gets the pricing panel; a cashier still
    // sees the price label.
    void pricingIsTheOwners() {
        test::ScreenFixture cashier(roles::cashier);
        CyberScreen cashierScreen(cashier.context);
        QVERIFY(!cashierScreen.findChild<QWidget*>("cyberPricingPanel"));
        QVERIFY(cashierScreen.findChild<QLabel*>("cyberPrice"));
        test::ScreenFixture owner;
        CyberScreen ownerScreen(owner.context);
        QVERIFY(ownerScreen.findChild<QWidget*>("cyberPricingPanel"));
    }

    // A price must be a whole number above zero, and a minimum a whole number of zero or more;
    // each row breaks one of these rules.
    void pricingFieldsRefuseInPlace_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::newRow("price 0") << "pricePerMinute"
                                 << "0";
        QTest::newRow("decimal price, comma") << "pricePerMinute"
                                              << "2,5";
        QTest::newRow("negative price") << "pricePerMinute"
                                        << "-5";
        QTest::newRow("negative minimum") << "minimumAmount"
                                          << "-1";
        QTest::newRow("decimal minimum") << "minimumAmount"
                                         << "99.9";
    }
    // The field is emptied first so the typed text replaces the stored value. An invalid entry
    // marks the field through its `invalid` property. Pressing save then shows no dialog, leaves
    // the settings record unchanged and keeps the typed text for correction.
    void pricingFieldsRefuseInPlace() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        test::ScreenFixture f;
        Shown s(f.context);
        const Record before = *f.store->get("cyberSettings", 1);
        auto* edit = child<QLineEdit>(*s.screen, field);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        typeText(edit, typed);
        QVERIFY(edit->property("invalid").toBool());
        QTest::mouseClick(child<QPushButton>(*s.screen, "savePricing"), Qt::LeftButton);
        QVERIFY(f.dialogs.requests().isEmpty());
        QVERIFY(*f.store->get("cyberSettings", 1) == before);
        QCOMPARE(edit->text(), typed);
    }

    void savedPricingShowsAtTheTop() {
        test::ScreenFixture f;
        Shown s(f.context);
        s.add("PC 01");
        auto* price = child<QLineEdit>(*s.screen, "pricePerMinute");
        QCOMPARE(price->text(), QStringLiteral("100"));
        price->selectAll();
        QTest::keyClick(price, Qt::Key_Backspace);
        // The trailing letter is refused as it is typed, leaving "150".
        typeText(price, "150x");
        QCOMPARE(price->text(), QStringLiteral("150"));
        typeText(child<QLineEdit>(*s.screen, "minimumAmount"), "600");
        QTest::mouseClick(child<QPushButton>(*s.screen, "savePricing"), Qt::LeftButton);
        QCOMPARE(
            f.dialogs.lastText(),
            QStringLiteral("Tarif cyber enregistré avec succès. Le montant par minute est maintenant affiché "
                           "automatiquement en haut de l’écran de calcul."));
        // After saving, the header labels and the existing card show the new price at once, and
        // the store holds the new minimum.
        QCOMPARE(child<QLabel>(*s.screen, "cyberPrice")->text(), QStringLiteral("150 Ar"));
        QCOMPARE(child<QLabel>(*s.screen, "cyberMinimum")->text(), QStringLiteral("600 Ar"));
        QCOMPARE(s.text("PC 01", "machinePrice"), QStringLiteral("150 Ar"));
        QCOMPARE(numberField(*f.store->get("cyberSettings", 1), "minimumAmount"), 600.0);
    }
};

// Widget tests need the full application object that `QTEST_MAIN` creates.
QTEST_MAIN(TestCyberScreen)
#include "tst_CyberScreen.moc"
