/*
 * Builds the whole media screen and owns its logic objects as Qt children, plus the poster cache.
 * Those objects are the catalogue, packs, customers, rental desk, sale, rental history and sales
 * history, and the pages receive them by reference. Navigation has two levels. The top tab bar
 * switches between the catalogue page and the rentals tab, and inside the catalogue page a second
 * bar switches between the rental and sale pages. showTab and showSubTab keep each bar and its
 * stack in step, and showPage sizes each stack to its visible page. The owner's import and add
 * buttons show only for an owner account, and only on the first tab.
 */
#include "modules/media/MediaScreen.h"

#include "core/Accounts.h"
#include "frame/FlowLayout.h"
#include "modules/common/PanelParts.h"
#include "modules/common/logic/CustomerDirectory.h"
#include "modules/common/logic/SalesHistory.h"
#include "modules/media/AddMediaDialog.h"
#include "modules/media/ImportProgress.h"
#include "modules/media/MediaCardDelegate.h"
#include "modules/media/MediaRentalPage.h"
#include "modules/media/MediaRentalsTab.h"
#include "modules/media/MediaSalePage.h"
#include "modules/media/PosterCache.h"
#include "modules/media/logic/MediaCardModel.h"
#include "modules/media/logic/MediaCatalog.h"
#include "modules/media/logic/MediaImport.h"
#include "modules/media/logic/MediaPacks.h"
#include "modules/media/logic/MediaSale.h"
#include "modules/media/logic/RentalDesk.h"
#include "modules/media/logic/RentalHistory.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace korivano {

const QString MediaScreen::moduleId = QStringLiteral("videoclub");

namespace {

// The customer panel texts for this screen. The form heading and the empty-list note are cleared.
CustomerPanelTexts customerTexts() {
    CustomerPanelTexts texts;
    texts.heading = QStringLiteral("Informations clients / locataires");
    texts.explanation = QStringLiteral("La même fiche client est utilisable dans Location et Vente.");
    texts.created = QStringLiteral("Nouveau client enregistré et disponible pour la location et la vente.");
    texts.formHeading.clear();
    texts.emptyList.clear();
    return texts;
}

// Positional: the seven texts fill SalesHistoryTexts in the order of its fields.
SalesHistoryTexts historyTexts() {
    return {QStringLiteral("Historique des ventes films, dessins animés, clips et packs"),
            QStringLiteral("Historique propre à la vente, séparé des locations."),
            QStringLiteral("Rechercher par date, client, titre, pack ou montant..."),
            QStringLiteral("Aucune vente enregistrée."),
            QStringLiteral("Veuillez cocher au moins une vente à supprimer."),
            QStringLiteral("Supprimer {count} vente(s) de l’historique ?"),
            QStringLiteral("Historique des ventes sélectionné supprimé.")};
}

SalesHistoryOptions historyOptions() {
    SalesHistoryOptions options;
    options.category = QStringLiteral("VENTE FILMS, DESSINS ANIMÉS & CLIPS");
    options.invoiceColumn = true;
    options.trimmedSearch = false;
    return options;
}

} // namespace

