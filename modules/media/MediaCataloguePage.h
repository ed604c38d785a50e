#pragma once

#include "modules/common/SaleLineList.h"

#include <QWidget>

#include <functional>

class QLineEdit;
class QListView;
class QVBoxLayout;

namespace korivano {

class MediaCardModel;
class MediaCatalog;
struct MediaRow;
class PosterCache;

// A page of the media catalogue: the shared catalogue in one of its views
// beside that view's basket, then what the page adds under them.
class MediaCataloguePage : public QWidget {
    Q_OBJECT
public:
    MediaCataloguePage(MediaCatalog& catalog, QWidget* parent = nullptr);

protected:
    // One view of the catalogue beside its basket, the cards with their posters
    // when posters is given; a click on a card is handed to pick. Gives the
    // page's layout for what comes under them.
    QVBoxLayout* buildCatalogue(const QString& title, const QString& text, const QString& searchName,
                                MediaCardModel* cards, PosterCache* posters, QWidget* basket,
                                std::function<void(const MediaRow&)> pick,
                                std::function<void(const MediaRow&)> scanPick = {});
    // The look of the rental and sale lines: a detail under the title, the
    // amount level with it.
    static SaleLineLook lineLook();

    MediaCatalog* m_catalog;
    // The page's search, where the focus goes back after a sale.
    QLineEdit* m_search = nullptr;

private:
    QListView* catalogueView(MediaCardModel* model, PosterCache* posters, QWidget* parent);
};

} // namespace korivano
