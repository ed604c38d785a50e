/*
 * Ties a view's recompute callback to store commits that touch its tables.
 */
#include "store/ObservedQuery.h"

#include "store/Store.h"

namespace korivano {

ObservedQuery::ObservedQuery(Store& store, QSet<QString> tables, std::function<void()> recompute,
                             QObject* parent)
    : QObject(parent)
    , m_tables(std::move(tables))
    , m_recompute(std::move(recompute)) {
    // Connected with this as context, so it ends when the query is destroyed; changed carries the
    // tables the commit touched.
    connect(&store, &Store::changed, this, [this](const QSet<QString>& changed) {
        if (changed.intersects(m_tables))
            m_recompute();
    });
    m_recompute();
}

} // namespace korivano