// The desk, the sale and the rental history take references to the catalogue, packs and customers
// built earlier in the list. The poster cache reads each poster's bytes from the catalogue by
// media id.
MediaScreen::MediaScreen(const AppContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_catalog(new MediaCatalog(context, this))
    , m_packs(new MediaPacks(context, this))
    , m_customers(new CustomerDirectory(context, customerTexts(), this))
    , m_desk(new RentalDesk(context, *m_catalog, *m_customers, this))
    , m_sale(new MediaSale(context, *m_packs, *m_customers, this))
    , m_rentals(new RentalHistory(context, *m_catalog, this))
    , m_history(
          new SalesHistory(context, QStringLiteral("videoclub"), historyTexts(), historyOptions(), this))
    , m_posters(std::make_unique<PosterCache>([this](qint64 id) { return m_catalog->posterData(id); },
                                              MediaCardDelegate::kPosterBox))
    , m_body(this, QStringLiteral("mediaScreen"), 14) {
    m_ownerActionsAllowed = context.accounts.isOwner();
    // The rental cards are given the desk; the sale cards get nullptr instead.
    m_rentalCards = new MediaCardModel(MediaCardModel::View::Rental, *m_catalog, m_desk, this);
    m_saleCards = new MediaCardModel(MediaCardModel::View::Sale, *m_catalog, nullptr, this);

    QVBoxLayout* layout = m_body.layout();
    layout->addWidget(buildHeader(m_body.widget()));

    m_pages = new QStackedWidget(m_body.widget());
    auto* cataloguePage = new QWidget(m_pages);
    auto* catalogueLayout = new QVBoxLayout(cataloguePage);
    catalogueLayout->setContentsMargins(0, 0, 0, 0);
    catalogueLayout->setSpacing(14);
    m_subTabs = new QTabBar(cataloguePage);
    m_subTabs->setObjectName(QStringLiteral("mediaSubTabs"));
    m_subTabs->ensurePolished(); // its tabs sized as the style sheet draws them
    m_subTabs->addTab(QStringLiteral("Location"));
    m_subTabs->addTab(QStringLiteral("Vente"));
    m_subTabs->setDrawBase(false);
    m_subTabs->setExpanding(false);
    m_subTabs->setCursor(Qt::PointingHandCursor);
    catalogueLayout->addWidget(m_subTabs);
    m_subPages = new QStackedWidget(cataloguePage);
    // The page order matches the sub-tabs: 0 is Location, 1 is Vente.
    m_subPages->addWidget(
        new MediaRentalPage(*m_catalog, *m_rentalCards, *m_posters, *m_desk, *m_customers, m_subPages));
    m_subPages->addWidget(
        new MediaSalePage(*m_catalog, *m_saleCards, *m_sale, *m_packs, *m_customers, *m_history, m_subPages));
    catalogueLayout->addWidget(m_subPages);
    catalogueLayout->addStretch(1);
    m_pages->addWidget(cataloguePage);
    // The rentals tab is page 1, the index showTab loads the rental history for.
    m_rentalsTab = new MediaRentalsTab(*m_rentals, m_pages);
    m_pages->addWidget(m_rentalsTab);
    layout->addWidget(m_pages);
    layout->addStretch(1);

    // m_tabs exists by now, because buildHeader ran a few lines above.
    connect(m_tabs, &QTabBar::currentChanged, this, &MediaScreen::showTab);
    connect(m_subTabs, &QTabBar::currentChanged, this, &MediaScreen::showSubTab);
    connect(m_catalog, &MediaCatalog::countsChanged, this, &MediaScreen::refreshTabs);
    // Cached posters are dropped whenever the catalogue's rows change.
    connect(m_catalog, &MediaCatalog::rowsChanged, this, [this] { m_posters->clear(); });
    // Fills the second tab's count, then shows the first tab and sub-tab through the same paths a
    // click takes.
    refreshTabs();
    showTab(0);
    showSubTab(0);
}

MediaScreen::~MediaScreen() {
    delete m_addDialog; // a window of its own, not in the body
}

QWidget* MediaScreen::buildHeader(QWidget* parent) {
    auto* header = new QWidget(parent);
    // The tabs and the owner's actions on one line when the page is wide enough,
    // on two when it is not: a flow decides at every width, whatever tab is shown.
    auto* row = new FlowLayout(header, 10);
    row->setContentsMargins(0, 0, 0, 0);
    m_tabs = new QTabBar(header);
    m_tabs->setObjectName(QStringLiteral("mediaTabs"));
    m_tabs->ensurePolished(); // its tabs sized as the style sheet draws them
    m_tabs->addTab(QStringLiteral("Location ou vente film && dessins animés && clip")); // && shows one &
    // Left empty; refreshTabs writes the count of active rentals into it.
    m_tabs->addTab(QString());
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    // Every tab whole, never behind scroll arrows: the header goes on two lines instead.
    m_tabs->setUsesScrollButtons(false);
    m_tabs->setElideMode(Qt::ElideNone);
    m_tabs->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_tabs);
    m_ownerBar = new QWidget(header);
    m_ownerBar->setObjectName(QStringLiteral("ownerActions"));
    m_ownerActions = new QHBoxLayout(m_ownerBar);
    m_ownerActions->setContentsMargins(0, 0, 0, 0);
    m_ownerActions->setSpacing(8);
    // Quieter buttons for the list actions, the accent for the everyday one.
    auto* importTemplate = panelParts::button(QStringLiteral("Modèle import"),
                                              QStringLiteral("importTemplateButton"), m_ownerBar, "ghost");
    auto* importFile = panelParts::button(QStringLiteral("Importer TXT / Excel"),
                                          QStringLiteral("importFileButton"), m_ownerBar, "ghost");
    auto* add = panelParts::button(QStringLiteral("+ Ajouter au catalogue"), QStringLiteral("addMediaButton"),
                                   m_ownerBar);
    m_ownerActions->addWidget(importTemplate);
    m_ownerActions->addWidget(importFile);
    m_ownerActions->addWidget(add);
    connect(importTemplate, &QPushButton::clicked, this,
            [this] { MediaImport(m_context).downloadImportTemplate(); });
    connect(importFile, &QPushButton::clicked, this,
            [this] { MediaImport(m_context, openImportProgressDialog).importMediaFile(); });
    row->addWidget(m_ownerBar);
    connect(add, &QPushButton::clicked, this, [this] {
        // The dialog is created on the first click, parented to the window, and reused afterwards.
        if (!m_addDialog)
            m_addDialog = new AddMediaDialog(*m_catalog, window());
        m_addDialog->open();
    });
    return header;
}

