/*
 * Builds the shop module screen with two tabs: a sale page of product tiles beside a pinned
 * basket, and a stock page for the owner. The constructor creates the shared logic objects and
 * wires a product deletion in stock into the sale basket. The stock page is built only the first
 * time its tab is shown, and only when the account is the owner. ShopSale changes redraw the
 * basket through refreshBasket. The start of a stock edit scrolls the enclosing scroll area back
 * to the top.
 */
#include "modules/shop/ShopScreen.h"

#include "core/Accounts.h"
#include "core/Format.h"
#include "modules/common/CustomerPanelWidget.h"
#include "modules/common/CustomerPickerWidget.h"
#include "modules/common/PanelParts.h"
#include "modules/common/PinnedColumn.h"
#include "modules/common/SaleBasketCard.h"
#include "modules/common/SalesHistoryWidget.h"
#include "modules/common/logic/CustomerDirectory.h"
#include "modules/common/logic/SalesHistory.h"
#include "modules/shop/InventoryWidget.h"
#include "modules/shop/ProductFormWidget.h"
#include "modules/shop/StockAdditionWidget.h"
#include "modules/shop/TileGrid.h"
#include "modules/shop/logic/InventoryTable.h"
#include "modules/shop/logic/ProductCatalog.h"
#include "modules/shop/logic/ProductTiles.h"
#include "modules/shop/logic/ShopSale.h"
#include "modules/shop/logic/ShopStock.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace korivano {

const QString ShopScreen::moduleId = QStringLiteral("boutique");

namespace {

const QString kSaleTab = QStringLiteral("vente");
const QString kStockTab = QStringLiteral("stock");

CustomerPanelTexts customerTexts() {
    return {QStringLiteral(
                "Cette section sert uniquement à introduire les nouveaux clients. La sélection se fait "
                "dans Vente flash."),
            QStringLiteral(
                "Nouveau client enregistré avec succès. Il est disponible dans la liste déroulante de la "
                "vente flash.")};
}

SalesHistoryTexts historyTexts() {
    return {QStringLiteral("Historique des ventes fournitures de bureau"),
            QStringLiteral("Trié par date, supprimable par case à cocher."),
            QStringLiteral("Rechercher par date, client, produit ou montant..."),
            QStringLiteral("Aucune vente enregistrée."),
            QStringLiteral("Veuillez cocher au moins une vente à supprimer."),
            QStringLiteral("Supprimer {count} vente(s) de l’historique fournitures de bureau ?"),
            QStringLiteral("Historique des ventes fournitures de bureau supprimé avec succès.")};
}

// The three panels of the stock tab: the form and "AJOUT STOCK" beside the
// inventory on a very wide page, side by side above it on a wide one, one
// under the other otherwise.
class StockPage : public QWidget {
public:
    // Starts with m_mode at -1, so arrange(0) in the constructor always lays the panels out once,
    // in the one-column mode, before the first resize.
    StockPage(QWidget* form, QWidget* addition, QWidget* inventory, QWidget* parent)
        : QWidget(parent)
        , m_form(form)
        , m_addition(addition)
        , m_inventory(inventory)
        , m_grid(new QGridLayout(this)) {
        setObjectName(QStringLiteral("stockPage"));
        m_grid->setContentsMargins(0, 0, 0, 0);
        m_grid->setSpacing(18);
        arrange(0);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        arrange(event->size().width());
    }

private:
    // Picks a mode from the width. Example: 1000 px gives mode 1 (form and addition side by side
    // above the inventory), 1450 px or more gives mode 2, and below 860 px gives mode 0. A resize
    // within the same mode does nothing.
    void arrange(int width) {
        const int mode = width >= 1450 ? 2 : width >= 860 ? 1 : 0;
        if (mode == m_mode)
            return;
        m_mode = mode;
        // The three panels are removed before re-adding, and the stretch of both columns is reset,
        // so nothing from the previous mode lingers.
        for (QWidget* w : {m_form, m_addition, m_inventory})
            m_grid->removeWidget(w);
        for (int c = 0; c < 2; ++c)
            m_grid->setColumnStretch(c, 0);
        if (mode == 2) {
            m_grid->addWidget(m_form, 0, 0);
            m_grid->addWidget(m_addition, 1, 0);
            m_grid->addWidget(m_inventory, 0, 1, 2, 1, Qt::AlignTop);
            m_grid->setColumnStretch(1, 1);
            // Mode 2 fixes both side panels at 420 px. The other modes undo that by restoring the
            // full width range.
            m_form->setFixedWidth(420);
            m_addition->setFixedWidth(420);
        } else {
            m_form->setMinimumWidth(0);
            m_form->setMaximumWidth(QWIDGETSIZE_MAX);
            m_addition->setMinimumWidth(0);
            m_addition->setMaximumWidth(QWIDGETSIZE_MAX);
            if (mode == 1) {
                m_grid->addWidget(m_form, 0, 0, Qt::AlignTop);
                m_grid->addWidget(m_addition, 0, 1, Qt::AlignTop);
                m_grid->addWidget(m_inventory, 1, 0, 1, 2);
                m_grid->setColumnStretch(0, 1);
                m_grid->setColumnStretch(1, 1);
            } else {
                m_grid->addWidget(m_form, 0, 0);
                m_grid->addWidget(m_addition, 1, 0);
                m_grid->addWidget(m_inventory, 2, 0);
                m_grid->setColumnStretch(0, 1);
            }
        }
    }

