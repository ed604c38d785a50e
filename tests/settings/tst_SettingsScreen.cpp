/*
 * Drives the settings screen through widgets found by their object names. The tests cover the
 * refusal shown to a cashier, this machine's printing choices and their journal entries, and the
 * clamping of the invoice row count and font size. They also cover saving the whole settings
 * record, field checks, logo upload and the reset, backup and restore buttons. Each test builds a
 * ScreenFixture whose dialogs, file choosers and clock are scripted, opens a Shown screen on its
 * context, acts through QTest key and mouse events, and checks the stored record, the journal and
 * the dialog texts. formRules and clampRules call SettingsForm and the clamp helpers directly,
 * with no screen.
 */
#include "support/ScreenDriving.h"
#include "support/ScreenFixture.h"

#include "documents/Invoice.h"
#include "documents/PdfProbe.h"
#include "host/Printing.h"
#include "settings/DataMaintenance.h"
#include "settings/SettingsForm.h"
#include "settings/SettingsScreen.h"
#include "store/Journal.h"
#include "support/FakePrintService.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

using namespace korivano;
using namespace korivano::test;

namespace {

// Empties a field as a user would, by selecting all and pressing Backspace, so the field's
// handlers see a keystroke rather than a programmatic change.
void clear(QLineEdit* field) {
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
}

// Opens the settings screen at 1280×900. field looks up a child by object name and type, QLineEdit
// by default, and gives null when none matches. click stops with the button's name when the button
// is missing or hidden.
struct Shown : ShownScreen<SettingsScreen, 1280, 900> {
    using ShownScreen::ShownScreen;
    template <typename T = QLineEdit> T* field(const char* name) {
        return screen->findChild<T*>(QLatin1String(name));
    }
    void click(const char* name) {
        auto* b = field<QPushButton>(name);
        QVERIFY2(b && b->isVisible(), name);
        QTest::mouseClick(b, Qt::LeftButton);
    }
};

} // namespace

class TestSettingsScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A cashier gets only the owner-only label, with no line edit and no button anywhere on the
    // screen.
    void cashierSeesOnlyTheRefusal() {
        ScreenFixture f(roles::cashier);
        Shown s(f.context);
        QCOMPARE(s.field<QLabel>("ownerOnly")->text(), QStringLiteral("Accès réservé au propriétaire."));
        QVERIFY(s.screen->findChildren<QLineEdit*>().isEmpty());
        QVERIFY(s.screen->findChildren<QPushButton*>().isEmpty());
    }

    // The "Impression" block writes this machine's file at each change, never the
    // settings record, and journals each change with the choice's old and new value.
    void printingChoicesStayOnThisMachine() {
        // Sends the local config to a temporary file and installs a fake print service with two
        // printers and Caisse80 as fallback. The scope guard undoes both when the test leaves,
        // even after a failed check.
        QTemporaryDir config;
        localConfig::setFilePath(config.filePath(QStringLiteral("local-settings.json")));
        FakePrintService printers;
        printers.names = {QStringLiteral("Caisse80"), QStringLiteral("Bureau A4")};
        printers.fallback = QStringLiteral("Caisse80");
        setPrintService(&printers);
        const auto restore = qScopeGuard([] {
            localConfig::setFilePath({});
            setPrintService(nullptr);
        });
        ScreenFixture f;
        // Keeps the record's text so the check further down shows that the printing block wrote
        // nothing to it.
        const std::string before = f.store->get("settings", 1)->dump();
        Shown s(f.context);
        auto* afterSale = s.field<QCheckBox>("printAfterSale");
        QVERIFY(afterSale && afterSale->isVisible());
        QCOMPARE(afterSale->text(), QStringLiteral("Imprimer directement après chaque vente"));
        QVERIFY(!afterSale->isChecked());
        QTest::mouseClick(afterSale, Qt::LeftButton);
        s.field<QSpinBox>("printCopies")->setValue(3);
        auto* sheet = s.field<QComboBox>("sheetPrinter");
        // The first entry stands for the system default and names the fallback printer; findData
        // picks an entry by the printer name it stores.
        QCOMPARE(sheet->itemText(0), QStringLiteral("Imprimante par défaut du système (Caisse80)"));
        sheet->setCurrentIndex(sheet->findData(QStringLiteral("Bureau A4")));
        // The two printers plus the default entry.
        QCOMPARE(s.field<QComboBox>("invoicePrinter")->count(), 3);
        // Read back with no save click, so each change has already reached this machine's file.
        const PrintSettings stored = localConfig::printSettings();
        QVERIFY(stored.printAfterSale);
        QCOMPARE(stored.copies, 3);
        QCOMPARE(stored.printer, QString());
        QCOMPARE(stored.sheetPrinter, QStringLiteral("Bureau A4"));
        QCOMPARE(f.store->get("settings", 1)->dump(), before);

        // Newest first: one entry per change, only what changed.
        const std::vector<JournalRow> rows =
            journal::read(*f.store, {QStringLiteral("settings"), {}, {}, {}}, 10);
        // Three changes give three entries, newest first: rows[0] is the sheet printer chosen last
        // and rows[2] the checkbox clicked first.
        QCOMPARE(rows.size(), size_t(3));
        QCOMPARE(rows[0].summary,
                 QStringLiteral("Impression sur cet ordinateur · Imprimante des documents A4 : "
                                "imprimante par défaut du système → Bureau A4"));
        QCOMPARE(rows[1].summary,
                 QStringLiteral("Impression sur cet ordinateur · Nombre d’exemplaires des factures : 1 → 3"));
        QCOMPARE(rows[2].summary, QStringLiteral("Impression sur cet ordinateur · Imprimer directement après "
                                                 "chaque vente : non → oui"));
        // The record holds only the changed key, once before and once after.
        QCOMPARE(rows[2].record,
                 QStringLiteral(R"({"before":{"printAfterSale":false},"after":{"printAfterSale":true}})"));
        QVERIFY(!rows[0].userName.isEmpty());

        // Opened again, the block shows what this machine keeps, and writes nothing.
        Shown again(f.context);
        QVERIFY(again.field<QCheckBox>("printAfterSale")->isChecked());
        QCOMPARE(again.field<QSpinBox>("printCopies")->value(), 3);
        QCOMPARE(again.field<QComboBox>("sheetPrinter")->currentData().toString(),
                 QStringLiteral("Bureau A4"));
        // Still three entries after reopening, so showing the stored values journals nothing.
        QCOMPARE(journal::count(*f.store, {QStringLiteral("settings"), {}, {}, {}}), 3);

        // No scheduler to ask: said so, not "no printer"; the choices stay shown.
        printers.down = true;
        Shown down(f.context);
        auto* invoicePrinter = down.field<QComboBox>("invoicePrinter");
        // With the service down, the invoice list opens with the service-down message, while the
        // sheet list still shows the stored choice and the local file is unchanged.
        QCOMPARE(invoicePrinter->itemText(0), printMessages::serviceDown);
        QCOMPARE(down.field<QComboBox>("sheetPrinter")->currentText(), QStringLiteral("Bureau A4"));
        QCOMPARE(localConfig::printSettings(), stored);
    }

    // Typing never changes the number under the cursor: 12 is typed through 1, and
    // the clamp comes only when the edit ends by Enter, by leaving the field or by saving.
    void numbersAreClampedWhenTheEditEnds_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("stored");
        // Rows below cover both clamps: rows 2 gives 3, 45 gives 30, and 0 or empty gives 10; size
        // 5 gives 8, 40 gives 28, and empty gives 11, the value shown at start.
        QTest::newRow("rows 12, Enter") << "invoiceTableRows"
                                        << "12"
                                        << "enter"
                                        << "12" << 12;
        QTest::newRow("rows 14, leaving") << "invoiceTableRows"
                                          << "14"
                                          << "leave"
                                          << "14" << 14;
        QTest::newRow("rows 2, Enter") << "invoiceTableRows"
                                       << "2"
                                       << "enter"
                                       << "3" << 3;
        QTest::newRow("rows 45, leaving") << "invoiceTableRows"
                                          << "45"
                                          << "leave"
                                          << "30" << 30;
        QTest::newRow("rows cleared, saving") << "invoiceTableRows"
                                              << ""
                                              << "save"
                                              << "10" << 10;
        QTest::newRow("rows 0, Enter") << "invoiceTableRows"
                                       << "0"
                                       << "enter"
                                       << "10" << 10;
        QTest::newRow("rows 45, saving") << "invoiceTableRows"
                                         << "45"
                                         << "save"
                                         << "30" << 30;
        QTest::newRow("size 12, leaving") << "invoiceFontSize"
                                          << "12"
                                          << "leave"
                                          << "12" << 12;
        QTest::newRow("size 5, Enter") << "invoiceFontSize"
                                       << "5"
                                       << "enter"
                                       << "8" << 8;
        QTest::newRow("size 40, saving") << "invoiceFontSize"
                                         << "40"
                                         << "save"
                                         << "28" << 28;
        QTest::newRow("size cleared, leaving") << "invoiceFontSize"
                                               << ""
                                               << "leave"
                                               << "11" << 11;
    }
    void numbersAreClampedWhenTheEditEnds() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, ending);
        QFETCH(QString, shown);
        QFETCH(int, stored);
        ScreenFixture f;
        Shown s(f.context);
        // The defaults are checked first, so rows expecting 10 or 11 show a reset to the default
        // and not an untouched field.
        QCOMPARE(s.field("invoiceTableRows")->text(), QStringLiteral("10"));
        QCOMPARE(s.field("invoiceFontSize")->text(), QStringLiteral("11"));
        QLineEdit* edit = s.field(field.toLatin1().constData());
        clear(edit);
        QCOMPARE(edit->text(), QString());
        // Types one character at a time and checks the text after each; with 12 the field reads 1
        // after the first key, not 3.
        for (qsizetype i = 0; i < typed.size(); ++i) {
            typeText(edit, typed.mid(i, 1));
            QCOMPARE(edit->text(), typed.left(i + 1));
        }
        if (ending == QLatin1String("enter"))
            QTest::keyClick(edit, Qt::Key_Return);
        else if (ending == QLatin1String("leave"))
            s.field("companyName")->setFocus();
        else
            s.click("saveSettings");
        QCOMPARE(edit->text(), shown);
        // Enter and leaving only clamp the shown text, so a save click is still needed to reach
        // the store.
        if (ending != QLatin1String("save"))
            s.click("saveSettings");
        // Exactly one dialog, the saved notice, whichever ending was used.
        QCOMPARE(f.dialogs.texts(), QStringList{SettingsForm::saved});
        QVERIFY((*f.store->get("settings", 1))[field.toStdString()] == Json(stored));
        QCOMPARE(edit->text(), shown);
    }

    void clampRules() {
        // Text that is not a number falls back to 10, and so does 0.
        QCOMPARE(clampTableRows(QStringLiteral("abc")), 10.0);
        QCOMPARE(clampTableRows(QStringLiteral("0")), 10.0);
        // A comma is read as a decimal point; 28,5 is cut to the upper bound of 28, while 12,5
        // stays as it is.
        QCOMPARE(clampFontSize(QStringLiteral("28,5")), 28.0);
        QCOMPARE(clampFontSize(QStringLiteral("12,5")), 12.5);
    }

    // The whole record is written back, fields the form does not show included,
    // and the next invoice is laid out with it.
    void savingWritesTheWholeRecord() {
        ScreenFixture f;
        // Stores a field the form does not know and an invalid font size, then nulls nif; the
        // screen shows nif empty and the font size at 11.
        f.store->update("settings", 1, Json{{"futureField", "kept"}, {"invoiceFontSize", "abc"}});
        f.store->update("settings", 1, Json{{"nif", nullptr}});
        Shown s(f.context);
        QCOMPARE(s.field("nif")->text(), QString());
        QCOMPARE(s.field("invoiceFontSize")->text(), QStringLiteral("11"));
        clear(s.field("companyName"));
        typeText(s.field("companyName"), QStringLiteral("Papeterie Étoile"));
        typeText(s.field("rcs"), QStringLiteral("RCS 2024 B 15"));
        auto* format = s.field<QComboBox>("invoiceFormat");
        format->setCurrentIndex(format->findData(QStringLiteral("A5")));
        // setCurrentIndex does not emit activated, which Qt emits only for user choices, so the
        // test emits it itself.
        Q_EMIT format->activated(format->currentIndex());
        s.click("saveSettings");
        QCOMPARE(f.dialogs.texts(), QStringList{SettingsForm::saved});
        const Record stored = *f.store->get("settings", 1);
        QCOMPARE(textField(stored, "companyName"), QStringLiteral("Papeterie Étoile"));
        QCOMPARE(textField(stored, "rcs"), QStringLiteral("RCS 2024 B 15"));
        QCOMPARE(textField(stored, "invoiceFormat"), QStringLiteral("A5"));
        QCOMPARE(textField(stored, "futureField"), QStringLiteral("kept"));
        // The invalid size is saved back as the number 11 and the null nif as an empty string,
        // while futureField is kept.
        QVERIFY(stored["invoiceFontSize"] == Json(11));
        QVERIFY(stored["nif"] == Json(""));

        // Lays out a one-line invoice from the stored settings and looks for the new company name
        // on its first page, ignoring case.
        const QByteArray pdf = buildInvoicePdf(*f.store,
                                               InvoiceRequest{QStringLiteral("MS-1"),
                                                              std::nullopt,
                                                              {LineItem{QStringLiteral("Reliure"), 1, 2000}}},
                                               f.clock);
        PdfProbe probe(pdf);
        QVERIFY(probe.text(0).contains(QStringLiteral("Papeterie Étoile"), Qt::CaseInsensitive));
    }

    void refusedFieldsArePointedOut_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("company name") << "companyName"
                                      << "" << SettingsForm::requiredField;
        QTest::newRow("address") << "address"
                                 << "" << SettingsForm::requiredField;
        QTest::newRow("phone") << "phone"
                               << "" << SettingsForm::requiredField;
        QTest::newRow("email") << "email"
                               << "contact@" << SettingsForm::invalidEmail;
        QTest::newRow("email with a blank") << "email"
                                            << "jean paul@mail.mg" << SettingsForm::invalidEmail;
    }
    // A refused save opens no dialog at all: it names the problem in fieldProblem, sets the
    // field's invalid property and leaves the record as it was.
    void refusedFieldsArePointedOut() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        ScreenFixture f;
        const Record before = *f.store->get("settings", 1);
        Shown s(f.context);
        auto* edit = s.field(field.toLatin1().constData());
        clear(edit);
        typeText(edit, typed);
        s.click("saveSettings");
        QVERIFY(f.dialogs.requests().isEmpty());
        QCOMPARE(s.field<QLabel>("fieldProblem")->text(), message);
        QVERIFY(edit->property("invalid").toBool());
        QVERIFY(*f.store->get("settings", 1) == before);
    }

    void formRules() {
        ScreenFixture f;
        SettingsForm form(f.context);
        form.setText(QStringLiteral("companyName"), QStringLiteral("   ")); // blanks count as filled
        form.setText(QStringLiteral("email"), QStringLiteral(" "));
        // save gives back the refused field, or nothing when it succeeds; rows of 12.5 are refused
        // first, then a size of 9.5, and once both are whole the save goes through even with a
        // one-blank email.
        form.setTableRows(QStringLiteral("12.5"));
        QCOMPARE(form.save()->field, QStringLiteral("invoiceTableRows"));
        form.setTableRows(QStringLiteral("12"));
        form.setFontSize(QStringLiteral("9.5"));
        QCOMPARE(form.save()->field, QStringLiteral("invoiceFontSize"));
        form.setFontSize(QStringLiteral("9"));
        QVERIFY(!form.save());
        QVERIFY((*f.store->get("settings", 1))["invoiceTableRows"] == Json(12));
        QVERIFY(looksLikeEmail(QStringLiteral("hery@papeterie.mg")));
        QVERIFY(!looksLikeEmail(QStringLiteral("hery@papeterie")));

        // After logging in as a cashier, the same form refuses to save with the owner-only text,
        // and the record keeps the blanks stored before.
        f.logIn(roles::cashier);
        f.dialogs.clear();
        form.setText(QStringLiteral("companyName"), QStringLiteral("Autre"));
        QVERIFY(!form.save());
        QCOMPARE(f.dialogs.texts(), QStringList{maintenanceTexts::ownerOnly});
        QCOMPARE(textField(*f.store->get("settings", 1), "companyName"), QStringLiteral("   "));
    }

    // A 40×20 red PNG is written to the fixture's files and picked through the scripted open
    // dialog.
    void logoUploadIsKeptOnlyWhenSaved() {
        ScreenFixture f;
        const QString png = f.files.filePath(QStringLiteral("logo.png"));
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(png));
        {
            Shown s(f.context);
            QCOMPARE(s.field<QLabel>("logoPreview")->text(), QStringLiteral("Aucun logo"));
            f.host.chooseOpenPath(png);
            s.click("uploadLogo");
            QCOMPARE(f.dialogs.lastText(), SettingsForm::logoLoaded);
            QVERIFY(!s.field<QLabel>("logoPreview")->pixmap().isNull());
            // The form holds the logo as a PNG data URL, but leaving the scope closes the screen
            // without saving, so the record keeps an empty logo.
            QVERIFY(s.screen->form().logo().startsWith(QStringLiteral("data:image/png;base64,iVBOR")));
        } // left without saving
        QCOMPARE(textField(*f.store->get("settings", 1), "logoBase64"), QString());
        Shown s(f.context);
        f.host.chooseOpenPath(png);
        s.click("uploadLogo");
        s.click("saveSettings");
        // After a save, the record holds exactly the form's logo string.
        QCOMPARE(textField(*f.store->get("settings", 1), "logoBase64"), s.screen->form().logo());
    }

    void maintenanceButtons() {
        ScreenFixture f;
        Shown s(f.context);
        // The advanced zone starts dimmed and the reset button hidden; an Enter event lifts the
        // dimming, and the toggle shows the buttons.
        auto* advanced = s.field<QWidget>("advancedZone");
        QVERIFY(advanced->property("dimmed").toBool());
        QVERIFY(!s.field<QPushButton>("resetData")->isVisible());
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(advanced, &enter);
        QVERIFY(!advanced->property("dimmed").toBool());
        s.click("advancedToggle");

        clear(s.field("companyName"));
        typeText(s.field("companyName"), QStringLiteral("Nouveau nom"));
        s.click("saveSettings");
        // A renamed company and a sale are in place; after two yes answers the reset brings the
        // screen back to the default name and leaves no transactions.
        f.addSale("service", 2000, f.clock.now());
        f.dialogs.answer(true);
        f.dialogs.answer(true);
        s.click("resetData");
        QCOMPARE(s.field("companyName")->text(), QStringLiteral("Mon Cyber & Multiservice"));
        QCOMPARE(f.store->count("transactions"), 0);

        // The backup is taken after the reset, so it holds the default name. The name is then
        // changed straight in the store, and the restore, confirmed by one yes, puts the default
        // back on the screen.
        const QString path = f.files.filePath(QStringLiteral("b.json"));
        f.host.chooseSavePath(path);
        s.click("createBackup");
        QCOMPARE(f.dialogs.lastText(), maintenanceTexts::backupSaved.arg(path));
        f.store->update("settings", 1, Json{{"companyName", "Changé ailleurs"}});
        f.dialogs.answer(true);
        f.host.chooseOpenPath(path);
        s.click("restoreBackup");
        QCOMPARE(f.dialogs.lastText(), maintenanceTexts::restored);
        QCOMPARE(s.field("companyName")->text(), QStringLiteral("Mon Cyber & Multiservice"));
    }
};

QTEST_MAIN(TestSettingsScreen)
#include "tst_SettingsScreen.moc"
