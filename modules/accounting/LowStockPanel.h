#pragma once

#include "core/AppContext.h"
#include "modules/shop/logic/LowStock.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace korivano {

// The list behind the dashboard's "Alertes stock faible": each product with its
// stock in pieces and packs and its last sale, a way to its stock addition for
// the owner, and the A4 reorder sheet.
class LowStockPanel : public QWidget {
    Q_OBJECT
public:
    explicit LowStockPanel(const AppContext& context, QWidget* parent = nullptr);

    // Reads the list again (the dashboard calls it after every change it sees).
    void reload();
    const std::vector<LowStockProduct>& products() const { return m_products; }
    // "Imprimer la fiche de réapprovisionnement": the sheet on the printer of A4
    // documents, else through its PDF save flow.
    void printReorderSheet();

Q_SIGNALS:
    // The owner asked for the stock addition of a product.
    void stockAdditionRequested(qint64 productId);
    void closeRequested();

private:
    AppContext m_context;
    std::vector<LowStockProduct> m_products;
    bool m_readFailed = false;
    QStackedWidget* m_pages;
    QTableWidget* m_table;
    QLabel* m_empty;
    QPushButton* m_print;
};

} // namespace korivano