    QWidget* m_form;
    QWidget* m_addition;
    QWidget* m_inventory;
    QGridLayout* m_grid;
    int m_mode = -1;
};

} // namespace

ShopScreen::ShopScreen(const AppContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_catalog(ProductCatalog::forStore(context))
    , m_stock(new ShopStock(context, *m_catalog, this))
    , m_customers(new CustomerDirectory(context, customerTexts(), this))
    , m_sale(new ShopSale(context, *m_catalog, *m_customers, this))
    , m_tiles(new ProductTiles(*m_catalog, this))
    , m_inventory(new InventoryTable(*m_catalog, this))
    , m_history(new SalesHistory(context, QStringLiteral("boutique"), historyTexts(), this))
    , m_body(this, QStringLiteral("shopScreen"), 18) {
    // A product deleted from stock is also dropped from the sale basket.
    connect(m_stock, &ShopStock::productDeleted, m_sale, &ShopSale::removeProduct);
    QWidget* body = m_body.widget();
    QVBoxLayout* layout = m_body.layout();

    auto* tabs = new QHBoxLayout;
    tabs->setSpacing(8);
    m_saleTab = new QPushButton(QStringLiteral("Point de Vente (Caisse)"), body);
    m_saleTab->setObjectName(QStringLiteral("tab_vente"));
    m_saleTab->setProperty("shopTab", true);
    m_saleTab->setCheckable(true);
    m_saleTab->setCursor(Qt::PointingHandCursor);
    tabs->addWidget(m_saleTab);
    connect(m_saleTab, &QPushButton::clicked, this, [this] { showTab(kSaleTab); });
    // The stock tab button exists only for the owner. A null m_stockTab is what showTab checks to
    // refuse the stock tab.
    if (context.accounts.isOwner()) {
        m_stockTab = new QPushButton(QStringLiteral("Gestion de Stock"), body);
        m_stockTab->setObjectName(QStringLiteral("tab_stock"));
        m_stockTab->setProperty("shopTab", true);
        m_stockTab->setCheckable(true);
        m_stockTab->setCursor(Qt::PointingHandCursor);
        tabs->addWidget(m_stockTab);
        connect(m_stockTab, &QPushButton::clicked, this, [this] { showTab(kStockTab); });
    }
    tabs->addStretch(1);
    layout->addLayout(tabs);

    m_pages = new QVBoxLayout;
    m_pages->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_pages);
    m_salePage = buildSalePage(body);
    m_pages->addWidget(m_salePage);
    layout->addStretch(1);

    connect(m_sale, &ShopSale::changed, this, &ShopScreen::refreshBasket);
    connect(m_stock, &ShopStock::editStarted, this, &ShopScreen::scrollToTop);
    refreshBasket();
    // The screen always opens on the sale tab.
    showTab(kSaleTab);
}

void ShopScreen::showTab(const QString& tab) {
    // Only the owner has a stock tab; the content is never built for anyone else.
    if (tab == kStockTab && !m_stockTab)
        return;
    // Any tab name other than the stock one selects the sale tab.
    m_tab = tab == kStockTab ? kStockTab : kSaleTab;
    // The stock page is created on first use and then kept, only hidden when the sale tab is
    // shown.
    if (m_tab == kStockTab && !m_stockPage) {
        m_stockPage = buildStockPage(m_body.widget());
        m_pages->addWidget(m_stockPage);
    }
    m_salePage->setVisible(m_tab == kSaleTab);
    if (m_stockPage)
        m_stockPage->setVisible(m_tab == kStockTab);
    m_saleTab->setChecked(m_tab == kSaleTab);
    if (m_stockTab)
        m_stockTab->setChecked(m_tab == kStockTab);
}

// Switches to stock and preselects the product in the addition panel. If the switch was refused
// (no owner), nothing else happens.
void ShopScreen::openStockAddition(qint64 productId) {
    showTab(kStockTab);
    if (m_tab != kStockTab)
        return;
    m_stock->addition.productId = productId;
    m_stock->touch();
    // The quantity field is looked up by object name inside the stock page. Without it, the
    // selection still stands but no focus moves.
    auto* quantity = m_stockPage->findChild<QLineEdit*>(QStringLiteral("additionQuantity"));
    if (!quantity)
        return;
    quantity->setFocus();
    // The screen is laid out once shown: the field is brought into view after that.
    QTimer::singleShot(0, quantity, [quantity] {
        for (QWidget* w = quantity->parentWidget(); w; w = w->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(w)) {
                area->ensureWidgetVisible(quantity, 40, 160);
                return;
            }
    });
}

