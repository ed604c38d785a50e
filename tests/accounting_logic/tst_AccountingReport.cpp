/*
 * Checks the full accounting report: the PDF from buildAccountingReportPdf (layout, text, dates,
 * page breaks, word wrapping), accountingReportFileName, and generateAccountingReport's save flow
 * through a fake host. The process runs in Indian/Antananarivo, three hours ahead of UTC, and kNow
 * fixes the generation time. PdfProbe parses the produced bytes into page text, word boxes in
 * millimetres, fonts and the colour at a point. Geometry checks convert points to millimetres with
 * 25.4 / 72.
 */
#include "documents/PdfProbe.h"
#include "host/DiagnosticLog.h"
#include "modules/accounting/logic/AccountingReport.h"
#include "store/Records.h"
#include "support/FakeHost.h"
#include "support/FixedClock.h"
#include "support/ScriptedDialogs.h"
#include "support/TempStore.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <ctime>

using namespace korivano;
using namespace korivano::test;

namespace {

// Tolerance in millimetres for text positions.
constexpr double kTol = 0.35;
// 40 pt of page margin, about 14.11 mm.
constexpr double kMargin = 40 * 25.4 / 72;
// A body or head row: one 10 pt line at 1.15 plus 5 pt of padding above and below.
constexpr double kRow = 1.15 * 10 * 25.4 / 72 + 2 * 5 * 25.4 / 72;
const QDateTime kNow(QDate(2025, 12, 14), QTime(6, 5), Qt::UTC); // 09:05 in Antananarivo

// A null customer leaves customerName out of the record, while an empty one stores an empty
// string; both are used below. The default date, 08:30 UTC, prints as 11:30 local.
Record transaction(const char* type, const QString& customer, double amount,
                   const char* date = "2024-05-01T08:30:00.000Z") {
    Record r{{"type", type}, {"category", "x"}, {"description", "Vente"}, {"amount", amount}, {"date", date}};
    if (!customer.isNull())
        r["customerName"] = customer.toStdString();
    return r;
}

Record expense(double amount, const char* day) {
    return Record{{"category", "Loyer"}, {"description", "Loyer du mois"}, {"amount", amount}, {"date", day}};
}

} // namespace

