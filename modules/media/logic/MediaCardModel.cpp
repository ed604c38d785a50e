/*
 * Presents one view of the catalogue to a list: m_visible holds indexes into MediaCatalog::rows()
 * for the current search, rebuilt by a full model reset whenever the catalogue's rows or the
 * search change. Each role is read from the catalogue row when asked. In the rental view, the
 * basket and copies-out badges are refreshed by dataChanged over every row, without a reset.
 */
#include "modules/media/logic/MediaCardModel.h"

#include "core/Format.h"
#include "modules/media/logic/MediaCatalog.h"
#include "modules/media/logic/RentalDesk.h"

namespace korivano {

MediaCardModel::MediaCardModel(View view, MediaCatalog& catalog, RentalDesk* desk, QObject* parent)
    : QAbstractListModel(parent)
    , m_view(view)
    , m_catalog(catalog)
    , m_desk(desk) {
    // m_visible holds positions in rows(), which a reload replaces, so every reload must refilter
    // before the view reads again.
    connect(&m_catalog, &MediaCatalog::rowsChanged, this, &MediaCardModel::refilter);
    if (m_view == View::Rental) {
        // Only the rental view shows badges, so only it follows rental counts and basket changes.
        connect(&m_catalog, &MediaCatalog::countsChanged, this, &MediaCardModel::badgesChanged);
        if (m_desk)
            connect(m_desk, &RentalDesk::changed, this, &MediaCardModel::badgesChanged);
    }
    refilter();
}

void MediaCardModel::setSearch(const QString& text) {
    if (text == m_search)
        return;
    m_search = text;
    refilter();
}

void MediaCardModel::refilter() {
    beginResetModel();
    // A reset rather than row inserts and removals, since the whole index list may differ after a
    // search or reload.
    m_visible = m_view == View::Rental ? m_catalog.rentalView(m_search) : m_catalog.saleView(m_search);
    endResetModel();
}

void MediaCardModel::badgesChanged() {
    if (!m_visible.empty())
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), {PickedRole, CopiesOutRole});
}

qint64 MediaCardModel::idAt(int row) const {
    // A row outside the visible range gives id 0.
    return row >= 0 && row < rowCount() ? m_catalog.rows()[size_t(m_visible[size_t(row)])].id : 0;
}

int MediaCardModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_visible.size());
}

QVariant MediaCardModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const MediaRow& media = m_catalog.rows()[size_t(m_visible[size_t(index.row())])];
    const bool rental = m_view == View::Rental;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return media.title;
    case IdRole:
        return media.id;
    case DetailRole:
        return mediaDetail(media.category, media.language,
                           rental ? QStringLiteral("Langue non précisée") : QStringLiteral("-"));
    case PriceRole:
        return rental ? formatMoney(media.rentalPrice) + QStringLiteral(" / jour")
                      : formatMoney(media.salePrice);
    case HasPosterRole:
        return rental && media.hasPoster;
    case PickedRole:
        // False without a desk, so a rental view built with a null desk shows nothing picked.
        return rental && m_desk && m_desk->contains(media.id);
    case CopiesOutRole:
        return rental ? m_catalog.copiesOut(media.id) : 0;
    default:
        return {};
    }
}

} // namespace korivano
