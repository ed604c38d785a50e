#pragma once

#include "modules/common/SaleLineList.h"

#include <QCheckBox>
#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <QString>

#include <vector>

class QLabel;

namespace korivano {

class CustomerDirectory;

// What sets one sale screen's basket card apart from another's.
struct SaleBasketTexts {
    QString title;       // "Facture actuelle", "Vente flash"
    QString pickerLabel; // above the customer picker
    QString empty;       // shown while the basket has no line
    QString invoiceFlag; // "EDITION FACTURE" or "ÉDITION FACTURE"
    QString totalLabel;  // "Total net", "Total"
    QString confirm;     // the button that ends the sale
    QString linesName;   // object names, as the screens' tests find them
    QString totalName;
    QString confirmName;
    int minimumWidth = 340;
    SaleLineLook lineLook;
};

// The basket card of a sale screen: its title, the customer picker, the lines,
// "EDITION FACTURE", the total and the button that confirms the sale.
class SaleBasketCard : public QFrame {
public:
    SaleBasketCard(CustomerDirectory& customers, const SaleBasketTexts& texts, QWidget* parent = nullptr);

    SaleLineList* lines() const { return m_lines; }
    QCheckBox* invoiceFlag() const { return m_invoiceFlag; }
    QLabel* total() const { return m_total; }
    QPushButton* confirmButton() const { return m_confirm; }

    // Where the focus goes from a line or the confirm button about to go or be
    // disabled (the tile search, where the next sale starts); none: left to Qt.
    void setFocusTarget(QWidget* target);
    // A sale just ended: the focus goes back to that target, wherever it was.
    void saleConfirmed();
    // The basket as it stands; the button confirms only a basket with lines.
    void showSale(const std::vector<SaleLine>& lines, double total, bool invoiceFlag);

private:
    SaleLineList* m_lines;
    QWidget* m_focusTarget = nullptr;
    QCheckBox* m_invoiceFlag;
    QLabel* m_total;
    QPushButton* m_confirm;
};

// Hands a card's actions to the sale it shows: the line steppers,
// "EDITION FACTURE" and the button that ends the sale.
template <typename Sale> void connectSale(SaleBasketCard* card, Sale* sale, bool (Sale::*confirm)()) {
    QObject::connect(card->lines(), &SaleLineList::increased, sale, &Sale::increment);
    QObject::connect(card->lines(), &SaleLineList::decreased, sale, &Sale::decrement);
    QObject::connect(card->invoiceFlag(), &QCheckBox::toggled, sale, &Sale::setInvoiceFlag);
    QObject::connect(card->confirmButton(), &QPushButton::clicked, sale,
                     [card = QPointer(card), sale, confirm] {
                         if ((sale->*confirm)() && card)
                             card->saleConfirmed();
                     });
}

} // namespace korivano
