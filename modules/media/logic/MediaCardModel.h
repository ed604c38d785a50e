#pragma once

#include <QAbstractListModel>
#include <QString>

#include <vector>

namespace korivano {

class MediaCatalog;
class RentalDesk;

// The cards of one view of the catalogue (rental or sale): the media matching
// the view's search, in title order. A search only refilters the rows already
// read; nothing is read again.
class MediaCardModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum class View { Rental, Sale };
    enum Role {
        IdRole = Qt::UserRole + 1,
        DetailRole,    // "{category} · {language}" as the view writes it
        PriceRole,     // in money format, "/ jour" added in the rental view
        HasPosterRole, // rental view only
        PickedRole,    // in the rental basket
        CopiesOutRole, // active rentals of the media
    };

    MediaCardModel(View view, MediaCatalog& catalog, RentalDesk* desk, QObject* parent = nullptr);

    View view() const { return m_view; }
    void setSearch(const QString& text);
    const QString& search() const { return m_search; }
    qint64 idAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    void refilter();
    void badgesChanged();

    View m_view;
    MediaCatalog& m_catalog;
    RentalDesk* m_desk;
    QString m_search;
    std::vector<int> m_visible;
};

} // namespace korivano
