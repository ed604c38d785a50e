/*
 * Checks the accounting screens around the period view, the dashboard's newer parts and the
 * low-stock list. ScreenFixture gives each test a store, fake host, scripted dialogs, a clock at 1
 * May 2024 08:30 UTC and a logged-in role. Tests write through f.addSale or f.store and then read
 * label texts by object name, so open screens must follow writes with no refresh call.
 * PeriodSelection drives CSV, PDF and print output, PrintChoices sets the printer choices, and
 * PdfProbe reads the PDFs produced. The real style sheet is applied once for the whole run.
 */
#include "documents/PdfProbe.h"
#include "frame/Resources.h"
#include "host/DiagnosticLog.h"
#include "modules/accounting/AccountingScreen.h"
#include "modules/accounting/DashboardScreen.h"
#include "modules/accounting/LowStockPanel.h"
#include "modules/accounting/PeriodSection.h"
#include "modules/accounting/logic/AccountingReport.h"
#include "modules/accounting/logic/Dashboard.h"
#include "modules/accounting/logic/PeriodSelection.h"
#include "modules/shop/logic/LowStock.h"
#include "support/FakePrintService.h"
#include "support/ScreenFixture.h"

#include <QCategoryAxis>
#include <QChartView>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using namespace korivano;
using namespace korivano::test;

namespace {

// The fixture's clock stands at 1 May 2024, 08:30 UTC (the tests run in UTC).
QDateTime at(int day, int hour) {
    // A UTC instant at the top of an hour in May 2024, matching the fixture's calendar.
    return QDateTime(QDate(2024, 5, day), QTime(hour, 0), Qt::UTC);
}

// Collects the texts of every label with one object name in findChildren order; the tests index
// this list by position, for example module amounts first and receipts at index 4.
QStringList labels(QWidget* parent, const QString& name) {
    QStringList out;
    for (QLabel* l : parent->findChildren<QLabel*>(name))
        out << l->text();
    return out;
}

// A shop product with a stock counted in single units and perPack units per wholesale pack; the
// price values are not checked here.
Json product(const char* name, qint64 stock, qint64 perPack) {
    return Json{{"name", name},
                {"category", "Fourniture"},
                {"price", 500},
                {"stock", stock},
                {"detailUnit", "Pièce"},
                {"wholesaleUnit", "Paquet"},
                {"unitsPerWholesale", perPack},
                {"wholesalePrice", 5000}};
}

} // namespace

class TestPeriodScreens : public QObject {
    Q_OBJECT

    QTemporaryDir m_logDir;

private Q_SLOTS:
    void initTestCase() {
        diagnosticLog::setPath(m_logDir.filePath(QStringLiteral("korivano.log")));
        qApp->setStyleSheet(resources::styleSheet());
    }

    // Only the owner gets the period section and its receipts chart; a cashier's accounting screen
    // has neither the panel nor any chart view.
    void periodSectionIsTheOwners() {
        ScreenFixture owner;
        AccountingScreen screen(owner.context);
        QVERIFY(screen.periodSection());
        QVERIFY(screen.findChild<QChartView*>(QStringLiteral("periodReceiptsChart")));

        ScreenFixture cashier(roles::cashier);
        AccountingScreen cashierScreen(cashier.context);
        QVERIFY(!cashierScreen.periodSection());
        QVERIFY(!cashierScreen.findChild<QWidget*>(QStringLiteral("periodPanel")));
        QVERIFY(!cashierScreen.findChild<QChartView*>());
    }

