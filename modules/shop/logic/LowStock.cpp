/*
 * Reads the low-stock products, sorts them by name in French collation order and adds the date of
 * each product's latest sale, then lays them out as a reorder sheet with one table, in PDF.
 * readLowStock matches sale lines to products by their "{name} ({unit})" labels. It scans those
 * lines newest first, so the first date it sees for a product is that product's latest.
 * buildReorderSheetPdf uses that result as it is, and reorderSheetFileName gives a file name
 * stamped to the minute.
 */
#include "modules/shop/logic/LowStock.h"

#include "core/Format.h"
#include "documents/PdfWriter.h"
#include "documents/TableLayout.h"
#include "modules/shop/logic/ProductRules.h"
#include "store/Keys.h"
#include "store/Records.h"
#include "store/Store.h"
#include "store/queries/Receipts.h"
#include "store/queries/Stock.h"

#include <QCollator>
#include <QHash>
#include <QLocale>

#include <algorithm>

namespace korivano {

std::vector<LowStockProduct> readLowStock(Store& store) {
    std::vector<LowStockProduct> out;
    std::vector<Product> products;
    {
        // The same rule as the dashboard's count: an absent stock reads as 0,
        // a stock written as text counts by its value.
        queries::lowStockProducts(store, [&products](qint64 id, std::string_view text) {
            // Parsed without exceptions; JSON that does not give an object becomes a StoreError
            // naming the id, and that error propagates out of readLowStock.
            const Json record = Json::parse(text, nullptr, false);
            if (!record.is_object())
                throw StoreError("unreadable product " + std::to_string(id));
            Product p = Product::fromJson(record);
            // The id comes from the query, not from the record, and every product read here gets
            // one.
            p.id = id;
            products.push_back(std::move(p));
        });
    }
    // stable_sort keeps the query's order among names the collator ranks equal.
    QCollator collator{QLocale(QLocale::French)};
    std::stable_sort(products.begin(), products.end(), [&](const Product& a, const Product& b) {
        return collator.compare(a.name, b.name) < 0;
    });

    // A sale line reads "{name} ({unit})": each label leads to its product.
    QHash<QString, size_t> byLabel;
    // Both labels of a product map to its index. When two products share a label, the later one in
    // name order wins, because QHash::insert replaces the earlier value.
    for (size_t i = 0; i < products.size(); ++i) {
        const Product& p = products[i];
        byLabel.insert(QStringLiteral("%1 (%2)").arg(p.name, unitOr(p.detailUnit, QStringLiteral("Pièce"))),
                       i);
        byLabel.insert(
            QStringLiteral("%1 (%2)").arg(p.name, unitOr(p.wholesaleUnit, QStringLiteral("Paquet"))), i);
    }
    // last[i] holds the date for products[i]; an empty string means no sale has been found yet.
    std::vector<QString> last(products.size());
    size_t found = 0;
    // With no products there is nothing to match, so the sale lines are not read at all.
    if (!products.empty()) {
        // Newest first; stops once every product has its date.
        queries::shopLineLabelsNewestFirst(store, [&](const queries::Cell& date, const queries::Cell& label) {
            const auto it = byLabel.constFind(queries::bytesOf(label));
            // A label that matches no product, or a product already dated, is skipped; returning
            // true keeps the scan going.
            if (it == byLabel.constEnd() || !last[*it].isEmpty())
                return true;
            last[*it] = queries::bytesOf(date);
            ++found;
            // Returning false stops the scan at the first line that dates the last undated
            // product; with 5 products that is the fifth distinct match.
            return found < products.size();
        });
    }
    for (size_t i = 0; i < products.size(); ++i) {
        const Product& p = products[i];
        const StockInPacks packs = stockInPacks(p);
        out.push_back(
            {*p.id, p.name,
             QStringLiteral("%1 %2").arg(p.stock).arg(unitOr(p.detailUnit, QStringLiteral("pièce(s)"))),
             QStringLiteral("%1 %2 + %3 reste")
                 .arg(packs.packs)
                 .arg(unitOr(p.wholesaleUnit, QStringLiteral("paquet(s)")))
                 .arg(packs.rest),
             last[i]});
    }
    return out;
}

// The stamp goes down to the minute, so two sheets made in the same minute get the same name.
QString reorderSheetFileName(const QDateTime& now) {
    return QStringLiteral("Reapprovisionnement_") + formatDate(now, QStringLiteral("yyyyMMdd_HHmm")) +
           QStringLiteral(".pdf");
}

// The page is 210 by 297 in the writer's units, with a margin of 14. The header lines sit at 22,
// 30 and 37, and the table starts below them at 44.
QByteArray buildReorderSheetPdf(const std::vector<LowStockProduct>& products, const QString& companyName,
                                const QDateTime& now) {
    constexpr double kWidth = 210;
    constexpr double kHeight = 297;
    constexpr double kMargin = 14;
    PdfWriter pdf;
    pdf.addPage(kWidth, kHeight);
    pdf.setTextColor({15, 23, 42});
    pdf.text(kMargin, 22, companyName, {FontFamily::Helvetica, true}, 18);
    pdf.setTextColor({99, 115, 129});
    pdf.text(kMargin, 30, QStringLiteral("Fiche de réapprovisionnement"), {FontFamily::Helvetica, false}, 12);
    pdf.text(kMargin, 37,
             QStringLiteral("Établie le : ") + formatDate(now, QStringLiteral("dd/MM/yyyy à HH:mm")),
             {FontFamily::Helvetica, false}, 10);

    CellStyle body;
    body.font = {FontFamily::Helvetica, false};
    body.fontSize = 10;
    body.textColor = {40, 40, 40};
    body.fill = kWhite;
    body.border = Rgb{180, 180, 180};
    body.borderWidth = 0.2;
    body.padding = 2;
    // The heading style is a copy of the body style that changes only the weight, the text colour
    // and the fill.
    CellStyle head = body;
    head.font.bold = true;
    head.textColor = kWhite;
    head.fill = Rgb{142, 14, 24};
    TableOptions o;
    // The column widths add up to 182, which is the page width less both margins.
    o.left = kMargin;
    o.topMargin = kMargin;
    o.bottomMargin = kMargin;
    // The last column stays wide enough to write the quantity by hand.
    o.columnWidths = {62, 28, 38, 26, 28};
    o.head = {{QStringLiteral("Produit")},
              {QStringLiteral("Stock")},
              {QStringLiteral("En paquets")},
              {QStringLiteral("Dernière vente")},
              {QStringLiteral("À commander")}};
    o.headStyle = head;
    o.bodyStyle = body;
    TableLayout table(pdf, o);
    table.begin(44);
    // A product with no sale found shows "-" for its last sale, and the order column is left
    // blank.
    for (const LowStockProduct& p : products)
        table.addRow(TableRow{{p.name},
                              {p.stockText},
                              {p.packText},
                              {p.lastSale.isEmpty() ? QStringLiteral("-")
                                                    : formatDate(p.lastSale, QStringLiteral("dd/MM/yyyy"))},
                              {QString()}});
    table.end();
    return pdf.finish();
}

} // namespace korivano
