#pragma once

#include <QWidget>

class QCheckBox;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace korivano {

class RentalHistory;

// The rentals tab of the media screen: the rentals under way and past, each
// with its "Clôturer" button, the deletion of the ticked ones; overdue rentals
// stand out and can be shown alone.
class MediaRentalsTab : public QWidget {
    Q_OBJECT
public:
    explicit MediaRentalsTab(RentalHistory& rentals, QWidget* parent = nullptr);
    // Ticks or unticks "En retard seulement".
    void showOverdueOnly(bool on);

private:
    void refreshRentals();

    RentalHistory* m_rentals;
    QCheckBox* m_overdueOnly;
    QPushButton* m_deleteRentals;
    QStackedWidget* m_rentalPages;
    QTableView* m_rentalTable;
};

} // namespace korivano
