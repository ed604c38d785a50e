/*
 * Holds the positions of the catalogue's entries that pass a matcher member function for the
 * current search. setSearch only stores the text, and refilter must run after it and after each
 * catalogue change for the rows to follow.
 */
#include "modules/shop/logic/ProductSelection.h"

#include "modules/common/logic/SearchText.h"

namespace korivano {

ProductSelection::ProductSelection(const ProductCatalog& catalog, Match match)
    : m_catalog(catalog)
    , m_match(match) {}

bool ProductSelection::setSearch(const QString& text) {
    if (text == m_search)
        return false;
    m_search = text;
    return true;
}

// The rows are positions, so they point at the wrong entries after a reload moves them until this
// runs again. The query is normalised once per pass.
void ProductSelection::refilter() {
    m_rows.clear();
    const QString query = searchQuery(m_search);
    const auto& products = m_catalog.products();
    m_rows.reserve(products.size());
    for (int i = 0; i < static_cast<int>(products.size()); ++i)
        if ((m_catalog.*m_match)(products[static_cast<size_t>(i)], query))
            m_rows.push_back(i);
}

const ProductCatalog::Entry* ProductSelection::at(int row) const {
    if (row < 0 || row >= size())
        return nullptr;
    // Returns a pointer into the catalogue's vector, which is valid only until its next reload.
    return &m_catalog.products()[static_cast<size_t>(m_rows[static_cast<size_t>(row)])];
}

qint64 ProductSelection::idAt(int row) const {
    const ProductCatalog::Entry* entry = at(row);
    return entry ? entry->id() : 0;
}

} // namespace korivano
