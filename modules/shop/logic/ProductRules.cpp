/*
 * Stateless functions that compute pack size, pack price, margins, the stock split into packs, the
 * stock badge level, the duplicate-name key and unit fallbacks from a Product.
 */
#include "modules/shop/logic/ProductRules.h"

#include <algorithm>

namespace korivano {

qint64 piecesPerPack(const Product& product) {
    return std::max<qint64>(1, product.unitsPerWholesale);
}

double effectiveWholesalePrice(const Product& product) {
    // Example: price 0.5, 12 pieces per pack and wholesalePrice 0 give 0.5 × 12 = 6.0.
    return product.wholesalePrice != 0 ? product.wholesalePrice
                                       : product.price * static_cast<double>(piecesPerPack(product));
}

double unitMargin(const Product& product) {
    return product.price - product.purchasePrice;
}

double stockMargin(const Product& product) {
    return unitMargin(product) * static_cast<double>(product.stock);
}

StockInPacks stockInPacks(const Product& product) {
    // A stock of 0 gives {0, 0}, and -3 gives {0, -3}.
    if (product.stock <= 0)
        return {0, product.stock};
    const qint64 per = piecesPerPack(product);
    // Example: stock 27 with 12 per pack gives 27 / 12 = 2 packs and 27 % 12 = 3 left over.
    return {product.stock / per, product.stock % per};
}

StockLevel stockLevel(qint64 stock) {
    // Exactly 5 counts as Low and 6 as Plenty; 0 and negative stocks are Empty.
    if (stock > 5)
        return StockLevel::Plenty;
    return stock > 0 ? StockLevel::Low : StockLevel::Empty;
}

QString productNameKey(const QString& name) {
    // simplified() also folds line breaks and tabs, which count as white space here too.
    return name.simplified().toLower();
}

QString unitOr(const QString& unit, const QString& standIn) {
    const QString trimmed = unit.trimmed();
    return trimmed.isEmpty() ? standIn : trimmed;
}

} // namespace korivano
