/*
 * Builds the accounting report as a PDF and delivers it to a printer, the host's save dialog or a
 * browser download. buildAccountingReportPdf reads every transaction and expense, or only those of
 * a ReportRange, once through readRecords. RowEncoder turns each field into the encoded text of a
 * cell, and ReportRows keeps those texts in one buffer. ContentWidths then measures the kept rows
 * to size each table's columns, and TableLayout draws them below the title lines and a three-row
 * summary of the totals gathered during the read. generateAccountingReport wraps the build with
 * the printer check, error logging and the choice of delivery flow with its messages.
 */
#include "modules/accounting/logic/AccountingReport.h"

#include "core/DialogService.h"
#include "core/Format.h"
#include "core/LocalDates.h"
#include "documents/PdfSave.h"
#include "documents/PdfWriter.h"
#include "documents/PrintFlow.h"
#include "documents/TableLayout.h"
#include "documents/Win1252.h"
#include "host/Clock.h"
#include "host/DiagnosticLog.h"
#include "host/HostServices.h"
#include "store/Keys.h"
#include "store/Store.h"
#include "store/StoredFields.h"
#include "store/queries/Report.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace korivano {

namespace {

constexpr double kPageWidth = 210;
constexpr double kPageHeight = 297;
// The same margin is the left, top and bottom margin of every table; the page-number stamp sits at
// half of it above the page's foot.
constexpr double kMargin = 40 * kMmPerPt;
// Vertical space left between the end of one table and the start of the next.
constexpr double kTableGap = 12;
constexpr Rgb kDark{15, 23, 42};
constexpr Rgb kGrey{99, 115, 129};
constexpr Rgb kRed{220, 38, 38};
const QString kRowDate = QStringLiteral("dd/MM/yyyy HH:mm");

// Cell style of every body row; headStyle starts from it, so a change here also changes the head's
// padding, font family and size.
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

// Head cells keep the body's padding and size, with bold white text on the given fill and no
// border.
CellStyle headStyle(Rgb fill) {
    CellStyle s = bodyStyle();
    s.font.bold = true;
    s.textColor = kWhite;
    s.fill = fill;
    s.border.reset();
    return s;
}

using Value = StoredFields::Value;
using Kind = StoredFields::Kind;

// A non-text value gives an empty string, which callers show as an empty cell or as a placeholder.
QString textOf(const Value& v) {
    if (v.kind != Kind::Text)
        return {};
    return QString::fromUtf8(v.text.data(), static_cast<qsizetype>(v.text.size()));
}

// An amount read the way every reader reads it: numbers as they are, texts
// parsed, anything unreadable as 0.
double amountOf(const Value& v) {
    switch (v.kind) {
    case Kind::Integer:
    case Kind::Real:
        return v.number;
    case Kind::Text: {
        // A text that readNumber cannot read gives NaN, counted as 0 so that one bad record cannot
        // turn a whole total into NaN.
        const double n = readNumber(Json(v.text));
        return std::isnan(n) ? 0 : n;
    }
    default:
        return 0;
    }
}

// Gregorian rule: 2000 is a leap year, 1900 is not.
bool leapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// Whether the stored instant names a real day and second, as QDateTime asks:
// the quick reading takes "2023-02-31" for the 3rd of March.
bool realInstant(std::string_view iso) {
    // Reads count decimal digits from position at. It is only reached after parseIsoUtcMs accepted
    // the text, and it takes the date from positions 0 to 9 and the seconds from 17 and 18.
    const auto number = [&](size_t at, size_t count) {
        int v = 0;
        for (size_t i = at; i < at + count; ++i)
            v = v * 10 + (iso[i] - '0');
        return v;
    };
    const int year = number(0, 4);
    const int month = number(5, 2);
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Worked case: "2024-02-29…" gives a leap year, so 29 days, and day 29 passes. "2023-02-31…"
    // gives 28 days, so 31 fails and the caller falls back to formatDate.
    const int days = month == 2 && leapYear(year) ? 29 : kDays[month - 1];
    return year >= 1 && number(8, 2) <= days && number(17, 2) <= 59;
}

// The rows of one table read once, in key order, as the encoded texts of their
// cells one after the other: they are measured for the column widths, then
// drawn, without going back to the database.
class ReportRows {
public:
    // m_row is sized once to the column count and reused by every row() call.
    explicit ReportRows(size_t columns)
        : m_columns(columns)
        , m_row(columns) {}

