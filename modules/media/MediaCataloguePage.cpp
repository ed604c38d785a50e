/*
 * Base for the media catalogue pages. buildCatalogue lays out a card holding a title, text, search
 * field, note and a grid of media cards, beside a pinned basket column. It then wires searching,
 * Enter or scans, and clicks to the callbacks the subclass passes in. catalogueView sets up the
 * list so its grid, width and height follow the card size of the chosen view. The layout
 * buildCatalogue returns belongs to the page, for subclass content placed under the catalogue.
 */
#include "modules/media/MediaCataloguePage.h"

#include "modules/common/PanelParts.h"
#include "modules/common/PinnedColumn.h"
#include "modules/media/MediaCardDelegate.h"
#include "modules/media/logic/MediaCardModel.h"
#include "modules/media/logic/MediaCatalog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QVBoxLayout>

namespace korivano {

MediaCataloguePage::MediaCataloguePage(MediaCatalog& catalog, QWidget* parent)
    : QWidget(parent)
    , m_catalog(&catalog) {}

// The look of the rental and sale lines: a detail under the title, the
// amount level with it.
SaleLineLook MediaCataloguePage::lineLook() {
    SaleLineLook look;
    look.margins = {12, 8, 8, 8};
    look.horizontalSpacing = -1;
    look.verticalSpacing = -1;
    look.listSpacing = 6;
    look.amountAtTop = false;
    look.detailName = QStringLiteral("lineDetail");
    return look;
}

QListView* MediaCataloguePage::catalogueView(MediaCardModel* model, PosterCache* posters, QWidget* parent) {
    auto* view = new QListView(parent);
    view->setObjectName(posters ? QStringLiteral("rentalCatalogue") : QStringLiteral("saleCatalogue"));
    view->setModel(model);
    view->setItemDelegate(new MediaCardDelegate(posters, view));
    view->setViewMode(QListView::IconMode);
    view->setFlow(QListView::LeftToRight);
    view->setWrapping(true);
    view->setResizeMode(QListView::Adjust);
    view->setMovement(QListView::Static);
    // Uniform sizes hold because the delegate's sizeHint is fixed for each view.
    view->setUniformItemSizes(true);
    // Picked cards are shown from the model's PickedRole, so the view's own selection stays off.
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Mouse tracking lets the delegate receive State_MouseOver, which gives hovered cards their
    // border.
    view->setMouseTracking(true);
    view->setCursor(Qt::PointingHandCursor);
    view->setFrameShape(QFrame::NoFrame);
    const QSize card = posters ? MediaCardDelegate::kRentalCard : MediaCardDelegate::kSaleCard;
    // The grid cell equals the card size; the delegate's 4 px inset makes the gap between cards.
    view->setGridSize(card);
    // There is room for two cards side by side; the height is fixed to two rows plus 8 px, and
    // further rows scroll. Example: 2×292+8 = 592 for rental, 2×176+8 = 360 for sale.
    view->setMinimumWidth(card.width() * 2 + 24);
    view->setFixedHeight(card.height() * 2 + 8);
    return view;
}

QVBoxLayout* MediaCataloguePage::buildCatalogue(const QString& title, const QString& text,
                                                const QString& searchName, MediaCardModel* cards,
                                                PosterCache* posters, QWidget* basket,
                                                std::function<void(const MediaRow&)> pick,
                                                std::function<void(const MediaRow&)> scanPick) {
    // The top layout is installed on the page itself, so it replaces any layout a subclass might
    // want to set.
    QWidget* page = this;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    auto* top = new QHBoxLayout;
    top->setSpacing(14);
    QFrame* card = panelParts::card(QStringLiteral("panelCard"), page);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(22, 18, 22, 18);
    cardLayout->setSpacing(10);
    cardLayout->addWidget(panelParts::title(title, card));
    cardLayout->addWidget(panelParts::text(text, card));
    auto* search = panelParts::searchField(
        QStringLiteral("Rechercher par titre, catégorie, langue ou prix..."), searchName, card);
    cardLayout->addWidget(search);
    m_search = search;
    QLabel* note = panelParts::searchNote(card);
    cardLayout->addWidget(note);
    QListView* view = catalogueView(cards, posters, card);
    cardLayout->addWidget(view);
    // The catalogue card and the basket column share the width 3 to 2.
    top->addWidget(card, 3);
    top->addWidget(new PinnedColumn(basket, page), 2);
    layout->addLayout(top);

    // Each keystroke refilters the card model.
    connect(search, &QLineEdit::textChanged, cards, &MediaCardModel::setSearch);
    // Enter as a scan, or on the one card a search leaves: never takes a copy
    // back out of the basket, as a second click on its card would.
    const auto add = scanPick ? scanPick : pick;
    panelParts::SearchEnter enter;
    // Without a scanPick, add is pick. byCode looks the entered text up as a scanned code and
    // returns whether a media matched.
    enter.byCode = [this, add](const QString& code) {
        const MediaRow* media = m_catalog->scanned(code);
        if (media)
            add(*media);
        return media != nullptr;
    };
    enter.shown = cards;
    // The row counts in the filtered model, so it is mapped to a media id through idAt before the
    // catalogue lookup.
    enter.addShown = [this, cards, add](int row) {
        const MediaRow* media = m_catalog->find(cards->idAt(row));
        if (media)
            add(*media);
        return media != nullptr;
    };
    panelParts::acceptScans(search, note, enter);
    // Clicks always go to pick, even when a scanPick was given; a row whose id no longer resolves
    // is ignored.
    connect(view, &QListView::clicked, this, [this, cards, pick](const QModelIndex& index) {
        if (const MediaRow* media = m_catalog->find(cards->idAt(index.row())))
            pick(*media);
    });
    return layout;
}

} // namespace korivano
