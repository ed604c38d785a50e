#pragma once

#include <QFrame>
#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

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
};

// The basket card of a sale screen: its title, the customer picker, the lines
// (filled by the screen under lines()), "EDITION FACTURE", the total and the
// button that confirms the sale.
class SaleBasketCard : public QFrame {
public:
    SaleBasketCard(CustomerDirectory& customers, const SaleBasketTexts& texts, QWidget* parent = nullptr);

    // Where the screen puts its line widgets; the empty note sits in it first.
    QVBoxLayout* lines() const { return m_lines; }
    QLabel* emptyNote() const { return m_empty; }
    QCheckBox* invoiceFlag() const { return m_invoiceFlag; }
    QLabel* total() const { return m_total; }
    QPushButton* confirmButton() const { return m_confirm; }

private:
    QVBoxLayout* m_lines;
    QLabel* m_empty;
    QCheckBox* m_invoiceFlag;
    QLabel* m_total;
    QPushButton* m_confirm;
};

} // namespace korivano
