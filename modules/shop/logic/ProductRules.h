#pragma once

#include "store/Records.h"

#include <QString>

namespace korivano {

// The values derived from a product record, shared by the stock tab and the
// point of sale. The Product reader has already counted a missing or unreadable
// field as 0 (1 for the pieces of a pack).

// Pieces in one pack: unitsPerWholesale, and at least 1.
qint64 piecesPerPack(const Product& product);
// The pack's price: wholesalePrice when it is not 0, else price × piecesPerPack.
double effectiveWholesalePrice(const Product& product);
// price − purchasePrice.
double unitMargin(const Product& product);
// (price − purchasePrice) × stock.
double stockMargin(const Product& product);

// The stock as whole packs and the pieces left over. A stock below 0 (only old
// or hand-edited data holds one) shows as no pack and the negative rest.
struct StockInPacks {
    qint64 packs = 0;
    qint64 rest = 0;
};
StockInPacks stockInPacks(const Product& product);

// The three badge styles of a stock: above 5 pieces, 1 to 5, none.
enum class StockLevel { Empty, Low, Plenty };
StockLevel stockLevel(qint64 stock);

// The name as duplicates are compared: trimmed, lower-cased, every run of
// white space inside one blank.
QString productNameKey(const QString& name);

// A unit name, or the given stand-in when it is empty after trimming.
QString unitOr(const QString& unit, const QString& standIn);

} // namespace korivano
