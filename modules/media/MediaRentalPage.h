#pragma once

#include "modules/media/MediaCataloguePage.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace korivano {

class CustomerDirectory;
class RentalDesk;
class SaleLineList;

// "Location": the catalogue with its posters beside the rental basket (the
// renter, the days, the titles picked), and the customer panel under them.
class MediaRentalPage : public MediaCataloguePage {
    Q_OBJECT
public:
    MediaRentalPage(MediaCatalog& catalog, MediaCardModel& cards, PosterCache& posters, RentalDesk& desk,
                    CustomerDirectory& customers, QWidget* parent = nullptr);

private:
    QWidget* buildRentalBasket(QWidget* parent);
    void refreshRentalBasket();

    RentalDesk* m_desk;
    CustomerDirectory* m_customers;
    QComboBox* m_renter;
    QLabel* m_renterAddress;
    QLineEdit* m_days;
    QLabel* m_selectionHead;
    SaleLineList* m_rentalLines;
    QLabel* m_rentalTotal;
    QPushButton* m_confirmRental;
};

} // namespace korivano