    size_t columns() const { return m_columns; }
    // Counts complete rows only: cells appended past the last full row are not counted.
    size_t size() const { return m_ends.size() / m_columns; }

    // Cells must be appended in row order, a row's columns together, because a cell is found only
    // by its position in m_ends.
    void append(const QByteArray& cell) {
        m_text.append(cell.constData(), static_cast<size_t>(cell.size()));
        m_ends.push_back(m_text.size());
    }

    // The cells of one row, valid until the next call.
    std::span<const EncodedText> row(size_t index) {
        for (size_t c = 0; c < m_columns; ++c) {
            // Example with 2 columns and cells "ab", "c", "def": m_text is "abcdef" and m_ends is
            // {2, 3, 6}, so cell 2 (row 1, column 0) spans bytes 3 to 6.
            const size_t at = index * m_columns + c;
            const size_t begin = at == 0 ? 0 : m_ends[at - 1];
            // fromRawData points into m_text without copying, so the returned span also stops
            // being valid when an append grows m_text.
            m_row[c] =
                QByteArray::fromRawData(m_text.data() + begin, static_cast<qsizetype>(m_ends[at] - begin));
        }
        return m_row;
    }

private:
    size_t m_columns;
    std::string m_text;
    // End offset in m_text of each cell, in append order.
    std::vector<size_t> m_ends;
    std::vector<EncodedText> m_row;
};

// Encodes the texts of one report: dates from the stored ISO text with the
// zone's offset looked up once per hour, and the few distinct names (module,
// customer, category) encoded once each.
class RowEncoder {
public:
    QByteArray date(const Value& v) {
        if (v.kind == Kind::Text) {
            // Only a text that parses as an ISO UTC instant and names a real day goes through the
            // local-zone formatter. Anything else goes to formatDate, which gets an empty string
            // for a non-text value.
            if (const std::optional<qint64> instant = parseIsoUtcMs(v.text); instant && realInstant(v.text))
                return toWin1252(m_dates.dateTime(*instant));
        }
        return toWin1252(formatDate(textOf(v), kRowDate));
    }

    // A short text of few distinct values, with what an absent or empty one shows.
    const QByteArray& name(const Value& v, bool upper, const QByteArray& empty) {
        // Non-text values and empty texts share the empty key, so both show the given placeholder.
        const std::string_view text = v.kind == Kind::Text ? std::string_view(v.text) : std::string_view();
        // Upper-cased and plain encodings are cached apart, since the same stored text gives a
        // different result in each.
        auto& cache = upper ? m_upper : m_plain;
        auto it = cache.find(text);
        if (it == cache.end()) {
            QString value = textOf(v);
            if (upper)
                value = value.toUpper();
            // The returned reference stays valid for later rows because std::map does not move its
            // nodes on insert.
            it = cache.emplace(std::string(text), value.isEmpty() ? empty : toWin1252(value)).first;
        }
        return it->second;
    }

    static QByteArray text(const Value& v) {
        if (v.kind != Kind::Text)
            return {};
        // Plain ASCII is its own encoding.
        if (std::all_of(v.text.begin(), v.text.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != 0; }))
            return QByteArray(v.text.data(), static_cast<qsizetype>(v.text.size()));
        // Any byte of 0x80 or above, or a NUL, sends the whole text through the Win1252
        // conversion.
        return toWin1252(textOf(v));
    }

private:
    LocalDateFormatter m_dates;
    std::map<std::string, QByteArray, std::less<>> m_plain;
    std::map<std::string, QByteArray, std::less<>> m_upper;
};

// Customer cell of a transaction whose customer name is absent or empty.
const QByteArray kNoCustomer = QByteArrayLiteral("-");

// Calls visit with the members of every record of the table, in key order.
// With a range, only the records dated in it.
template <typename Visit>
void readRecords(Store& store, const char* table, const std::vector<std::string>& members,
                 const ReportRange* range, Visit visit) {
    // A null range leaves dates empty, so recordMembers visits the whole table.
    std::optional<queries::DateRange> dates;
    if (range)
        dates = queries::DateRange{range->from, range->to};
    queries::recordMembers(store, table, members, dates, visit);
}