QWidget* ShopScreen::buildSalePage(QWidget* parent) {
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("salePage"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);
    auto* saleSection = new QHBoxLayout;
    saleSection->setSpacing(18);
    // Tiles and basket share the row 3 to 2. buildTiles runs before buildBasket here, which is
    // needed because the basket takes m_tileSearch as its focus target.
    saleSection->addWidget(buildTiles(page), 3);
    // The basket stays in view while the page scrolls past the tiles.
    saleSection->addWidget(new PinnedColumn(buildBasket(page), page), 2);
    layout->addLayout(saleSection);
    layout->addWidget(
        new CustomerPanelWidget(*m_customers, page, CustomerPanelWidget::Arrangement::SideBySideWhenWide));
    layout->addWidget(new SalesHistoryWidget(*m_history, page));
    return page;
}

QWidget* ShopScreen::buildStockPage(QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    // The three panels are parented to the page first; StockPage then places them in its own grid.
    layout->addWidget(new StockPage(new ProductFormWidget(*m_stock, page),
                                    new StockAdditionWidget(*m_stock, *m_catalog, page),
                                    new InventoryWidget(*m_stock, *m_inventory, page), page));
    return page;
}

QWidget* ShopScreen::buildTiles(QWidget* parent) {
    QFrame* card = panelParts::card(QStringLiteral("panelCard"), parent);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(22, 18, 22, 18);
    layout->setSpacing(12);
    auto* search = panelParts::searchField(
        QStringLiteral("Recherche instantanée des produits par nom, prix ou catégorie..."),
        QStringLiteral("tileSearch"), card);
    m_tileSearch = search;
    search->setText(m_tiles->search());
    layout->addWidget(search);
    QLabel* note = panelParts::searchNote(card);
    layout->addWidget(note);
    auto* grid = new TileGrid(*m_tiles, card);
    layout->addWidget(grid);
    layout->addStretch(1);
    // Every text change refilters the tiles model.
    connect(search, &QLineEdit::textChanged, this, [this](const QString& text) { m_tiles->setSearch(text); });
    panelParts::SearchEnter enter;
    // A scanned code is handed to the sale as a barcode lookup. When a search leaves one tile,
    // Enter adds that tile's product.
    enter.byCode = [this](const QString& code) { return m_sale->addScannedProduct(code); };
    enter.shown = m_tiles;
    // The one tile a search leaves goes in as its "Détail" button would put it.
    enter.addShown = [this](int row) {
        m_sale->addToShopBasket(m_tiles->idAt(row), QStringLiteral("detail"));
        return true;
    };
    panelParts::acceptScans(search, note, enter);
    connect(grid, &TileGrid::buttonClicked, this,
            [this](qint64 id, const QString& mode) { m_sale->addToShopBasket(id, mode); });
    return card;
}

QWidget* ShopScreen::buildBasket(QWidget* parent) {
    SaleBasketTexts texts;
    texts.title = QStringLiteral("Vente flash");
    texts.pickerLabel = QStringLiteral("Client sélectionné pour cette vente flash");
    texts.empty = QStringLiteral("Aucun produit ajouté.");
    texts.invoiceFlag = QStringLiteral("EDITION FACTURE");
    texts.totalLabel = QStringLiteral("Total");
    texts.confirm = QStringLiteral("Confirmer la Vente");
    texts.linesName = QStringLiteral("basketLines");
    texts.totalName = QStringLiteral("invoiceTotal");
    texts.confirmName = QStringLiteral("confirmSale");
    texts.lineLook.verticalSpacing = 4;
    texts.lineLook.detailName = QStringLiteral("lineUnit"); // "Vente en détail · Pièce"
    texts.lineLook.detailWraps = false;
    m_basket = new SaleBasketCard(*m_customers, texts, parent);
    m_basket->setFocusTarget(m_tileSearch);
    connectSale(m_basket, m_sale, &ShopSale::confirmShopSale);
    return m_basket;
}

// Converts the sale's lines into basket rows. Any mode other than "wholesale" is shown as détail.
// The line amount is quantity times price, for example 3 × 1500 = 4500.
void ShopScreen::refreshBasket() {
    std::vector<SaleLine> lines;
    for (const ShopSale::Line& line : m_sale->lines()) {
        const QString mode =
            line.mode == QStringLiteral("wholesale") ? QStringLiteral("gros") : QStringLiteral("détail");
        lines.push_back({line.key, line.name, QStringLiteral("Vente en %1 · %2").arg(mode, line.unitLabel),
                         static_cast<double>(line.quantity) * line.price, line.quantity, line.price});
    }
    m_basket->showSale(lines, m_sale->total(), m_sale->invoiceFlag());
}

// Walks up the parents to the first QScrollArea and animates its scroll bar to 0 over 250 ms. The
// animation deletes itself when stopped. With no scroll area above, nothing moves.
void ShopScreen::scrollToTop() {
    // The form stands at the top of the page: the page glides up to it.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            auto* animation = new QPropertyAnimation(area->verticalScrollBar(), "value", this);
            animation->setDuration(250);
            animation->setEasingCurve(QEasingCurve::OutCubic);
            animation->setEndValue(0);
            animation->start(QAbstractAnimation::DeleteWhenStopped);
            return;
        }
    }
}

} // namespace korivano