    void chooserAndLiveFigures() {
        ScreenFixture f;
        // Today: 1000 + 2500 = 3500 in receipts. Yesterday at 07:00, before the clock's 08:30,
        // there is 4000.
        f.addSale("service", 1000, at(1, 7));
        f.addSale("boutique", 2500, at(1, 6));
        f.addSale("service", 4000, at(1, 7).addDays(-1));
        AccountingScreen screen(f.context);
        PeriodSection& section = *screen.periodSection();
        auto* kind = section.findChild<QComboBox*>(QStringLiteral("periodKind"));
        QCOMPARE(kind->count(), 7);
        QCOMPARE(kind->itemText(0), QStringLiteral("Aujourd’hui"));
        QCOMPARE(kind->itemText(6), QStringLiteral("Période personnalisée"));

        kind->setCurrentIndex(0); // today against yesterday
        QCOMPARE(section.selection().figures().period, (Period{QDate(2024, 5, 1), QDate(2024, 5, 1)}));
        QStringList amounts = labels(&section, QStringLiteral("periodAmount"));
        // Four modules, then receipts, expenses, profit.
        QCOMPARE(amounts.size(), 7);
        QCOMPARE(amounts[0], QStringLiteral("1.000 Ar"));
        QCOMPARE(amounts[4], QStringLiteral("3.500 Ar"));
        QCOMPARE(labels(&section, QStringLiteral("periodPrevious"))[4], QStringLiteral("4.000 Ar"));
        // (3500 − 4000) / 4000 = −12.5 %, written with a decimal comma and a space before the
        // sign.
        QCOMPARE(labels(&section, QStringLiteral("periodChange"))[4], QStringLiteral("-12,5 %"));
        // Today under way is compared with yesterday up to the same time, and the heading says so.
        QCOMPARE(labels(&section, QStringLiteral("periodHead"))[2],
                 QStringLiteral("Période précédente\njusqu’au 30/04 à 08:30"));
        QCOMPARE(section.findChild<QLabel*>(QStringLiteral("periodText"))->text(),
                 QStringLiteral("du 01/05/2024 · comparé du 30/04/2024 au 30/04/2024 à 08:30"));
        // A finished day is compared with the whole day before it, so the heading loses its
        // "jusqu’au" time.
        kind->setCurrentIndex(1); // yesterday is over: against the whole day before
        QCOMPARE(labels(&section, QStringLiteral("periodHead"))[2], QStringLiteral("Période précédente"));
        kind->setCurrentIndex(0);

        // A sale stored elsewhere shows at once, like the rest of the screen.
        f.addSale("cyber", 500, at(1, 8));
        amounts = labels(&section, QStringLiteral("periodAmount"));
        QCOMPARE(amounts[3], QStringLiteral("500 Ar"));
        QCOMPARE(amounts[4], QStringLiteral("4.000 Ar"));
        QCOMPARE(labels(&section, QStringLiteral("periodChange"))[4], QStringLiteral("0 %"));

        // Both charts' amounts read as every other amount does.
        for (const char* name : {"periodModulesChart", "periodReceiptsChart"}) {
            auto* view = section.findChild<QChartView*>(QLatin1String(name));
            // Each chart has one vertical category axis; its tick labels start at "0 Ar", use dot
            // thousands grouping, and the last one is at least 1.000.
            const QList<QAbstractAxis*> axes = view->chart()->axes(Qt::Vertical);
            QCOMPARE(axes.size(), 1);
            auto* amounts = qobject_cast<QCategoryAxis*>(axes.front());
            QVERIFY(amounts);
            const QStringList ticks = amounts->categoriesLabels();
            QCOMPARE(ticks.front(), QStringLiteral("0 Ar"));
            static const QRegularExpression money(QStringLiteral("^[0-9]{1,3}(\\.[0-9]{3})* Ar$"));
            for (const QString& tick : ticks)
                QVERIFY2(money.match(tick).hasMatch(), qPrintable(tick));
            QVERIFY2(ticks.back().contains(u'.'), qPrintable(ticks.join(u'|')));
        }
        // The module chart's legend names each module in full.
        QStringList legend = labels(&section, QStringLiteral("legendText"));
        QVERIFY2(legend.contains(QStringLiteral("LOCATION / VENTE FILMS & MÉDIAS")),
                 qPrintable(legend.join(u'|')));

        // The last entry is the custom period, which shows the date fields.
        kind->setCurrentIndex(6);
        QCOMPARE(section.selection().kind(), PeriodKind::Custom);
        QVERIFY(section.findChild<QWidget*>(QStringLiteral("periodFrom"))->isVisibleTo(&section));
    }