// Every transaction: date, module, customer, description, amount; gives their total.
double readTransactions(Store& store, RowEncoder& encoder, ReportRows& rows, const ReportRange* range) {
    double total = 0;
    readRecords(store, table::kTransactions,
                {key::kDate, key::kType, key::kCustomerName, key::kDescription, key::kAmount}, range,
                [&](const StoredFields& f) {
                    // Field indices follow the members list above; index 4 is the amount.
                    const double amount = amountOf(f[4]);
                    total += amount;
                    // Each transaction appends exactly five cells, one per column of
                    // transactionHead; any other count would shift every later row in ReportRows.
                    rows.append(encoder.date(f[0]));
                    // The module cell is the stored type upper-cased, or empty when there is none.
                    rows.append(encoder.name(f[1], true, QByteArray()));
                    rows.append(encoder.name(f[2], false, kNoCustomer));
                    rows.append(RowEncoder::text(f[3]));
                    rows.append(toWin1252(formatMoney(amount)));
                });
    return total;
}

// Every expense: date, category, description, amount; gives their total.
double readExpenses(Store& store, RowEncoder& encoder, ReportRows& rows, const ReportRange* range) {
    double total = 0;
    readRecords(store, table::kExpenses, {key::kDate, key::kCategory, key::kDescription, key::kAmount}, range,
                [&](const StoredFields& f) {
                    // Four cells per expense, one per column of expenseHead.
                    const double amount = amountOf(f[3]);
                    total += amount;
                    rows.append(encoder.date(f[0]));
                    rows.append(encoder.name(f[1], false, QByteArray()));
                    rows.append(RowEncoder::text(f[2]));
                    rows.append(toWin1252(formatMoney(amount)));
                });
    return total;
}

// Options shared by every table: the page margin on the left, top and bottom, with the given head,
// head fill and column widths.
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

// Minutes are the finest unit, so two reports made in the same minute get the same name.
QString accountingReportFileName(const QDateTime& now) {
    return QStringLiteral("Rapport_Comptable_") + formatDate(now, QStringLiteral("yyyyMMdd_HHmm")) +
           QStringLiteral(".pdf");
}

QByteArray buildAccountingReportPdf(Store& store, const QDateTime& now, const ReportRange* range) {
    // The company name comes from the settings record of key 1; when that record is missing or the
    // name is empty, a fixed name is used.
    const std::optional<Record> settings = store.get(table::kSettings, 1);
    QString companyName = settings ? textField(*settings, key::kCompanyName) : QString();
    if (companyName.isEmpty())
        companyName = QStringLiteral("Multiservice");

    PdfWriter pdf;
    pdf.addPage(kPageWidth, kPageHeight);
    // Tables span the page width less both margins.
    const double tableWidth = kPageWidth - 2 * kMargin;
    const CellStyle body = bodyStyle();
    // One head style measures every head row, whatever fill the table is later drawn with.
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

    // Every row is read once, then measured for the column widths, then drawn.
    RowEncoder encoder;
    ReportRows transactions(transactionHead.size());
    ReportRows expenseRows(expenseHead.size());
    // Both tables are read in full before any drawing, because column widths depend on every row;
    // the totals come from the same pass.
    const double receipts = readTransactions(store, encoder, transactions, range);
    const double expenses = readExpenses(store, encoder, expenseRows, range);
    auto measure = [&](ReportRows& rows, const TableRow& headRow) {
        // Widths cover the head and every row, then ContentWidths::widths fits them to tableWidth.
        ContentWidths widths(pdf, headRow.size());
        widths.add(headRow, head);
        for (size_t i = 0; i < rows.size(); ++i)
            widths.add(rows.row(i), body);
        return widths.widths(tableWidth);
    };
    const std::vector<double> transactionWidths = measure(transactions, transactionHead);
    const std::vector<double> expenseWidths = measure(expenseRows, expenseHead);

    pdf.setTextColor(kDark);
    // Three title lines at 22, 30 and 38 from the top, 14 from the left; the summary table starts
    // below them at 48.
    pdf.text(14, 22, companyName, {FontFamily::Helvetica, false}, 22);
    pdf.setTextColor(kGrey);
    pdf.text(14, 30, range ? range->title : QStringLiteral("Rapport Comptable Complet"),
             {FontFamily::Helvetica, false}, 12);
    pdf.text(14, 38, QStringLiteral("Généré le : ") + formatDate(now, QStringLiteral("dd/MM/yyyy à HH:mm")),
             {FontFamily::Helvetica, false}, 12);

    const TableRow summaryHead{{QStringLiteral("Indicateur")}, {QStringLiteral("Montant")}};
    // Profit is receipts less expenses, both being sums of the unrounded amounts read.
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
    double y = summary.end();

    // draw moves the shared y, so the expenses table starts kTableGap below wherever the
    // transactions table ended.
    auto draw = [&](ReportRows& rows, const TableRow& headRow, Rgb fill, std::vector<double> widths) {
        TableLayout table(pdf, tableOptions(headRow, fill, std::move(widths)));
        table.begin(y + kTableGap);
        for (size_t i = 0; i < rows.size(); ++i)
            table.addRow(rows.row(i));
        y = table.end();
    };
    // Transactions get a red head and expenses the dark one; each widths vector is copied into
    // draw.
    draw(transactions, transactionHead, kRed, transactionWidths);
    draw(expenseRows, expenseHead, kDark, expenseWidths);

    // A loose page of a long report says where it belongs, in the foot margin the tables leave empty.
    pdf.stampPages([](PdfWriter& p, int page, int count) {
        // A one-page report carries no page number.
        if (count < 2)
            return;
        p.setTextColor(kGrey);
        p.text(kPageWidth / 2, kPageHeight - kMargin / 2, pageNumberText(page, count),
               {FontFamily::Helvetica, false}, 8, Align::Center);
    });

    return pdf.finish();
}

