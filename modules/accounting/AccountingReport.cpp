/*
 * Builds the accounting report as a PDF and hands it to the host's save dialog or to a browser
 * download. buildAccountingReportPdf reads the transactions and the expenses through stream twice
 * each: a first pass sums the amounts and measures column widths, a second draws the rows, so no
 * table is held in memory whole. Under the title comes a summary of receipts, expenses and profit,
 * then the transactions table and the expenses table, each starting kTableGap below where the
 * previous table ended. generateAccountingReport stops with a message when the build throws, tries
 * the host's save, and falls back on a download when there is no host or its save fails.
 */
#include "modules/accounting/AccountingReport.h"

#include "documents/PdfSave.h"
#include "documents/PdfWriter.h"
#include "documents/TableLayout.h"
#include "core/DialogService.h"
#include "core/Format.h"
#include "host/Clock.h"
#include "host/DiagnosticLog.h"
#include "host/HostServices.h"
#include "store/Keys.h"
#include "store/Store.h"

#include <cmath>
#include <functional>

namespace korivano {

namespace {

// Page size in the unit used by the coordinates below; 210 by 297 is A4 in millimetres, while
// margins and padding are given in points and converted with kMmPerPt.
constexpr double kPageWidth = 210;
constexpr double kPageHeight = 297;
constexpr double kMargin = 40 * kMmPerPt;
constexpr double kTableGap = 12;
constexpr Rgb kDark{15, 23, 42};
constexpr Rgb kGrey{99, 115, 129};
constexpr Rgb kRed{220, 38, 38};
const QString kRowDate = QStringLiteral("dd/MM/yyyy HH:mm");

CellStyle bodyStyle() {
    CellStyle s;
    s.font = {FontFamily::Helvetica, false};
    s.fontSize = 10;
    s.textColor = {80, 80, 80};
    s.fill = kWhite;
    s.border = Rgb{200, 200, 200};
    s.borderWidth = 0.1;
    s.padding = 5 * kMmPerPt;
    return s;
}

CellStyle headStyle(Rgb fill) {
    CellStyle s = bodyStyle();
    s.font.bold = true;
    s.textColor = kWhite;
    s.fill = fill;
    s.border.reset();
    return s;
}

// A value not stored as text, NULL included, reads as an empty string.
QString textColumn(const SqliteStatement& st, int column) {
    if (st.columnType(column) != SQLITE_TEXT)
        return {};
    const std::string_view text = st.columnText(column);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// An amount read the way every reader reads it: numbers as they are, texts
// parsed, anything unreadable as 0.
double amountColumn(const SqliteStatement& st, int column) {
    switch (st.columnType(column)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return st.columnDouble(column);
    // A text amount is parsed by readNumber; when that yields NaN the amount counts as 0, so one
    // unreadable row cannot turn a whole total into NaN.
    case SQLITE_TEXT: {
        const double v = readNumber(Json(std::string(st.columnText(column))));
        return std::isnan(v) ? 0 : v;
    }
    default:
        return 0;
    }
}

// A query paired with the mapping from its current row to a printed row, and the column whose
// amount feeds the total; both must agree with the SELECT's column order.
struct RowSource {
    const char* sql;
    std::function<TableRow(const SqliteStatement&)> row;
    int amountColumn;
};

// Columns 0 to 4 are date, type, customer name, description and amount, in insertion order by id;
// the row lambda below and its amount column 4 rely on this order.
constexpr auto kTransactionsSql =
    joinText("SELECT ", sql::extract(key::kDate), ", ", sql::extract(key::kType), ", ",
             sql::extract(key::kCustomerName), ", ", sql::extract(key::kDescription), ", ",
             sql::extract(key::kAmount), " FROM ", table::kTransactions, " ORDER BY id");

const RowSource kTransactions{kTransactionsSql.c_str(),
                              [](const SqliteStatement& st) {
                                  // An empty or missing customer is printed as "-", and the type
                                  // is printed upper-cased.
                                  const QString customer = textColumn(st, 2);
                                  return TableRow{{formatDate(textColumn(st, 0), kRowDate)},
                                                  {textColumn(st, 1).toUpper()},
                                                  {customer.isEmpty() ? QStringLiteral("-") : customer},
                                                  {textColumn(st, 3)},
                                                  {formatMoney(amountColumn(st, 4))}};
                              },
                              4};

// Columns 0 to 3 are date, category, description and amount; the row lambda below and its amount
// column 3 rely on this order.
constexpr auto kExpensesSql =
    joinText("SELECT ", sql::extract(key::kDate), ", ", sql::extract(key::kCategory), ", ",
             sql::extract(key::kDescription), ", ", sql::extract(key::kAmount), " FROM ", table::kExpenses,
             " ORDER BY id");

const RowSource kExpenses{kExpensesSql.c_str(),
                          [](const SqliteStatement& st) {
                              return TableRow{{formatDate(textColumn(st, 0), kRowDate)},
                                              {textColumn(st, 1)},
                                              {textColumn(st, 2)},
                                              {formatMoney(amountColumn(st, 3))}};
                          },
                          3};

// Calls visit for every row of the source, in key order, one row in memory at a time.
void stream(Store& store, const RowSource& source, const std::function<void(const SqliteStatement&)>& visit) {
    // Each call prepares and runs the query anew, so the measuring pass and the drawing pass each
    // read the table from its first row.
    SqliteStatement st = store.db().prepare(source.sql);
    while (st.step())
        visit(st);
}

// All tables share margins and body style; only the head row, its fill and the column widths
// differ.
TableOptions tableOptions(TableRow head, Rgb headFill, std::vector<double> widths) {
    TableOptions o;
    o.left = kMargin;
    o.columnWidths = std::move(widths);
    o.topMargin = kMargin;
    o.bottomMargin = kMargin;
    o.head = std::move(head);
    o.headStyle = headStyle(headFill);
    o.bodyStyle = bodyStyle();
    return o;
}

} // namespace

// The name carries the date and the time to the minute, so two reports made in the same minute get
// the same name.
QString accountingReportFileName(const QDateTime& now) {
    return QStringLiteral("Rapport_Comptable_") + formatDate(now, QStringLiteral("yyyyMMdd_HHmm")) +
           QStringLiteral(".pdf");
}

QByteArray buildAccountingReportPdf(Store& store, const QDateTime& now) {
    // Settings row 1 carries the company name; when the row is absent or the name empty, the title
    // uses a fixed name instead.
    const std::optional<Record> settings = store.get(table::kSettings, 1);
    QString companyName = settings ? textField(*settings, key::kCompanyName) : QString();
    if (companyName.isEmpty())
        companyName = QStringLiteral("Multiservice");

    PdfWriter pdf;
    pdf.addPage(kPageWidth, kPageHeight);
    const double tableWidth = kPageWidth - 2 * kMargin;
    const CellStyle body = bodyStyle();
    const CellStyle head = headStyle(kDark);

    const TableRow transactionHead{{QStringLiteral("Date")},
                                   {QStringLiteral("Module")},
                                   {QStringLiteral("Client")},
                                   {QStringLiteral("Description")},
                                   {QStringLiteral("Montant")}};
    const TableRow expenseHead{{QStringLiteral("Date")},
                               {QStringLiteral("Catégorie")},
                               {QStringLiteral("Description")},
                               {QStringLiteral("Montant")}};

    // First pass: column widths and totals.
    auto measure = [&](const RowSource& source, const TableRow& headRow, double& total) {
        // The head row is measured too, with the head style, so a column is never narrower than
        // its title; each body row is built, measured and its amount added to total as it streams
        // by.
        ContentWidths widths(pdf, headRow.size());
        widths.add(headRow, head);
        stream(store, source, [&](const SqliteStatement& st) {
            total += amountColumn(st, source.amountColumn);
            widths.add(source.row(st), body);
        });
        return widths.widths(tableWidth);
    };
    // Receipts sum the transactions' amount column and expenses the expenses' one, whatever their
    // sign; profit is their difference, for example 1500 - 400 = 1100.
    double receipts = 0;
    double expenses = 0;
    const std::vector<double> transactionWidths = measure(kTransactions, transactionHead, receipts);
    const std::vector<double> expenseWidths = measure(kExpenses, expenseHead, expenses);

    pdf.setTextColor(kDark);
    // The three title lines sit at fixed positions from the page's top-left corner; the summary
    // table starts at 48, below the last line at 38.
    pdf.text(14, 22, companyName, {FontFamily::Helvetica, false}, 22);
    pdf.setTextColor(kGrey);
    pdf.text(14, 30, QStringLiteral("Rapport Comptable Complet"), {FontFamily::Helvetica, false}, 12);
    pdf.text(14, 38, QStringLiteral("Généré le : ") + formatDate(now, QStringLiteral("dd/MM/yyyy à HH:mm")),
             {FontFamily::Helvetica, false}, 12);

    const TableRow summaryHead{{QStringLiteral("Indicateur")}, {QStringLiteral("Montant")}};
    const std::vector<TableRow> summaryRows{
        {{QStringLiteral("Recettes totales")}, {formatMoney(receipts)}},
        {{QStringLiteral("Dépenses totales")}, {formatMoney(expenses)}},
        {{QStringLiteral("Bénéfice")}, {formatMoney(receipts - expenses)}},
    };
    ContentWidths summaryWidths(pdf, 2);
    summaryWidths.add(summaryHead, head);
    for (const TableRow& row : summaryRows)
        summaryWidths.add(row, body);
    TableLayout summary(pdf, tableOptions(summaryHead, kDark, summaryWidths.widths(tableWidth)));
    summary.begin(48);
    for (const TableRow& row : summaryRows)
        summary.addRow(row);
    // end gives the vertical position where the summary stopped, which the next table starts from.
    double y = summary.end();

    // draw advances the shared y, so the transactions table comes first and the expenses table
    // starts kTableGap below wherever it ended.
    auto draw = [&](const RowSource& source, const TableRow& headRow, Rgb fill, std::vector<double> widths) {
        TableLayout table(pdf, tableOptions(headRow, fill, std::move(widths)));
        table.begin(y + kTableGap);
        // Second pass: rows are read again and added one at a time, with the widths the first pass
        // fixed.
        stream(store, source, [&](const SqliteStatement& st) { table.addRow(source.row(st)); });
        y = table.end();
    };
    draw(kTransactions, transactionHead, kRed, transactionWidths);
    draw(kExpenses, expenseHead, kDark, expenseWidths);

    return pdf.finish();
}

void generateAccountingReport(Store& store, HostServices& host, DialogService& dialogs, const Clock& clock) {
    // One clock reading serves both the report's date line and its file name, so the two agree.
    const QDateTime now = clock.now();
    QByteArray pdf;
    // Any std::exception from reading the store or building the PDF is logged and shown as one
    // message; nothing is saved then.
    try {
        pdf = buildAccountingReportPdf(store, now);
    } catch (const std::exception& e) {
        diagnosticLog::write(QStringLiteral("Accounting report could not be built: ") +
                             QString::fromUtf8(e.what()));
        dialogs.showMessage(reportMessages::buildFailed);
        return;
    }
    const QString fileName = accountingReportFileName(now);
    // With a host, a saved file reports its path and a cancel ends silently; only a failed save
    // falls through to the download below, after its error is logged.
    if (host.hostAvailable()) {
        const PdfSaveResult saved = savePdfDocument(host, dialogs, pdf, fileName);
        if (saved.status == PdfSaveResult::Status::Saved) {
            dialogs.showMessage(reportMessages::saved + QLatin1Char('\n') + saved.path);
            return;
        }
        if (saved.status == PdfSaveResult::Status::Cancelled)
            return;
        diagnosticLog::write(QStringLiteral("Accounting report save through the host failed: ") +
                             saved.error);
        dialogs.showMessage(reportMessages::dialogFailed + QLatin1Char(' ') + pdfSaveMessages::browserMethod);
    }
    // Reached with no host or after a failed host save: the file name is announced first, and the
    // success message follows only when downloadPdf returns true.
    dialogs.showMessage(reportMessages::browserMode + QLatin1Char('\n') + fileName);
    if (downloadPdf(host, dialogs, pdf, fileName))
        dialogs.showMessage(reportMessages::downloaded);
}

} // namespace korivano