    void exports() {
        ScreenFixture f;
        f.addSale("boutique", 1500, at(1, 7));
        // This sale is two months back, so it stays out of both the CSV and the PDF; only the 1500
        // sale and the 700 expense count, and 1500 − 700 = 800 profit.
        f.addSale("service", 9000, at(1, 7).addMonths(-2)); // outside the month
        f.store->add("expenses", Json{{"category", "Loyer"},
                                      {"description", "Loyer de mai"},
                                      {"amount", 700},
                                      {"date", "2024-05-01T00:00:00.000Z"}});
        PeriodSelection selection(f.context);
        selection.choose(PeriodKind::ThisMonth);

        QVERIFY(selection.exportCsv());
        QCOMPARE(f.host.downloads.size(), 1);
        // The CSV name carries the period's first and last days, so May gives 20240501_20240531.
        QVERIFY(f.host.downloads[0].endsWith(QStringLiteral("Chiffres_20240501_20240531.csv")));
        QCOMPARE(f.dialogs.lastText(),
                 QStringLiteral("Chiffres de la période exportés en CSV :\n") + f.host.downloads[0]);
        QFile csv(f.host.downloads[0]);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QByteArray bytes = csv.readAll();
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        // Rows are separated by semicolons and end in CRLF: the module name, this period's amount,
        // then the previous period's 0.
        QVERIFY(bytes.contains("FOURNITURES DE BUREAU;1500;0;\r\n"));
        QVERIFY(bytes.contains(QStringLiteral("Bénéfice;800;0;\r\n").toUtf8()));

        // The PDF: the report's writer and its save flow, limited to the month.
        const QString path = f.files.filePath(QStringLiteral("periode.pdf"));
        // Makes the next save dialog answer with this path, so the PDF lands where the test reads
        // it.
        f.host.chooseSavePath(path);
        selection.exportPdf();
        QCOMPARE(f.host.saveDialogs.value(0).title,
                 QStringLiteral("Choisir l’emplacement du rapport de la période"));
        QCOMPARE(f.dialogs.lastText(),
                 QStringLiteral("Rapport de la période PDF généré avec succès :\n") + path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray pdf = file.readAll();
        const PdfProbe probe(pdf);
        QVERIFY(probe.valid());
        const QString text = probe.text(0);
        QVERIFY2(text.contains(QStringLiteral("Rapport Comptable du 01/05/2024 au 31/05/2024")),
                 qPrintable(text));
        QVERIFY(text.contains(
            QStringLiteral("Recettes totales 1.500 Ar Dépenses totales 700 Ar Bénéfice 800 Ar")));
        QVERIFY(!text.contains(QStringLiteral("9.000")));

        // "Imprimer": once, on the printer of A4 documents, not on the counter's roll.
        test::PrintChoices printing({QStringLiteral("Caisse80"), false, 3, QStringLiteral("Bureau")});
        // With both printers present, the period report goes to "Bureau" as one job of one copy.
        printing.service.names = {QStringLiteral("Caisse80"), QStringLiteral("Bureau")};
        f.dialogs.clear();
        selection.printPdf();
        QCOMPARE(f.dialogs.texts(),
                 QStringList{QStringLiteral("Rapport de la période envoyé à l’imprimante Bureau.")});
        QCOMPARE(printing.service.jobs.size(), 1);
        QCOMPARE(printing.service.jobs[0].printer, QStringLiteral("Bureau"));
        QCOMPARE(printing.service.jobs[0].copies, 1);
        QVERIFY(PdfProbe(printing.service.jobs[0].pdf).text(0).contains(QStringLiteral("31/05/2024")));
        // The whole report too, with its own words as before.
        f.dialogs.clear();
        // The full accounting report takes the same printer with its own message, adding a second
        // job.
        generateAccountingReport(*f.store, f.host, f.dialogs, f.clock, nullptr, true);
        QCOMPARE(f.dialogs.texts(), QStringList{QStringLiteral("Document envoyé à l’imprimante Bureau.")});
        QCOMPARE(printing.service.jobs.size(), 2);
        QCOMPARE(printing.service.jobs[1].printer, QStringLiteral("Bureau"));
        QCOMPARE(printing.service.jobs[1].copies, 1);
    }

    void dashboardAdditions() {
        ScreenFixture f;
        // Under way and due yesterday, due today, returned late: one is overdue.
        const auto rental = [&](const char* due, const char* status) {
            f.store->add("rentals", Json{{"mediaId", 1},
                                         {"customerName", "Rakoto"},
                                         {"rentDate", "2024-04-25T08:00:00.000Z"},
                                         {"expectedReturnDate", due},
                                         {"status", status}});
        };
        rental("2024-04-30T23:59:00.000Z", "active");
        rental("2024-05-01T00:00:00.000Z", "active");
        rental("2024-04-20T08:00:00.000Z", "returned");
        f.addSale("service", 3000, at(1, 7).addDays(-13));
        f.addSale("service", 1000, at(1, 7).addDays(-14)); // fifteen days ago: not drawn
        const DashboardFigures figures = computeDashboard(*f.store, f.clock.now());
        QCOMPARE(figures.overdueRentals, 1);
        // Fourteen daily amounts, oldest first: the sale 13 days back is the front value, and the
        // one 14 days back falls outside.
        QCOMPARE(figures.lastDays.size(), size_t(14));
        QCOMPARE(figures.lastDays.front(), 3000.0);

        DashboardScreen owner(f.context);
        QCOMPARE(owner.findChild<QLabel*>(QStringLiteral("overdueRentals"))->text(), QStringLiteral("1"));
        QVERIFY(owner.findChild<QChartView*>(QStringLiteral("dailyReceiptsChart")));
        // The five figures of before keep their place and text.
        QCOMPARE(owner.findChild<QLabel*>(QStringLiteral("todayReceipts"))->text(), QStringLiteral("0 Ar"));

        f.logIn(roles::cashier);
        DashboardScreen cashier(f.context);
        // The cashier sees no chart, yet still sees the overdue count.
        QVERIFY(!cashier.findChild<QChartView*>());
        QCOMPARE(cashier.findChild<QLabel*>(QStringLiteral("overdueRentals"))->text(), QStringLiteral("1"));
    }

    void lowStockList() {
        ScreenFixture f;
        f.store->add("products", product("Stylo bleu", 3, 12));
        f.store->add("products", product("Agrafes", 30, 10));
        f.store->add("products", product("Cahier", 0, 5));
        // Sales name the product and its unit at the time of the sale.
        const auto shopSale = [&](const char* label, const char* utc) {
            f.store->add(
                "transactions",
                Json{{"type", "boutique"},
                     {"amount", 500},
                     {"date", utc},
                     {"lines", Json::array({{{"label", label}, {"quantity", 1}, {"unitPrice", 500}}})}});
        };
        shopSale("Stylo bleu (Pièce)", "2024-04-28T10:00:00.000Z");
        shopSale("Stylo bleu (Paquet)", "2024-04-29T10:00:00.000Z");
        // "Stylo bleu rouge" is a different product, so this later sale must not become Stylo
        // bleu's last sale, which stays on 29 April.
        shopSale("Stylo bleu rouge (Pièce)", "2024-04-30T10:00:00.000Z");

        const std::vector<LowStockProduct> low = readLowStock(*f.store);
        // Agrafes at 30 is not low; Cahier at 0 and Stylo bleu at 3 are.
        QCOMPARE(low.size(), size_t(2));
        QCOMPARE(low[0].name, QStringLiteral("Cahier"));
        QVERIFY(low[0].lastSale.isEmpty());
        QCOMPARE(low[1].name, QStringLiteral("Stylo bleu"));
        QCOMPARE(low[1].stockText, QStringLiteral("3 Pièce"));
        // 3 units at 12 per pack make 0 packs with 3 left over.
        QCOMPARE(low[1].packText, QStringLiteral("0 Paquet + 3 reste"));
        QCOMPARE(low[1].lastSale, QStringLiteral("2024-04-29T10:00:00.000Z"));

        DashboardScreen screen(f.context);
        // The panel only exists after the low-stock card, the parent of its label, is clicked.
        QVERIFY(!screen.lowStockPanel());
        auto* card = screen.findChild<QLabel*>(QStringLiteral("lowStockAlerts"))->parentWidget();
        QTest::mouseClick(card, Qt::LeftButton);
        LowStockPanel* panel = screen.lowStockPanel();
        QVERIFY(panel);
        auto* table = panel->findChild<QTableWidget*>(QStringLiteral("lowStockTable"));
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->item(1, 3)->text(), QStringLiteral("29/04/2024 10:00"));
        QCOMPARE(table->item(0, 3)->text(), QStringLiteral("Jamais vendu"));
        // The add-stock button's suffix matches Stylo bleu's key, 1, since it was stored first.
        QVERIFY(panel->findChild<QPushButton*>(QStringLiteral("addStock_1")));
        // A stock addition elsewhere takes the product off the list.
        f.store->update("products", Json(3), Json{{"stock", 40}});
        QCOMPARE(table->rowCount(), 1);

        // Without a printer the sheet is saved, its only other way out.
        test::PrintChoices printing({QStringLiteral("Caisse80"), false, 2, QStringLiteral("Bureau")});
        // With the host unavailable, the sheet can only be saved: the no-printer and fallback
        // messages come first, then one download.
        f.host.available = false;
        panel->printReorderSheet();
        QCOMPARE(f.dialogs.texts().value(0),
                 printMessages::noPrinter + QLatin1Char(' ') + printMessages::fallback);
        QCOMPARE(f.host.downloads.size(), 1);
        QCOMPARE(f.dialogs.lastText(),
                 QStringLiteral("Fiche de réapprovisionnement générée :\n") + f.host.downloads[0]);
        QFile file(f.host.downloads[0]);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const PdfProbe probe(file.readAll());
        // The sheet is A4, 210 by 297 mm, to within a millimetre.
        QVERIFY(std::fabs(probe.pageSize(0).first - 210) < 1 &&
                std::fabs(probe.pageSize(0).second - 297) < 1);
        const QString text = probe.text(0);
        QVERIFY2(text.contains(QStringLiteral("Fiche de réapprovisionnement")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Stylo bleu 3 Pièce 0 Paquet + 3 reste 29/04/2024")));
        // With one, it prints there once, on the printer of A4 documents.
        printing.service.names = {QStringLiteral("Caisse80"), QStringLiteral("Bureau")};
        f.dialogs.clear();
        panel->printReorderSheet();
        QCOMPARE(f.dialogs.texts(),
                 QStringList{QStringLiteral("Fiche de réapprovisionnement envoyée à l’imprimante Bureau.")});
        QCOMPARE(printing.service.jobs.size(), 1);
        QCOMPARE(printing.service.jobs[0].printer, QStringLiteral("Bureau"));
        QCOMPARE(printing.service.jobs[0].copies, 1);
        // Printing did not save another copy; the download count stays at 1.
        QCOMPARE(f.host.downloads.size(), 1);

        // The cashier sees the list, not the way to the stock tab.
        f.logIn(roles::cashier);
        DashboardScreen cashier(f.context);
        // Opens the panel directly, since the test needs no card click for the cashier.
        cashier.showLowStock(true);
        QVERIFY(cashier.lowStockPanel()
                    ->findChildren<QPushButton*>(QRegularExpression(QStringLiteral("^addStock_")))
                    .isEmpty());
    }
};

QTEST_MAIN(TestPeriodScreens)
#include "tst_PeriodScreens.moc"
