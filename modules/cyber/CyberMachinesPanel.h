#pragma once

#include <QWidget>

#include <vector>

class QLabel;

namespace korivano {

class CyberMachineCard;
class CyberPost;
class CyberPricing;

// "Calcul de connexion cyber": the three figures of the pricing and the
// machines, then one card per PC. The cards are built again only when the list
// of machines changes; a tick only sets their texts.
class CyberMachinesPanel : public QWidget {
    Q_OBJECT
public:
    CyberMachinesPanel(CyberPost& post, CyberPricing& pricing, QWidget* parent = nullptr);

    const std::vector<CyberMachineCard*>& cards() const { return m_cards; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildIfNeeded();
    void fitCards();
    void refresh();

    CyberPost& m_post;
    CyberPricing& m_pricing;
    QLabel* m_price;
    QLabel* m_minimum;
    QLabel* m_count;
    QLabel* m_empty;
    QWidget* m_cardsHost;
    QWidget* m_grid = nullptr;
    std::vector<CyberMachineCard*> m_cards;
};

} // namespace korivano
