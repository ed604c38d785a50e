/*
 * Builds the sale page: the shared catalogue beside a SaleBasketCard, then the packs panel and the
 * media sales history. A click on a media adds it to MediaSale. MediaSale's changed signal makes
 * refreshSaleBasket redraw the card from the sale's lines, total and invoice flag. buildSaleBasket
 * has to set m_saleBasket before the refresh and before setFocusTarget, which is why it runs
 * inside the buildCatalogue call.
 */
#include "modules/media/MediaSalePage.h"

#include "modules/common/SaleBasketCard.h"
#include "modules/common/SalesHistoryWidget.h"
#include "modules/common/logic/CustomerDirectory.h"
#include "modules/media/MediaPacksPanel.h"
#include "modules/media/logic/MediaCatalog.h"
#include "modules/media/logic/MediaSale.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korivano {

MediaSalePage::MediaSalePage(MediaCatalog& catalog, MediaCardModel& cards, MediaSale& sale, MediaPacks& packs,
                             CustomerDirectory& customers, SalesHistory& history, QWidget* parent)
    : MediaCataloguePage(catalog, parent)
    , m_sale(&sale)
    , m_customers(&customers) {
    QWidget* page = this;
    // No poster cache and a single callback are passed. Every click adds one more of the media to
    // the sale.
    QVBoxLayout* layout =
        buildCatalogue(QStringLiteral("Films, dessins animés et clips"),
                       QStringLiteral("Le catalogue est exactement le même que dans Location."),
                       QStringLiteral("saleSearch"), &cards, nullptr, buildSaleBasket(page),
                       [this](const MediaRow& media) { m_sale->addMedia(media); });
    m_saleBasket->setFocusTarget(m_search); // the next sale starts with a scan
    layout->addWidget(new MediaPacksPanel(packs, sale, page));
    layout->addWidget(new SalesHistoryWidget(history, page));
    connect(m_sale, &MediaSale::changed, this, &MediaSalePage::refreshSaleBasket);
    refreshSaleBasket();
}

QWidget* MediaSalePage::buildSaleBasket(QWidget* parent) {
    SaleBasketTexts texts;
    texts.title = QStringLiteral("Vente flash");
    texts.pickerLabel = QStringLiteral("Client");
    texts.empty = QStringLiteral("Aucun article ajouté.");
    texts.invoiceFlag = QStringLiteral("ÉDITION FACTURE");
    texts.totalLabel = QStringLiteral("Total");
    texts.confirm = QStringLiteral("Confirmer la vente");
    texts.linesName = QStringLiteral("saleLines");
    texts.totalName = QStringLiteral("saleTotal");
    texts.confirmName = QStringLiteral("confirmSale");
    texts.minimumWidth = 330;
    texts.lineLook = lineLook();
    m_saleBasket = new SaleBasketCard(*m_customers, texts, parent);
    // Ties the card's confirmation to MediaSale::confirmMediaSale on this page's sale.
    connectSale(m_saleBasket, m_sale, &MediaSale::confirmMediaSale);
    return m_saleBasket;
}

void MediaSalePage::refreshSaleBasket() {
    std::vector<SaleLine> lines;
    // Each sale line becomes a basket line whose amount is unit price × quantity. For example 2 ×
    // 9.99 gives 19.98.
    for (const MediaSale::Line& line : m_sale->saleBasket())
        lines.push_back({line.key, line.label, line.detail,
                         line.unitPrice * static_cast<double>(line.quantity), line.quantity, line.unitPrice});
    m_saleBasket->showSale(lines, m_sale->total(), m_sale->invoiceFlag());
}

} // namespace korivano
