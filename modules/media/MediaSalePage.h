#pragma once

#include "modules/media/MediaCataloguePage.h"

namespace korivano {

class CustomerDirectory;
class MediaPacks;
class MediaSale;
class SaleBasketCard;
class SalesHistory;

// "Vente": the catalogue beside the flash sale, then the packs and the
// history of the media sales.
class MediaSalePage : public MediaCataloguePage {
    Q_OBJECT
public:
    MediaSalePage(MediaCatalog& catalog, MediaCardModel& cards, MediaSale& sale, MediaPacks& packs,
                  CustomerDirectory& customers, SalesHistory& history, QWidget* parent = nullptr);

private:
    QWidget* buildSaleBasket(QWidget* parent);
    void refreshSaleBasket();

    MediaSale* m_sale;
    CustomerDirectory* m_customers;
    SaleBasketCard* m_saleBasket;
};

} // namespace korivano
