#pragma once

#include <QWidget>

class QLineEdit;

namespace korivano {

class CyberPricing;

// The owner's form "Tarif cyber". A price below 1, a negative minimum or a
// decimal stops the form in place (red border, focus), with no message.
class CyberPricingWidget : public QWidget {
    Q_OBJECT
public:
    explicit CyberPricingWidget(CyberPricing& pricing, QWidget* parent = nullptr);

private:
    void submit();
    void refresh();
    void markFields();

    CyberPricing& m_pricing;
    QLineEdit* m_price;
    QLineEdit* m_minimum;
};

} // namespace korivano
