/*
 * Lays out an invoice PDF and saves it. `buildInvoicePdf` picks an `InvoiceFormat` from the
 * settings, then draws a header (page or thermal), then the item table through `TableLayout`
 * starting at the y the header returns. It then adds the closing sentence and signatures, and
 * finally page stamps when the invoice runs over several pages. `generateInvoicePdf` reads the
 * settings from the store, builds the PDF and passes it to `saveInvoicePdf`. That function tries
 * the host save dialog first and the download fallback second.
 */
#include "documents/Invoice.h"

#include "core/DialogService.h"
#include "core/Format.h"
#include "documents/PdfSave.h"
#include "documents/PdfWriter.h"
#include "documents/TableLayout.h"
#include "host/Clock.h"
#include "host/DiagnosticLog.h"
#include "host/HostServices.h"
#include "store/Keys.h"
#include "store/Store.h"

#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <cmath>

namespace korivano {

namespace {

// Line spacing as a multiple of the font size. It is used both by `pitch()` and by the table
// options.
constexpr double kLineFactor = 1.15;
constexpr double kPageMargin = 40 * kMmPerPt; // 40 pt above and below a continued table
// Fill colour of the table head row.
constexpr Rgb kHeadFill{255, 235, 59};
// Printed as "Doit à" when the request has no customer.
const QString kCounterCustomer = QStringLiteral("Client comptoir");

// Empty settings fields print as "-", so a label such as "NIF : " is never left bare.
QString orDash(const QString& value) {
    return value.isEmpty() ? QStringLiteral("-") : value;
}

// Distance in mm between wrapped lines, for example `ptToMm(10)` × 1.15 for 10 pt text.
double pitch(double sizePt) {
    return ptToMm(sizePt) * kLineFactor;
}

// The bytes of a data URL (or of bare base64), or the reason they cannot be had.
std::optional<QByteArray> logoBytes(const QString& dataUrl, QString& error) {
    // "base64," is 7 characters long, hence the +7. Without the marker, the whole string is
    // decoded.
    const qsizetype marker = dataUrl.indexOf(QLatin1String("base64,"));
    const QString payload = marker >= 0 ? dataUrl.mid(marker + 7) : dataUrl;
    // With `AbortOnBase64DecodingErrors`, any stray character fails the whole decode instead of
    // being skipped. An empty result is refused as well.
    const auto decoded =
        QByteArray::fromBase64Encoding(payload.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty()) {
        error = QStringLiteral("invalid base64 data");
        return std::nullopt;
    }
    return decoded.decoded;
}

// Centres the logo horizontally in a square of the given side. The image kind comes from
// "image/png" appearing in the text; anything else is treated as JPEG. Decoding and drawing errors
// both end in one log line, and the page keeps no logo.
void drawLogo(PdfWriter& pdf, const Settings& settings, double side, double top) {
    QString error;
    const std::optional<QByteArray> bytes = logoBytes(settings.logoBase64, error);
    if (bytes) {
        // `pdf.image` returns an error text on failure and nothing on success. Success returns
        // here, so only failures reach the log.
        const ImageKind kind =
            settings.logoBase64.contains(QLatin1String("image/png")) ? ImageKind::Png : ImageKind::Jpeg;
        if (const auto failed = pdf.image((pdf.pageWidth() - side) / 2, top, side, side, *bytes, kind))
            error = *failed;
        else
            return;
    }
    diagnosticLog::write(invoiceMessages::logoIgnored + QLatin1Char(' ') + error);
}

// Header of the A4 and A5 pages; gives T, where the table starts.
double pageHeader(PdfWriter& pdf, const Settings& settings, const InvoiceFormat& f, const PdfFont& family,
                  double nameSize, const QString& date, const QString& customer, const QString& number) {
    const double w = f.width;
    const double m = f.margin;
    const double b = f.baseSize;
    // Width of the company column. On A4: 0.34 × 210 − 12 = 59.4 mm.
    const double leftWidth = 0.34 * w - m;
    const PdfFont bold{family.family, true};
    const PdfFont normal{family.family, false};

    const auto name =
        pdf.wrap(settings.companyName.isEmpty() ? QStringLiteral("Multiservice") : settings.companyName, bold,
                 nameSize, leftWidth);
    pdf.lines(m, 15, name, bold, nameSize, pitch(nameSize));
    // Each wrapped name line moves y down by 0.38 × size mm, and 2 mm more separate the name from
    // the address.
    double y = 15 + static_cast<double>(name.size()) * nameSize * 0.38 + 2;

    const auto address = pdf.wrap(orDash(settings.address), bold, b, leftWidth);
    pdf.lines(m, y, address, bold, b, pitch(b));
    y += static_cast<double>(address.size()) * b * 0.38 + 2;

    const QString ids[] = {
        QStringLiteral("NIF : ") + orDash(settings.nif), QStringLiteral("STAT : ") + orDash(settings.stat),
        QStringLiteral("RCS : ") + orDash(settings.rcs), QStringLiteral("Tél : ") + orDash(settings.phone)};
    // The four identity lines, spaced 0.48 × b mm apart.
    for (int i = 0; i < 4; ++i)
        pdf.text(m, y + i * 0.48 * b, ids[i], normal, b);
    const double companyEnd = y + 4 * 0.48 * b;

    if (!settings.logoBase64.isEmpty())
        drawLogo(pdf, settings, f.logoSide, f.logoTop);

    const PdfFont times{FontFamily::Times, false};
    const PdfFont timesBold{FontFamily::Times, true};
    pdf.text(w - m, 18, QStringLiteral("FACTURE"), timesBold, f.titleSize, Align::Right);

    // Labels go at 60 % of the width and their values at 72 %, each row 0.58 × b mm below the one
    // before.
    pdf.text(0.6 * w, 30, QStringLiteral("N°"), times, b);
    pdf.text(0.6 * w, 30 + 0.58 * b, QStringLiteral("Date"), times, b);
    pdf.text(0.6 * w, 30 + 1.16 * b, QStringLiteral("Doit à"), times, b);

    pdf.text(0.72 * w, 30, number, timesBold, b);
    pdf.text(0.72 * w, 30 + 0.58 * b, date, timesBold, b);
    // The customer wraps in the space from 72 % of the width to the right margin. On A4: 210 − 12
    // − 151.2 = 46.8 mm.
    const auto customerLines = pdf.wrap(customer, timesBold, b, w - m - 0.72 * w);
    pdf.lines(0.72 * w, 30 + 1.16 * b, customerLines, timesBold, b, pitch(b));
    const double n3 = static_cast<double>(customerLines.size());

    // The table starts below the lower of the two columns, and never above 57 mm. On A4 (b = 10,
    // name 11 pt, one line each), the company column ends at 46.18 + 4 = 50.18. The customer
    // column gives 30 + 10 × 1.65 + 4 = 50.5, so the table starts at 57.
    return std::max({57.0, companyEnd + 4, 30 + b * (1.2 + 0.45 * n3) + 4});
}

// Header of the thermal rolls; its advances are fixed whatever wraps.
double thermalHeader(PdfWriter& pdf, const Settings& settings, const InvoiceFormat& f, const PdfFont& family,
                     double nameSize, const QString& date, const QString& customer, const QString& number) {
    const double w = f.width;
    const double m = f.margin;
    const double c = w - 2 * m;
    const double b = f.baseSize;
    const PdfFont bold{family.family, true};
    const PdfFont normal{family.family, false};
    const PdfFont times{FontFamily::Times, false};
    const PdfFont timesBold{FontFamily::Times, true};

    const bool withLogo = !settings.logoBase64.isEmpty();
    if (withLogo)
        drawLogo(pdf, settings, f.logoSide, f.logoTop);
    // The company name goes below the logo square (17 or 20 mm from the top), or 5 mm from the top
    // without a logo.
    double y = withLogo ? f.nameTopWithLogo : 5;

    // Captures y by reference, so each call draws at the current y, centred in the content width.
    auto centred = [&](const QString& text, const PdfFont& font, double size) {
        pdf.lines(w / 2, y, pdf.wrap(text, font, size, c), font, size, pitch(size), Align::Center);
    };
    centred(settings.companyName.isEmpty() ? QStringLiteral("Multiservice") : settings.companyName, bold,
            nameSize);
    y += 0.45 * nameSize + 2;
    centred(orDash(settings.address), bold, b);
    y += 0.8 * b;
    centred(QStringLiteral("NIF: %1  STAT: %2").arg(orDash(settings.nif), orDash(settings.stat)), normal, b);
    y += 0.55 * b;
    centred(QStringLiteral("RCS: %1  Tél: %2").arg(orDash(settings.rcs), orDash(settings.phone)), normal, b);
    y += 0.8 * b;
    centred(QStringLiteral("FACTURE"), timesBold, b + 4);
    y += 0.8 * b;
    pdf.text(m, y, QStringLiteral("N° ") + number, timesBold, b);
    y += 0.55 * b;
    pdf.text(m, y, QStringLiteral("Date : ") + date, times, b);
    y += 0.55 * b;
    pdf.lines(m, y, pdf.wrap(QStringLiteral("Doit à : ") + customer, timesBold, b, c), timesBold, b,
              pitch(b));
    y += 0.9 * b;
    // On an 80 mm roll with no logo (b = 6.5, name 6.05 pt), y goes 5 → 9.72 → 14.92 → 18.50 →
    // 23.70 → 28.90 → 32.47 → 36.05 → 41.90. The table therefore starts at about 41.9 mm.
    return y;
}

} // namespace

// Starts from the A4 defaults. The thermal and A5 branches overwrite only some fields, and the
// rest keep their A4 values; for example, A5 keeps padding 1.8 and logoTop 9.
InvoiceFormat InvoiceFormat::fromName(const QString& name) {
    InvoiceFormat f;
    if (name.startsWith(QLatin1String("THERMAL"))) {
        // Only the exact name "THERMAL_58" gives the narrow roll.
        const bool narrow = name == QLatin1String("THERMAL_58");
        f.thermal = true;
        f.width = narrow ? 58 : 80;
        f.height = 150;
        f.margin = 3;
        f.baseSize = narrow ? 5.5 : 6.5;
        f.nameFactor = 0.55;
        f.logoSide = narrow ? 11 : 14;
        f.logoTop = 3;
        f.padding = 1;
        f.minRowHeight = 5;
        f.wordsPerLine = narrow ? 25 : 38;
        f.nameTopWithLogo = narrow ? 17 : 20;
    } else if (name == QLatin1String("A5")) {
        f.width = 148;
        f.height = 210;
        f.margin = 8;
        f.baseSize = 8;
        f.nameFactor = 0.8;
        f.logoSide = 18;
        f.minRowHeight = 6;
        f.titleSize = 18;
        f.signatureStep = 3.5;
    }
    return f;
}

// A setting that is 0 or not finite becomes 10. The value is then clamped to 3–30 and rounded, and
// raised to the number of lines. For example, 2.4 becomes 3 (5 with five lines), and 12.5 becomes
// 13.
int invoiceBodyRows(const Settings& settings, size_t lineCount) {
    const double wanted = std::isfinite(settings.invoiceTableRows) && settings.invoiceTableRows != 0
                              ? settings.invoiceTableRows
                              : 10;
    const auto rows = static_cast<size_t>(std::lround(std::clamp(wanted, 3.0, 30.0)));
    return static_cast<int>(std::min<size_t>(std::max(rows, lineCount), INT_MAX));
}

// For example, with 10 rows, a 60-character amount in words and 38 characters per line: ⌈60/38⌉ =
// 2, giving max(150, 108 + 70 + 8) = 186 mm.
double thermalPageHeight(const InvoiceFormat& format, int bodyRows, double total) {
    const double words = static_cast<double>(amountInWords(total).size());
    const double height = std::max(
        150.0, 108 + 7.0 * bodyRows + 4 * std::ceil(words / static_cast<double>(format.wordsPerLine)));
    return std::min(height, PdfWriter::kMaxPageSideMm);
}

// An empty list totals 0.
double invoiceTotal(const std::vector<LineItem>& lines) {
    double total = 0;
    for (const LineItem& line : lines)
        total += line.quantity * line.unitPrice;
    return total;
}

// Not-finite values print as "0". Whole values below 1e15 print as integers. Any other value
// prints with 6 decimals and loses its trailing zeros: 2.5 → "2.500000" → "2.5". From 1e15 up,
// values print with no decimals, so nothing is trimmed.
QString plainNumber(double value) {
    if (!std::isfinite(value))
        return QStringLiteral("0");
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<long long>(value));
    QString text = QString::number(value, 'f', std::fabs(value) < 1e15 ? 6 : 0);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

QByteArray buildInvoicePdf(const Settings& settings, const InvoiceRequest& request, const QDateTime& now) {
    const InvoiceFormat f = InvoiceFormat::fromName(settings.invoiceFormat);
    const double total = invoiceTotal(request.lines);
    const int rows = invoiceBodyRows(settings, request.lines.size());
    // A font setting of 0 or not finite becomes 11. It is then clamped to 8–28 pt and scaled by
    // `nameFactor`: 11 gives 11 pt on A4, 8.8 on A5 and 6.05 on the rolls.
    const double fontSetting = std::isfinite(settings.invoiceFontSize) && settings.invoiceFontSize != 0
                                   ? settings.invoiceFontSize
                                   : 11;
    const double nameSize = std::clamp(fontSetting, 8.0, 28.0) * f.nameFactor;
    const double w = f.width;
    const double m = f.margin;
    const double c = w - 2 * m;
    const double b = f.baseSize;
    const PdfFont family{fontFamilyFromName(settings.invoiceFontFamily), false};
    const QString date = formatDate(now, QStringLiteral("dd/MM/yyyy"));
    const QString customer = request.customer ? customerLabel(request.customer) : kCounterCustomer;

    PdfWriter pdf;
    // A roll is one page, sized from the body rows and the amount in words. A4 and A5 use their
    // fixed height.
    pdf.addPage(w, f.thermal ? thermalPageHeight(f, rows, total) : f.height);
    pdf.setTextColor(kBlack);

    const double t =
        f.thermal ? thermalHeader(pdf, settings, f, family, nameSize, date, customer, request.invoiceNumber)
                  : pageHeader(pdf, settings, f, family, nameSize, date, customer, request.invoiceNumber);

    TableOptions options;
    options.left = m;
    // The fractions add up to 1, so the columns fill the content width. On A4 (c = 186): 78.12,
    // 18.6, 37.2 and 52.08 mm.
    options.columnWidths = TableLayout::fractionWidths({0.42, 0.10, 0.20, 0.28}, c);
    options.topMargin = kPageMargin;
    options.bottomMargin = kPageMargin;
    options.lineFactor = kLineFactor;
    options.head = {{QStringLiteral("DESIGNATION")},
                    {QStringLiteral("NBR")},
                    {QStringLiteral("P.U")},
                    {QStringLiteral("MONTANT (Ar)")}};
    CellStyle body;
    body.font = {FontFamily::Times, false};
    body.fontSize = b;
    body.border = kBlack;
    body.borderWidth = 0.2;
    body.padding = f.padding;
    body.minHeight = f.minRowHeight;
    // The head starts as a copy of the body style, then gets bold text, the yellow fill, a thicker
    // border and centred text.
    CellStyle head = body;
    head.font.bold = true;
    head.fill = kHeadFill;
    head.borderWidth = 0.25;
    head.align = Align::Center;
    options.headStyle = head;
    options.bodyStyle = body;
    options.bodyAlign = {Align::Left, Align::Center, Align::Right, Align::Right};

    TableLayout table(pdf, options);
    table.begin(t);
    for (const LineItem& line : request.lines) {
        table.addRow({{line.label},
                      {plainNumber(line.quantity)},
                      {formatGroupedDigits(line.unitPrice)},
                      {formatGroupedDigits(line.quantity * line.unitPrice)}});
    }
    // Pads the table with empty rows up to `rows`. Since `rows` is never below the number of
    // lines, nothing is added when the lines already fill it.
    for (size_t i = request.lines.size(); i < static_cast<size_t>(rows); ++i)
        table.addRow({{}, {}, {}, {}});
    // The first cell's 3 and the second cell's 1 cover the four columns, so the total sits under
    // MONTANT.
    table.addRow({{QStringLiteral("TOTAL"), 3, Align::Center, true},
                  {formatGroupedDigits(total), 1, Align::Right, true}});
    // `j` anchors everything drawn after the table: the sentence, the signatures and, through
    // them, the layout below.
    const double j = table.end();

    const PdfFont times{FontFamily::Times, false};
    const PdfFont timesBold{FontFamily::Times, true};
    const QString sentence =
        QStringLiteral("ARRÊTÉE LA PRÉSENTE FACTURE À LA SOMME DE ") + amountInWords(total).toUpper();
    // On A4 and A5 the sentence wraps 8 mm narrower than the table; on rolls it uses the full
    // width.
    const auto sentenceLines = pdf.wrap(sentence, timesBold, b, f.thermal ? c : c - 8);
    pdf.lines(w / 2, j + (f.thermal ? 5 : 9), sentenceLines, timesBold, b, pitch(b), Align::Center);
    const double n4 = static_cast<double>(sentenceLines.size());
    // The signature line drops with each line of the sentence. For two lines on A4 it is j + 14 +
    // 4.2 × 2 = j + 22.4; on a roll it is j + 8 + 5.4.
    const double signature = f.thermal ? j + 8 + 2.7 * n4 : j + 14 + f.signatureStep * n4;
    const double inset = f.thermal ? 1 : 5;
    pdf.text(m + inset, signature, QStringLiteral("Le Client"), times, b);
    pdf.text(w - m - inset, signature, QStringLiteral("Le Responsable"), times, b, Align::Right);

    // A loose sheet of a long invoice names its invoice and its place, in the
    // margins the table leaves empty: under the first page's table, over the
    // continued ones (the closing sentence may reach the last page's foot).
    const QString number = request.invoiceNumber;
    // Runs over every page once the layout is done, so `count` is final. The lambda captures by
    // value; a one-page invoice gets no stamp.
    pdf.stampPages([=](PdfWriter& p, int page, int count) {
        if (count < 2)
            return;
        // One and a half points smaller than the body text, but never below 5 pt. That gives 8.5
        // on A4 and 5 on the 58 mm roll.
        const double size = std::max(b - 1.5, 5.0);
        p.setTextColor(kBlack);
        if (page == 1) {
            p.text(w / 2, p.pageHeight() - kPageMargin / 2, pageNumberText(page, count), times, size,
                   Align::Center);
            return;
        }
        // The text sits half a margin below the top edge, moved down by half its own height.
        const double top = kPageMargin / 2 + ptToMm(size) / 2;
        p.text(m, top, QStringLiteral("Facture N° ") + number, timesBold, size);
        p.text(w - m, top, pageNumberText(page, count), times, size, Align::Right);
    });

    return pdf.finish();
}

QByteArray buildInvoicePdf(Store& store, const InvoiceRequest& request, const Clock& clock) {
    // Settings live in record 1. When it is missing, the default `Settings` apply, which means A4
    // and the fallback values above.
    const std::optional<Record> record = store.get(table::kSettings, 1);
    const Settings settings = record ? Settings::fromJson(*record) : Settings{};
    return buildInvoicePdf(settings, request, clock.now());
}

// A cancel in the host dialog ends here with no fallback. A host failure is logged and reported,
// and then falls through to the download.
std::optional<QString> saveInvoicePdf(HostServices& host, DialogService& dialogs, const QByteArray& pdf,
                                      const QString& invoiceNumber) {
    const QString fileName = invoiceNumber + QStringLiteral(".pdf");
    if (host.hostAvailable()) {
        const PdfSaveResult saved = savePdfDocument(host, dialogs, pdf, fileName);
        if (saved.status == PdfSaveResult::Status::Saved) {
            dialogs.showMessage(invoiceMessages::saved + QLatin1Char('\n') + saved.path);
            return saved.path;
        }
        if (saved.status == PdfSaveResult::Status::Cancelled)
            return std::nullopt;
        diagnosticLog::write(QStringLiteral("Invoice save through the host failed: ") + saved.error);
        dialogs.showMessage(invoiceMessages::dialogFailed + QLatin1Char(' ') +
                            pdfSaveMessages::browserMethod);
    }
    // Explains the download before it happens, since the browser decides the folder.
    dialogs.showMessage(invoiceMessages::browserMode + QLatin1Char('\n') + fileName + QStringLiteral("\n\n") +
                        invoiceMessages::browserFolder);
    const std::optional<QString> written = downloadPdf(host, dialogs, pdf, fileName);
    if (!written)
        return std::nullopt;
    // Only the file name part of the path the download returns is given back.
    return QFileInfo(*written).fileName();
}

// Only building is guarded here, and only against `std::exception`. Save failures are handled
// inside `saveInvoicePdf`.
std::optional<QString> generateInvoicePdf(Store& store, HostServices& host, DialogService& dialogs,
                                          const Clock& clock, const InvoiceRequest& request) {
    QByteArray pdf;
    try {
        pdf = buildInvoicePdf(store, request, clock);
    } catch (const std::exception& e) {
        diagnosticLog::write(QStringLiteral("Invoice %1 could not be built: %2")
                                 .arg(request.invoiceNumber, QString::fromUtf8(e.what())));
        dialogs.showMessage(invoiceMessages::buildFailed);
        return std::nullopt;
    }
    return saveInvoicePdf(host, dialogs, pdf, request.invoiceNumber);
}

} // namespace korivano