void generateAccountingReport(Store& store, HostServices& host, DialogService& dialogs, const Clock& clock,
                              const ReportRange* range, bool toPrinter) {
    // The printer check runs only when toPrinter is set; a missing printer shows its message and
    // nothing is built.
    if (const QString missing = toPrinter ? missingPrinter() : QString(); !missing.isEmpty()) {
        dialogs.showMessage(missing);
        return;
    }
    const QDateTime now = clock.now();
    QByteArray pdf;
    // Any std::exception from the build is logged and shown as buildFailed rather than leaving
    // this function.
    try {
        pdf = buildAccountingReportPdf(store, now, range);
    } catch (const std::exception& e) {
        diagnosticLog::write(QStringLiteral("Accounting report could not be built: ") +
                             QString::fromUtf8(e.what()));
        dialogs.showMessage(reportMessages::buildFailed);
        return;
    }
    const QString fileName = accountingReportFileName(now);
    // A period report goes through the shared print and save flows, which take their messages from
    // periodReportTexts; the whole-database report below has its own flow.
    if (range) {
        if (toPrinter)
            printDocumentPdf(host, dialogs, pdf, fileName, PrintKind::Sheet, periodReportTexts, false);
        else
            saveDocumentPdf(host, dialogs, pdf, fileName, periodReportTexts);
        return;
    }
    if (toPrinter) {
        // Only a Sent status ends the export here; any other status falls through to saving.
        const PrintResult sent = sendToPrinter(dialogs, pdf, fileName, true, PrintKind::Sheet);
        if (sent.status == PrintResult::Status::Sent) {
            dialogs.showMessage(printMessages::documentSent.arg(sent.printer));
            return;
        }
        // A failure goes on to the save flow, so that the report is not lost.
    }
    // Without the host, the native save is skipped and the report goes straight to the download.
    if (host.hostAvailable()) {
        const PdfSaveResult saved = savePdfDocument(host, dialogs, pdf, fileName);
        if (saved.status == PdfSaveResult::Status::Saved) {
            dialogs.showMessage(reportMessages::saved + QLatin1Char('\n') + saved.path);
            return;
        }
        // Cancelling the host's dialog ends the export without a download.
        if (saved.status == PdfSaveResult::Status::Cancelled)
            return;
        // A host failure is logged and reported, then the report goes on to the download path
        // below.
        diagnosticLog::write(QStringLiteral("Accounting report save through the host failed: ") +
                             saved.error);
        dialogs.showMessage(reportMessages::dialogFailed + QLatin1Char(' ') + pdfSaveMessages::browserMethod);
    }
    dialogs.showMessage(reportMessages::browserMode + QLatin1Char('\n') + fileName);
    // The downloaded message is shown only when downloadPdf reports success.
    if (downloadPdf(host, dialogs, pdf, fileName))
        dialogs.showMessage(reportMessages::downloaded);
}

} // namespace korivano
