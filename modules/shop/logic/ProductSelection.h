#pragma once

#include "modules/shop/logic/ProductCatalog.h"

#include <QString>

#include <vector>

namespace korivano {

// The products of the catalogue matching one search, in the catalogue's order:
// what the inventory and the tiles each show, with their own matching rule.
class ProductSelection {
public:
    using Match = bool (ProductCatalog::*)(const ProductCatalog::Entry&, const QString&) const;

    ProductSelection(const ProductCatalog& catalog, Match match);

    // False when the text is the one already searched.
    bool setSearch(const QString& text);
    const QString& search() const { return m_search; }
    // Reads the catalogue again through the search.
    void refilter();

    int size() const { return static_cast<int>(m_rows.size()); }
    bool empty() const { return m_rows.empty(); }
    // The product on a row; nullptr out of range.
    const ProductCatalog::Entry* at(int row) const;
    qint64 idAt(int row) const;

private:
    const ProductCatalog& m_catalog;
    Match m_match;
    QString m_search;
    std::vector<int> m_rows; // indexes into the catalogue's products
};

} // namespace korivano
