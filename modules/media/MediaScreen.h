#pragma once

#include "core/AppContext.h"
#include "modules/common/ScreenBody.h"

#include <QWidget>

#include <memory>

class QHBoxLayout;
class QStackedWidget;
class QTabBar;

namespace korivano {

class AddMediaDialog;
class CustomerDirectory;
class MediaCardModel;
class MediaCatalog;
class MediaPacks;
class MediaRentalsTab;
class MediaSale;
class PosterCache;
class RentalDesk;
class RentalHistory;
class SalesHistory;

// "LOCATION OU VENTE FILMS, DESSINS ANIMÉS & CLIPS": the header with its tabs
// and the owner's actions over three pages, the rental page (MediaRentalPage),
// the sale page with its packs and history (MediaSalePage) and the rentals tab
// (MediaRentalsTab). Its state lives in the logic classes it owns, which the
// pages show, and is dropped with the screen.
class MediaScreen : public QWidget {
    Q_OBJECT
public:
    explicit MediaScreen(const AppContext& context, QWidget* parent = nullptr);
    ~MediaScreen() override;

    static const QString moduleId;

    MediaCatalog& catalog() { return *m_catalog; }
    MediaPacks& packs() { return *m_packs; }
    CustomerDirectory& customers() { return *m_customers; }
    RentalDesk& rentalDesk() { return *m_desk; }
    MediaSale& sale() { return *m_sale; }
    RentalHistory& rentals() { return *m_rentals; }
    SalesHistory& history() { return *m_history; }
    PosterCache& posters() { return *m_posters; }

    // The owner's actions beside the tabs ("Modèle import", "Importer TXT / Excel",
    // "+ Ajouter au catalogue"), shown only to the owner while the catalogue tab is shown.
    bool showsOwnerActions() const { return m_ownerActionsAllowed; }

    // 0: catalogue, 1: rentals; sub-tabs 0: "Location", 1: "Vente".
    void showTab(int tab);
    void showSubTab(int subTab);
    // The rentals tab with the overdue rentals alone (the dashboard's way in).
    void showOverdueRentals();

private:
    // Keeps the tab bar as wide as its tabs, whichever is selected.
    void fitHeader();
    QWidget* buildHeader(QWidget* parent);
    void refreshTabs();

    AppContext m_context;
    MediaCatalog* m_catalog;
    MediaPacks* m_packs;
    CustomerDirectory* m_customers;
    RentalDesk* m_desk;
    MediaSale* m_sale;
    RentalHistory* m_rentals;
    SalesHistory* m_history;
    std::unique_ptr<PosterCache> m_posters;
    MediaCardModel* m_rentalCards;
    MediaCardModel* m_saleCards;
    bool m_ownerActionsAllowed = false;

    QTabBar* m_tabs;
    QWidget* m_ownerBar;
    QHBoxLayout* m_ownerActions;
    QStackedWidget* m_pages;
    QTabBar* m_subTabs;
    QStackedWidget* m_subPages;
    MediaRentalsTab* m_rentalsTab;
    AddMediaDialog* m_addDialog = nullptr;
    ScreenBody m_body; // last: its widgets go first
};

} // namespace korivano