namespace {
// A stack as tall as the page it shows, not as its tallest page.
void showPage(QStackedWidget* stack, int index) {
    // Hidden pages get an Ignored size policy so their size hints stop counting toward the stack's
    // size. The shown page goes back to Preferred.
    for (int i = 0; i < stack->count(); ++i)
        stack->widget(i)->setSizePolicy(QSizePolicy::Preferred,
                                        i == index ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    stack->setCurrentIndex(index);
    stack->updateGeometry();
}
} // namespace

void MediaScreen::fitHeader() {
    // A tab bar not on show, or not styled yet, does not tell its layout that it grew: say it.
    m_tabs->ensurePolished();
    // The minimum width is set only when it differs, so an unchanged width causes no new layout
    // pass.
    if (const int whole = m_tabs->sizeHint().width(); m_tabs->minimumWidth() != whole)
        m_tabs->setMinimumWidth(whole);
}

void MediaScreen::showTab(int tab) {
    if (m_tabs->currentIndex() != tab)
        m_tabs->setCurrentIndex(tab);
    showPage(m_pages, tab);
    // Only an owner sees the catalogue actions, and only on the catalogue tab.
    m_ownerBar->setVisible(m_ownerActionsAllowed && tab == 0);
    fitHeader();
    if (tab == 1)
        m_rentals->ensureLoaded();
}

void MediaScreen::showSubTab(int subTab) {
    if (m_subTabs->currentIndex() != subTab)
        m_subTabs->setCurrentIndex(subTab);
    showPage(m_subPages, subTab);
}

void MediaScreen::showOverdueRentals() {
    // The tab is switched first, then the filter is ticked. Its toggled signal refreshes the table
    // when the state changes.
    showTab(1);
    m_rentalsTab->showOverdueOnly(true);
}

void MediaScreen::refreshTabs() {
    // The count changes the tab's width, so fitHeader follows.
    m_tabs->setTabText(1, QStringLiteral("Locations en cours (%1)").arg(m_catalog->activeRentals()));
    fitHeader();
}

} // namespace korivano
