/*
 * Assembles the multiservice sale page: the tile grid and its search beside a pinned invoice, the
 * customer panel with the owner-only catalogue editor, and the sales history. The screen creates
 * and parents the catalogue, customer directory, sale, history and tiles objects; the sale is
 * built over the catalogue and directory, and the tiles over the sale. A tile click, or Enter in
 * the search, adds a copy of that service to the sale. A catalogue change refreshes the tiles, and
 * a sale change rebuilds the invoice lines.
 */
#include "modules/services/ServicesScreen.h"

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
#include "modules/common/logic/SearchText.h"
#include "modules/services/ServiceCatalogWidget.h"
#include "modules/services/ServiceTileGrid.h"
#include "modules/services/logic/ServiceCatalog.h"
#include "modules/services/logic/ServiceSale.h"
#include "modules/services/logic/ServiceTiles.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korivano {

namespace {

// These are the two texts for the customer panel: a note that it only registers new clients, and
// the message shown once one is saved.
CustomerPanelTexts customerTexts() {
    return {
        QStringLiteral("Cette section sert uniquement à introduire les nouveaux clients. La sélection se "
                       "fait dans Facture actuelle."),
        QStringLiteral("Nouveau client enregistré avec succès. Il est maintenant disponible dans la liste "
                       "déroulante de la facture actuelle.")};
}

// These are the labels for the shared history widget, used with the history kind "service". The
// deletion question carries a {count} marker.
SalesHistoryTexts historyTexts() {
    return {QStringLiteral("Historique des ventes multiservice"),
            QStringLiteral("Trié par date, avec suppression groupée par case à cocher."),
            QStringLiteral("Rechercher par date, client, service ou montant..."),
            QStringLiteral("Aucune vente multiservice enregistrée."),
            QStringLiteral("Veuillez cocher au moins une vente multiservice à supprimer."),
            QStringLiteral("Supprimer {count} vente(s) de l’historique multiservice ?"),
            QStringLiteral("Historique multiservice supprimé avec succès.")};
}

} // namespace

ServicesScreen::ServicesScreen(const AppContext& context, QWidget* parent)
    : QWidget(parent)
    , m_catalog(new ServiceCatalog(context, this))
    , m_customers(new CustomerDirectory(context, customerTexts(), this))
    , m_sale(new ServiceSale(context, *m_catalog, *m_customers, this))
    , m_history(new SalesHistory(context, QStringLiteral("service"), historyTexts(), this))
    , m_tiles(new ServiceTiles(*m_sale, this))
    , m_body(this, QStringLiteral("servicesScreen"), 18) {
    QWidget* body = m_body.widget();
    QVBoxLayout* layout = m_body.layout();

    auto* saleSection = new QHBoxLayout;
    saleSection->setSpacing(18);
    // The tiles take 3 parts of the width and the invoice 2. buildTiles runs in its own statement
    // before buildInvoice because the invoice's focus target, m_tileSearch, is created there.
    saleSection->addWidget(buildTiles(body), 3);
    // The invoice stays in view while a long grid of tiles scrolls past it.
    saleSection->addWidget(new PinnedColumn(buildInvoice(body), body), 2);
    layout->addLayout(saleSection);

    auto* customerSection = new QHBoxLayout;
    customerSection->setSpacing(18);
    customerSection->addWidget(new CustomerPanelWidget(*m_customers, body), 1, Qt::AlignTop);
    // The catalogue is the owner's; a cashier's customer panel takes the whole width.
    if (context.accounts.isOwner())
        customerSection->addWidget(new ServiceCatalogWidget(*m_catalog, body), 1, Qt::AlignTop);
    layout->addLayout(customerSection);

    layout->addWidget(new SalesHistoryWidget(*m_history, body));
    layout->addStretch(1);

    // The connections are made after both halves exist. The two direct calls below then fill the
    // tiles and the invoice from the current state.
    connect(m_catalog, &ServiceCatalog::changed, this, &ServicesScreen::refreshTiles);
    connect(m_sale, &ServiceSale::changed, this, &ServicesScreen::refreshInvoice);
    refreshTiles();
    refreshInvoice();
}

