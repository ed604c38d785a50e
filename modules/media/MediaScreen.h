#pragma once

#include "core/AppContext.h"
#include "modules/common/ScreenBody.h"

#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QTableView;
class QVBoxLayout;

namespace korivano {

class AddMediaDialog;
class CustomerDirectory;
class MediaCardModel;
class MediaCatalog;
class MediaPacks;
struct MediaRow;
class MediaSale;
class PosterCache;
class RentalDesk;
class RentalHistory;
class SaleBasketCard;
class SaleLineList;
class SalesHistory;

// "LOCATION OU VENTE FILMS, DESSINS ANIMÉS & CLIPS": the shared catalogue in its
// rental and sale views, the rental basket, the flash sale with its packs, the
// customer panel, the sales history and the rentals tab. Its state lives in the
// logic classes it owns and is dropped with the screen.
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

private:
    // Keeps the tab bar as wide as its tabs, whichever is selected.
    void fitHeader();
    QWidget* buildHeader(QWidget* parent);
    // One view of the catalogue beside its basket; a click on a card is handed to
    // pick. Gives the page's layout for what comes under them.
    QVBoxLayout* buildCataloguePage(QWidget* page, const QString& title, const QString& text,
                                    const QString& searchName, MediaCardModel* cards, QWidget* basket,
                                    std::function<void(const MediaRow&)> pick);
    QWidget* buildRentalPage(QWidget* parent);
    QWidget* buildSalePage(QWidget* parent);
    QWidget* buildRentalsTab(QWidget* parent);
    QWidget* buildRentalBasket(QWidget* parent);
    QWidget* buildSaleBasket(QWidget* parent);
    QWidget* buildPackPanel(QWidget* parent);
    QListView* catalogueView(MediaCardModel* model, bool posters, QWidget* parent);
    void refreshTabs();
    void refreshRentalBasket();
    void refreshSaleBasket();
    void refreshPacks();
    void refreshRentals();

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
    AddMediaDialog* m_addDialog = nullptr;

    QComboBox* m_renter;
    QLabel* m_renterAddress;
    QLineEdit* m_days;
    QLabel* m_selectionHead;
    SaleLineList* m_rentalLines;
    QLabel* m_rentalTotal;
    QPushButton* m_confirmRental;

    SaleBasketCard* m_saleBasket;

    QLineEdit* m_packName;
    QLineEdit* m_packCount;
    QComboBox* m_packGenre;
    QLineEdit* m_packOther;
    QLineEdit* m_packPrice;
    QVBoxLayout* m_packList;
    QWidget* m_packListBox = nullptr;
    QLabel* m_noPack;

    QPushButton* m_deleteRentals;
    QStackedWidget* m_rentalPages;
    QTableView* m_rentalTable;
    ScreenBody m_body; // last: its widgets go first
};

} // namespace korivano
