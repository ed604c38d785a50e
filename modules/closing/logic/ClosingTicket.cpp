/*
 * Builds a cash-closing ticket as a PDF and hands it to the save or print flow. ticketLines turns
 * a Closing and its figures into rows, each with a left text, an optional right-aligned value and
 * a bold flag. buildClosingTicketPdf wraps those rows, sizes the page, and draws the company name,
 * the title and then the rows. ticketPdf reads the stored settings and builds the PDF, turning any
 * exception into a logged, shown failure and nullopt. saveClosingTicket and printClosingTicket
 * both go through ticketPdf, and printing checks for a printer first.
 */
#include "modules/closing/logic/ClosingTicket.h"

#include "core/AppContext.h"
#include "core/DialogService.h"
#include "core/Format.h"
#include "documents/Invoice.h"
#include "documents/PdfWriter.h"
#include "documents/PrintFlow.h"
#include "host/DiagnosticLog.h"
#include "modules/closing/logic/CashClosing.h"
#include "store/Records.h"
#include "store/Store.h"

#include <algorithm>

namespace korivano {

namespace {

// A row with both texts empty is drawn as one blank spacer row.
struct Line {
    QString left;
    QString right;
    bool bold = false;
};

// Rows come in a fixed order: header, one row per module's receipts, totals, cash, then the
// comment. When there are no receipts, a single "Aucune recette" row at zero stands in for them.
// The comment rows are added only when the comment is not empty.
std::vector<Line> ticketLines(const Closing& c) {
    std::vector<Line> lines;
    const ClosingFigures& f = c.figures;
    lines.push_back(
        {QStringLiteral("Date : ") + formatDate(c.closedAt, QStringLiteral("dd/MM/yyyy HH:mm")), {}});
    lines.push_back({QStringLiteral("Période ") + closingPeriodText(f), {}});
    lines.push_back({QStringLiteral("Clôturée par : ") + c.userName, {}});
    lines.push_back({});
    for (const ModuleReceipts& r : f.receipts)
        lines.push_back({QStringLiteral("%1 (%2)").arg(r.title).arg(r.count), formatMoney(r.amount)});
    if (f.receipts.empty())
        lines.push_back({QStringLiteral("Aucune recette"), formatMoney(0.0)});
    lines.push_back({QStringLiteral("Opérations"), QString::number(f.operationCount)});
    lines.push_back({QStringLiteral("Recettes"), formatMoney(f.receiptsTotal), true});
    lines.push_back({QStringLiteral("Dépenses"), formatMoney(f.expensesTotal)});
    lines.push_back({QStringLiteral("Net"), formatMoney(f.net()), true});
    lines.push_back(
        {QStringLiteral("Retraits (%1)").arg(f.withdrawalCount), formatMoney(f.withdrawalsTotal)});
    lines.push_back({QStringLiteral("Ventes supprimées (%1)").arg(f.deletedSalesCount),
                     formatMoney(f.deletedSalesAmount)});
    lines.push_back({});
    lines.push_back({QStringLiteral("Fond de caisse"), formatMoney(f.openingFloat)});
    lines.push_back({QStringLiteral("Espèces attendues"), formatMoney(f.expectedCash())});
    lines.push_back({QStringLiteral("Espèces comptées"), formatMoney(c.countedCash)});
    lines.push_back({QStringLiteral("Écart"), formatSignedMoney(c.difference), true});
    if (!c.comment.isEmpty()) {
        lines.push_back({});
        lines.push_back({QStringLiteral("Commentaire : ") + c.comment, {}});
    }
    return lines;
}

} // namespace

QString closingTicketName(const Closing& closing) {
    return QStringLiteral("Cloture-") +
           closing.closedAt.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

QByteArray buildClosingTicketPdf(const Settings& settings, const Closing& closing) {
    const InvoiceFormat format = InvoiceFormat::fromName(settings.invoiceFormat);
    const FontFamily family = fontFamilyFromName(settings.invoiceFontFamily);
    const PdfFont regular{family, false};
    const PdfFont bold{family, true};
    // Thermal formats use the format's own base size. Other formats clamp the settings size to
    // 8–14 pt, so 20 becomes 14 and 6 becomes 8.
    const double size = format.thermal ? format.baseSize : std::clamp(settings.invoiceFontSize, 8.0, 14.0);
    // The line step is 1.5 times the font size as ptToMm gives it, and every vertical advance
    // below is a multiple of it.
    const double pitch = ptToMm(size) * 1.5;
    const double width = format.width;
    const double inner = width - 2 * format.margin;

    PdfWriter pdf;
    // Each left text wraps within the part of the line its amount leaves free.
    const std::vector<Line> lines = ticketLines(closing);
    std::vector<std::vector<EncodedText>> wrapped;
    int rows = 0;
    for (const Line& l : lines) {
        // A row with an amount leaves its left text 60% of the inner width, keeping the text clear
        // of the amount. A row without an amount, such as the comment, wraps over the whole inner
        // width.
        const double room = l.right.isEmpty() ? inner : inner * 0.6;
        // An empty left text still counts as one empty line, so blank rows take one row of height.
        wrapped.push_back(l.left.isEmpty() ? std::vector<EncodedText>{EncodedText()}
                                           : pdf.wrap(l.left, l.bold ? bold : regular, size, room));
        rows += static_cast<int>(wrapped.back().size());
    }
    // If the company name is blank after trimming, the ticket falls back to "KORIVANO".
    const QString company = settings.companyName.trimmed().isEmpty() ? QStringLiteral("KORIVANO")
                                                                     : settings.companyName.trimmed();
    const std::vector<EncodedText> companyLines = pdf.wrap(company, bold, size * 1.3, inner);
    const double top = format.margin;
    // The head allows 1.3 pitch per company line plus 2.5 pitch. The 2.5 matches the 0.5 pitch gap
    // after the company name and the 2 pitches after the title below.
    const double head = static_cast<double>(companyLines.size()) * pitch * 1.3 + pitch * 2.5;
    // On a roll, the page is exactly as tall as its content: two margins, the head, every wrapped
    // row and one spare pitch, so it never breaks. Other formats keep their fixed height and break
    // pages in the loop below.
    const double height = format.thermal ? top * 2 + head + rows * pitch + pitch : format.height;
    pdf.addPage(width, height);

    double y = top + ptToMm(size * 1.3);
    pdf.lines(width / 2, y, companyLines, bold, size * 1.3, pitch * 1.3, Align::Center);
    y += static_cast<double>(companyLines.size()) * pitch * 1.3 + pitch * 0.5;
    pdf.text(width / 2, y, QStringLiteral("CLÔTURE DE CAISSE"), bold, size * 1.15, Align::Center);
    y += pitch * 2;
    for (size_t i = 0; i < lines.size(); ++i) {
        const PdfFont font = lines[i].bold ? bold : regular;
        pdf.lines(format.margin, y, wrapped[i], font, size, pitch);
        if (!lines[i].right.isEmpty())
            pdf.text(width - format.margin, y, lines[i].right, font, size, Align::Right);
        // The amount sits on the first wrapped line, and the row then advances by all of its
        // wrapped lines.
        y += static_cast<double>(wrapped[i].size()) * pitch;
        // A row that crosses the bottom margin has already been drawn. A new page opens only if
        // more rows follow, so no blank trailing page is added.
        if (!format.thermal && y > height - format.margin && i + 1 < lines.size()) {
            pdf.addPage(width, height);
            y = top + ptToMm(size);
        }
    }
    return pdf.finish();
}

namespace {

std::optional<QByteArray> ticketPdf(const AppContext& context, const Closing& closing) {
    try {
        // The settings are the record with id 1 in the "settings" table. Without that record,
        // default Settings are used.
        const std::optional<Record> stored = context.store.get("settings", Json(1));
        return buildClosingTicketPdf(stored ? Settings::fromJson(*stored) : Settings(), closing);
    } catch (const std::exception& e) {
        diagnosticLog::write(QStringLiteral("Ticket de clôture : ") + QString::fromUtf8(e.what()));
        context.dialogs.showMessage(QStringLiteral("Le ticket de clôture n’a pas pu être généré."));
        return std::nullopt;
    }
}

} // namespace

std::optional<QString> saveClosingTicket(const AppContext& context, const Closing& closing) {
    const std::optional<QByteArray> pdf = ticketPdf(context, closing);
    if (!pdf)
        return std::nullopt;
    return saveDocumentPdf(context.host, context.dialogs, *pdf,
                           closingTicketName(closing) + QStringLiteral(".pdf"), closingTicketTexts);
}

void printClosingTicket(const AppContext& context, const Closing& closing) {
    // The printer check comes first, so no PDF is built when there is nothing to print to.
    if (const QString missing = missingPrinter(); !missing.isEmpty()) {
        context.dialogs.showMessage(missing);
        return;
    }
    const std::optional<QByteArray> pdf = ticketPdf(context, closing);
    if (!pdf)
        return;
    printDocumentPdf(context.host, context.dialogs, *pdf, closingTicketName(closing) + QStringLiteral(".pdf"),
                     PrintKind::Ticket, closingTicketTexts, false);
}

} // namespace korivano