class TestAccountingReport : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase() {
        qputenv("TZ", "Indian/Antananarivo");
        tzset();
        diagnosticLog::setPath(m_dir.filePath(QStringLiteral("korivano.log")));
    }

    void emptyDatabase() {
        TempStore store;
        // With settings record 1 removed, the heading falls back to the "Multiservice" name.
        store->remove("settings", 1);
        const PdfProbe probe(buildAccountingReportPdf(*store, kNow));
        QVERIFY(probe.valid());
        QCOMPARE(probe.pageCount(), 1);
        const auto [w, h] = probe.pageSize(0);
        QVERIFY(std::fabs(w - 210) < 0.01 && std::fabs(h - 297) < 0.01);
        // Only the standard Helvetica and Helvetica-Bold Type 1 fonts appear, none embedded.
        for (const ProbeFont& f : probe.fonts()) {
            QVERIFY(!f.embedded);
            QCOMPARE(f.type, poppler::font_info::type1);
            QVERIFY2(f.name == QLatin1String("Helvetica") || f.name == QLatin1String("Helvetica-Bold"),
                     qPrintable(f.name));
        }
        QCOMPARE(
            probe.text(0),
            QStringLiteral("Multiservice Rapport Comptable Complet Généré le : 14/12/2025 à 09:05 "
                           "Indicateur Montant Recettes totales 0 Ar Dépenses totales 0 Ar Bénéfice 0 Ar "
                           "Date Module Client Description Montant Date Catégorie Description Montant"));

        const auto name = probe.find(0, QStringLiteral("Multiservice"));
        // The title's left edge, about 14 mm, is the 40 pt margin.
        QVERIFY(std::fabs(name->left - 14) < kTol && std::fabs(name->baseline() - 22) < kTol);
        QCOMPARE(name->size, 22.0);
        const auto subtitle = probe.find(0, QStringLiteral("Rapport"));
        QVERIFY(std::fabs(subtitle->left - 14) < kTol && std::fabs(subtitle->baseline() - 30) < kTol);
        QCOMPARE(subtitle->size, 12.0);
        const auto generated = probe.find(0, QStringLiteral("Généré"));
        QVERIFY(std::fabs(generated->left - 14) < kTol && std::fabs(generated->baseline() - 38) < kTol);
        // White behind the title area shows the heading has no filled band.
        QCOMPARE(probe.colourAt(0, 100, 20), 0xFFFFFFu);

        // Heads: summary at 48, the others 12 mm under the end of the one before.
        const double summaryTop = 48;
        // The summary has a head and three rows, 4 × kRow. The transactions table is only a head,
        // hence one kRow, with a 12 mm gap after each table.
        const double transactionsTop = summaryTop + 4 * kRow + 12;
        const double expensesTop = transactionsTop + kRow + 12;
        // A head's text top is 5 pt of padding (1.76 mm) plus a small offset below its table top.
        QVERIFY(std::fabs(probe.find(0, QStringLiteral("Indicateur"))->top - (summaryTop + 1.76 + 0.1)) < 1);
        QVERIFY(std::fabs(probe.find(0, QStringLiteral("Module"))->top - (transactionsTop + 1.76 + 0.1)) < 1);
        QVERIFY(std::fabs(probe.find(0, QStringLiteral("Catégorie"))->top - (expensesTop + 1.76 + 0.1)) < 1);
        QVERIFY(std::fabs(probe.find(0, QStringLiteral("Indicateur"))->left - (kMargin + 1.76)) < kTol);
        QCOMPARE(probe.colourAt(0, 30, summaryTop + 1), 0x0F172Au);
        QCOMPARE(probe.colourAt(0, 30, transactionsTop + 1), 0xDC2626u);
        QCOMPARE(probe.colourAt(0, 30, expensesTop + 1), 0x0F172Au);
        // Below the summary head, the body row is not filled.
        QCOMPARE(probe.colourAt(0, 30, summaryTop + kRow + 3), 0xFFFFFFu);
        // Every head fill runs from one 40 pt margin to the other, and no further.
        for (const double top : {summaryTop, transactionsTop, expensesTop}) {
            // 0.8 mm inside each margin is filled, 0.8 mm outside it is white.
            QVERIFY(probe.colourAt(0, kMargin + 0.8, top + 1) != 0xFFFFFFu);
            QVERIFY(probe.colourAt(0, 210 - kMargin - 0.8, top + 1) != 0xFFFFFFu);
            QCOMPARE(probe.colourAt(0, kMargin - 0.8, top + 1), 0xFFFFFFu);
            QCOMPARE(probe.colourAt(0, 210 - kMargin + 0.8, top + 1), 0xFFFFFFu);
        }
    }

    // Receipts: 1500.4 + 2000 + 700.2 + 1200 = 5400.6, shown as 5.401. Expenses: 9500.5, shown as
    // 9.501. Profit: −4099.9, shown as −4.100. The text amount "1200" counts as a number.
    void rowsAndTotals() {
        TempStore store;
        store->put("settings", Record{{"id", 1}, {"companyName", "Papeterie Soa"}});
        store->add("transactions", transaction("service", QStringLiteral("Rabe"), 1500.4));
        store->add("transactions", transaction("boutique", QString(), 2000, "2024-01-02T21:30:00.000Z"));
        store->add("transactions", transaction("cyber", QStringLiteral(""), 700.2));
        Record text = transaction("autre", QStringLiteral("Soa"), 0);
        text["amount"] = "1200";
        store->add("transactions", text);
        store->add("expenses", expense(9000, "2024-05-01T00:00:00.000Z"));
        store->add("expenses", expense(500.5, "2024-05-02T00:00:00.000Z"));

        const PdfProbe probe(buildAccountingReportPdf(*store, kNow));
        const QString t = probe.text(0);
        // A null customer and an empty one both print "-". 21:30 UTC on 2 January becomes 3
        // January 00:30 local, and midnight UTC expenses print at 03:00.
        for (const char* expected :
             {"Papeterie Soa", "Recettes totales 5.401 Ar", "Dépenses totales 9.501 Ar", "Bénéfice -4.100 Ar",
              "01/05/2024 11:30 SERVICE Rabe Vente 1.500 Ar", "03/01/2024 00:30 BOUTIQUE - Vente 2.000 Ar",
              "CYBER - Vente 700 Ar", "AUTRE Soa Vente 1.200 Ar",
              "01/05/2024 03:00 Loyer Loyer du mois 9.000 Ar", "02/05/2024 03:00 Loyer Loyer du mois 501 Ar"})
            QVERIFY2(t.contains(QString::fromUtf8(expected)),
                     qPrintable(expected + QStringLiteral(" in ") + t));
        // Key order, not date order.
        QVERIFY(t.indexOf(QStringLiteral("SERVICE")) < t.indexOf(QStringLiteral("BOUTIQUE")));
    }

    // Dates are read from the stored text directly; what that reading does not
    // know shows as the general reading shows it.
    void storedDates_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown"); // empty: no date printed
        QTest::newRow("stored form") << "2024-05-01T08:30:00.000Z"
                                     << "01/05/2024 11:30";
        QTest::newRow("no milliseconds") << "2024-05-01T21:15:00Z"
                                         << "02/05/2024 00:15";
        QTest::newRow("leap day") << "2024-02-29T12:00:00.000Z"
                                  << "29/02/2024 15:00";
        QTest::newRow("with an offset") << "2024-05-01T08:30:00+02:00"
                                        << "01/05/2024 09:30";
        QTest::newRow("no such day") << "2023-02-29T12:00:00.000Z"
                                     << "";
        QTest::newRow("31st of April") << "2024-04-31T12:00:00.000Z"
                                       << "";
        QTest::newRow("leap second") << "2024-05-01T08:30:60.000Z"
                                     << "";
        QTest::newRow("year zero") << "0000-05-01T08:30:00.000Z"
                                   << "";
        QTest::newRow("not a date") << "hier"
                                    << "";
    }

    void storedDates() {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        TempStore store;
        store->add("transactions",
                   transaction("service", QStringLiteral("Rabe"), 1500, stored.toUtf8().constData()));
        const QString t = PdfProbe(buildAccountingReportPdf(*store, kNow)).text(0);
        const QString row = QStringLiteral("SERVICE Rabe Vente 1.500 Ar");
        // With no date printed, the row text follows the head's last word "Montant" directly.
        if (shown.isEmpty())
            QVERIFY2(t.contains(QStringLiteral("Montant ") + row), qPrintable(t));
        else
            QVERIFY2(t.contains(shown + QLatin1Char(' ') + row), qPrintable(t));
    }

    // Records the quick reading leaves to the database read as before.
    void unusualRecordsReadThroughTheDatabase() {
        TempStore store;
        Record odd = transaction("service", QStringLiteral("Rabe"), 1500);
        // A customer stored as an object is printed as its JSON text.
        odd["customerName"] = Record{{"n", 1}};
        store->add("transactions", odd);
        store->add("transactions", transaction("cyber", QStringLiteral("Soa"), 700));
        // An escaped surrogate pair, as another writer of JSON may store it.
        store->db().exec("UPDATE transactions SET data = '{\"type\":\"cyber\",\"customerName\":"
                         "\"Soa \\ud83d\\ude00\",\"description\":\"Vente\",\"amount\":700,"
                         "\"date\":\"2024-05-01T08:30:00.000Z\"}' WHERE id = 2");
        const QString t = PdfProbe(buildAccountingReportPdf(*store, kNow)).text(0);
        QVERIFY2(t.contains(QStringLiteral("SERVICE {\"n\":1} Vente 1.500 Ar")), qPrintable(t));
        QVERIFY2(t.contains(QStringLiteral("01/05/2024 11:30 CYBER Soa ? Vente 700 Ar")), qPrintable(t));
        // Both odd rows still count: 1500 + 700 = 2200.
        QVERIFY2(t.contains(QStringLiteral("Recettes totales 2.200 Ar")), qPrintable(t));
    }

    void longListsRunOverPagesWithTheirHead() {
        TempStore store;
        std::vector<Record> many;
        for (int i = 0; i < 150; ++i)
            many.push_back(transaction("service", QStringLiteral("T%1").arg(i), 100));
        // 150 sales and 60 expenses push the report onto at least five pages.
        store->addMany("transactions", std::move(many));
        std::vector<Record> expenses;
        for (int i = 0; i < 60; ++i)
            expenses.push_back(expense(10, "2024-05-01T00:00:00.000Z"));
        store->addMany("expenses", std::move(expenses));

        const PdfProbe probe(buildAccountingReportPdf(*store, kNow));
        QVERIFY(probe.pageCount() >= 5);
        int customers = 0, expenseRows = 0;
        for (int p = 0; p < probe.pageCount(); ++p) {
            const auto words = probe.words(p);
            // "Page n / N" alone in the foot margin, centred, on every page; the tables stay above it.
            QMap<double, QString> foot;
            double left = 1e9, right = -1e9;
            for (const ProbeWord& w : words)
                if (w.bottom > 297 - kMargin) {
                    foot.insert(w.left, w.text);
                    left = std::min(left, w.left);
                    right = std::max(right, w.right);
                }
            QCOMPARE(foot.values().join(u' '),
                     QStringLiteral("Page %1 / %2").arg(p + 1).arg(probe.pageCount()));
            QVERIFY(std::fabs((left + right) / 2 - 105) < 1);
            for (const ProbeWord& w : words) {
                if (w.bottom > 297 - kMargin)
                    continue;
                // Every customer "T<n>" and every "mois" of "Loyer du mois" is counted once; the
                // totals of 150 and 60 show that no row is lost or repeated across pages.
                customers += w.text.startsWith(QLatin1Char('T')) && w.text.size() > 1 && w.text[1].isDigit();
                expenseRows += w.text == QLatin1String("mois");
            }
            if (p == 0)
                continue;
            // Every continuation page starts with the head of the table that continues.
            const ProbeWord* first = nullptr;
            // The top-most word of a continuation page must be the repeated head's "Date", at the
            // top margin plus padding. The head's fill colour tells the transactions table from
            // the expenses table.
            for (const ProbeWord& w : words)
                if (!first || w.top < first->top)
                    first = &w;
            QCOMPARE(first->text, QStringLiteral("Date"));
            QVERIFY(std::fabs(first->top - (kMargin + 1.76 + 0.1)) < 1);
            const bool expensesPage =
                probe.find(p, QStringLiteral("Catégorie")) && !probe.find(p, QStringLiteral("Module"));
            QCOMPARE(probe.colourAt(p, 30, kMargin + 1), expensesPage ? 0x0F172Au : 0xDC2626u);
        }
        QCOMPARE(customers, 150);
        QCOMPARE(expenseRows, 60);
    }

    // Ten thousand sales with the names a shop really records: no name is cut
    // inside a word, and the counter customer stays on one line.
    void namesAreNeverCutInsideAWord() {
        // Mostly counter sales, a few named customers, one company label; short
        // descriptions as the modules write them and, now and then, a long one.
        const QStringList names = {
            QStringLiteral("Client comptoir"), QStringLiteral("Raharimanana"),
            QStringLiteral("Client comptoir"), QStringLiteral("Rakotomalala Jean-Baptiste"),
            QStringLiteral("Client comptoir"), QStringLiteral("Boulangerie d’Antsirabe - Hélène Rasoanaivo"),
            QStringLiteral("Ravelojaona"),     QString()};
        // Short descriptions rotate, and every fiftieth sale from the seventh takes the long one,
        // which must wrap.
        const QStringList descriptions = {QStringLiteral("Services Multiservice : 2x Photocopie A4"),
                                          QStringLiteral("Fournitures de bureau : 2 Pièce x Stylo bleu"),
                                          QStringLiteral("Location : Le Roi Lion (3 jours)"),
                                          QStringLiteral("Cyber : PC 3 — 1 h 25 min")};
        const QString longDescription = QStringLiteral(
            "Services Multiservice : 2x Photocopie A4, 1x Reliure spirale, 3x Impression couleur "
            "A4 recto verso, 1x Plastification A4, 4x Saisie de texte (page), 1x Scan couleur");
        constexpr int kSales = 10000;
        QMap<QString, int> expected; // each word of a name, as many times as it is printed
        TempStore store;
        std::vector<Record> many;
        for (int i = 0; i < kSales; ++i) {
            const QString& name = names[i % names.size()];
            Record r = transaction(i % 2 ? "service" : "videoclub", name, 500 + i % 9000);
            r["description"] =
                (i % 50 == 7 ? longDescription : descriptions[i % descriptions.size()]).toStdString();
            many.push_back(std::move(r));
            // Expected word counts leave out "-", which also marks a missing customer, and
            // "Client", which is also a table head word.
            for (const QString& word : name.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                if (word != QLatin1String("-") && word != QLatin1String("Client"))
                    ++expected[word];
        }
        store->addMany("transactions", std::move(many));

        const PdfProbe probe(buildAccountingReportPdf(*store, kNow));
        qInfo("%d sales: %d pages", kSales, probe.pageCount());
        QMap<QString, int> printed;
        int counterOnOneLine = 0;
        for (int p = 0; p < probe.pageCount(); ++p) {
            const std::vector<ProbeWord> words = probe.words(p);
            for (const ProbeWord& w : words) {
                if (expected.contains(w.text))
                    ++printed[w.text];
                // A printed word of two or more letters that is a prefix or suffix of an expected
                // word, without being that word, is a name cut inside a word.
                for (auto it = expected.cbegin(); it != expected.cend(); ++it)
                    QVERIFY2(w.text == it.key() || w.text.size() < 2 ||
                                 !(it.key().startsWith(w.text) || it.key().endsWith(w.text)),
                             qPrintable(QStringLiteral("page %1: \"%2\" cut from \"%3\"")
                                            .arg(p + 1)
                                            .arg(w.text, it.key())));
                // "comptoir" counts as being on one line with "Client" when a "Client" shares its
                // baseline within 0.3 mm and ends less than 3 mm to its left.
                if (w.text == QLatin1String("comptoir"))
                    counterOnOneLine += std::any_of(words.begin(), words.end(), [&](const ProbeWord& c) {
                        return c.text == QLatin1String("Client") && std::fabs(c.bottom - w.bottom) < 0.3 &&
                               c.right < w.left && w.left - c.right < 3;
                    });
            }
        }
        QCOMPARE(printed, expected);
        // Every "comptoir" printed must pass that test, so "Client comptoir" is never split over
        // two lines.
        QCOMPARE(counterOnOneLine, expected.value(QStringLiteral("comptoir")));
    }

    void fileName() {
        // 06:05 UTC is 09:05 in Antananarivo, and the name carries the local time.
        QCOMPARE(accountingReportFileName(kNow), QStringLiteral("Rapport_Comptable_20251214_0905.pdf"));
    }

    // Five ways the save can go. A failing save dialog, or a failing write after a path was
    // chosen, both fall back to a browser download named after the report. A cancelled dialog
    // writes nothing, and with no host the download happens at once.
    void saveFlow_data() {
        QTest::addColumn<bool>("available");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("downloaded");
        const QString browser = QStringLiteral("Mode navigateur : le rapport PDF sera enregistré avec le nom "
                                               "suivant :\nRapport_Comptable_20251214_0905.pdf");
        const QString done = QStringLiteral("Rapport comptable PDF généré avec succès.");
        QTest::newRow("saved")
            << true << "path"
            << QStringList{QStringLiteral("Le fichier PDF sera généré à cet emplacement exact :\n{path}"),
                           QStringLiteral("Rapport comptable PDF généré avec succès :\n{path}")}
            << false;
        QTest::newRow("cancelled")
            << true << "cancel"
            << QStringList{QStringLiteral(
                   "Génération de la facture annulée : aucun emplacement n’a été choisi.")}
            << false;
        QTest::newRow("dialog fails")
            << true << "error"
            << QStringList{QStringLiteral(
                               "La boîte de dialogue d’enregistrement de l’application n’a pas pu "
                               "enregistrer "
                               "le rapport comptable. Le PDF sera généré avec la méthode navigateur."),
                           browser, done}
            << true;
        QTest::newRow("save_pdf_file fails")
            << true << "command fails"
            << QStringList{QStringLiteral("Le fichier PDF sera généré à cet emplacement exact :\n{path}"),
                           QStringLiteral(
                               "La boîte de dialogue d’enregistrement de l’application n’a pas pu "
                               "enregistrer "
                               "le rapport comptable. Le PDF sera généré avec la méthode navigateur."),
                           browser, done}
            << true;
        QTest::newRow("no host") << false << "" << QStringList{browser, done} << true;
    }
    void saveFlow() {
        QFETCH(bool, available);
        QFETCH(QString, dialog);
        QFETCH(QStringList, messages);
        QFETCH(bool, downloaded);
        TempStore store;
        store->add("transactions", transaction("service", QStringLiteral("Rabe"), 1500));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("rapport.pdf"));
        FakeHost host(dir.path());
        host.available = available;
        // "command fails" chooses a path, then makes the write command fail, so nothing may exist
        // at that path afterwards.
        if (dialog == QLatin1String("path") || dialog == QLatin1String("command fails"))
            host.chooseSavePath(path);
        if (dialog == QLatin1String("command fails"))
            host.failNextCommand(QStringLiteral("Permission denied (os error 13)"));
        else if (dialog == QLatin1String("cancel"))
            host.cancelSave();
        else if (dialog == QLatin1String("error"))
            host.failSaveDialog(QStringLiteral("portal gone"));
        ScriptedDialogs dialogs;
        const FixedClock clock(kNow);

        generateAccountingReport(*store, host, dialogs, clock);

        // "{path}" in the expected messages stands for the temporary path chosen in this test.
        for (QString& m : messages)
            m.replace(QLatin1String("{path}"), path);
        QCOMPARE(dialogs.texts(), messages);
        if (available)
            QCOMPARE(host.saveDialogs.value(0).defaultPath,
                     QStringLiteral("Rapport_Comptable_20251214_0905.pdf"));
        QCOMPARE(host.downloads.size(), downloaded ? 1 : 0);
        // The report is read from the download when one was made, or else from the chosen path.
        const QString written = downloaded ? host.downloads.value(0) : path;
        if (dialog == QLatin1String("cancel") || dialog == QLatin1String("command fails"))
            QVERIFY(!QFile::exists(path));
        if (dialog == QLatin1String("cancel")) {
            return;
        }
        QFile file(written);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const PdfProbe probe(file.readAll());
        QVERIFY(probe.text(0).contains(QStringLiteral("SERVICE Rabe Vente 1.500 Ar")));
    }
};

QTEST_GUILESS_MAIN(TestAccountingReport)
#include "tst_AccountingReport.moc"