QWidget* ServicesScreen::buildTiles(QWidget* parent) {
    QFrame* card = panelParts::card(QStringLiteral("panelCard"), parent);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(22, 18, 22, 18);
    layout->setSpacing(10);
    layout->addWidget(panelParts::title(QStringLiteral("Vente flash multiservice"), card));
    layout->addWidget(panelParts::text(
        QStringLiteral("Recherchez puis cliquez sur un service pour l’ajouter à la facture actuelle."),
        card));
    m_tileSearch =
        panelParts::searchField(QStringLiteral("Recherche instantanée dans la vente flash multiservice..."),
                                QStringLiteral("tileSearch"), card);
    layout->addWidget(m_tileSearch);
    // Stands in place of the tiles when the catalogue could not be read.
    m_tilesNote = new QLabel(card);
    m_tilesNote->setObjectName(QStringLiteral("tilesNote"));
    panelParts::showListNote(m_tilesNote, QString(), true);
    m_tilesNote->hide();
    layout->addWidget(m_tilesNote);
    auto* tilesHost = new QWidget(card);
    auto* hostLayout = new QVBoxLayout(tilesHost);
    hostLayout->setContentsMargins(0, 6, 0, 0);
    auto* grid = new ServiceTileGrid(*m_tiles, tilesHost);
    hostLayout->addWidget(grid);
    layout->addWidget(tilesHost);
    layout->addStretch(1);
    // The service is copied before addService, so the sale receives a value rather than a pointer
    // into the tiles model. A row with no tile adds nothing.
    connect(grid, &ServiceTileGrid::tileClicked, this, [this](int row) {
        if (const ServiceItem* tile = m_tiles->at(row)) {
            const ServiceItem service = *tile;
            m_sale->addService(service);
        }
    });
    connect(m_tileSearch, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_sale->search = text;
        refreshTiles();
    });
    // Services carry no barcode: Enter adds the one tile a search leaves, and does nothing else.
    panelParts::SearchEnter enter;
    enter.shown = m_tiles;
    enter.addShown = [this](int row) {
        const ServiceItem* tile = m_tiles->at(row);
        if (!tile)
            return false;
        const ServiceItem service = *tile;
        m_sale->addService(service);
        return true;
    };
    panelParts::acceptScans(m_tileSearch, nullptr, enter);
    return card;
}

QWidget* ServicesScreen::buildInvoice(QWidget* parent) {
    SaleBasketTexts texts;
    texts.title = QStringLiteral("Facture actuelle");
    texts.pickerLabel = QStringLiteral("Client sélectionné pour cette vente flash");
    texts.empty = QStringLiteral("Aucun service ajouté.");
    texts.invoiceFlag = QStringLiteral("EDITION FACTURE");
    texts.totalLabel = QStringLiteral("Total net");
    texts.confirm = QStringLiteral("Valider l’Encaissement");
    texts.linesName = QStringLiteral("invoiceLines");
    texts.totalName = QStringLiteral("invoiceTotal");
    texts.confirmName = QStringLiteral("validateSale");
    texts.minimumWidth = 380;
    // Invoice lines are keyed by the same "serviceId" property that the catalogue rows use. With
    // priceField set, prices typed in a line are passed to ServiceSale::setUnitPrice just below.
    texts.lineLook.keyProperty = QStringLiteral("serviceId");
    texts.lineLook.priceField = true;
    m_invoice = new SaleBasketCard(*m_customers, texts, parent);
    m_invoice->setFocusTarget(m_tileSearch);
    // Confirming the invoice calls validateServiceSale on the sale.
    connectSale(m_invoice, m_sale, &ServiceSale::validateServiceSale);
    connect(m_invoice->lines(), &SaleLineList::priceTyped, m_sale, &ServiceSale::setUnitPrice);
    return m_invoice;
}

void ServicesScreen::refreshTiles() {
    m_tiles->refresh();
    // The tiles model is refreshed first. The note is then shown only while the catalogue's read
    // has failed.
    m_tilesNote->setVisible(m_catalog->readFailed());
}

void ServicesScreen::refreshInvoice() {
    std::vector<SaleLine> lines;
    for (const ServiceSale::Line& line : m_sale->lines())
        lines.push_back({line.id, line.name, QString(), static_cast<double>(line.quantity) * line.price,
                         line.quantity, line.price});
    m_invoice->showSale(lines, m_sale->total(), m_sale->invoiceFlag());
}

} // namespace korivano
