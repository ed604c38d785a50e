#include "modules/services/ServicesScreen.h"

#include "core/Accounts.h"
#include "core/Format.h"
#include "frame/FlowLayout.h"
#include "modules/common/CustomerDirectory.h"
#include "modules/common/CustomerPanelWidget.h"
#include "modules/common/CustomerPickerWidget.h"
#include "modules/common/PanelParts.h"
#include "modules/common/PinnedColumn.h"
#include "modules/common/SaleBasketCard.h"
#include "modules/common/SaleIcons.h"
#include "modules/common/SalesHistory.h"
#include "modules/common/SalesHistoryWidget.h"
#include "modules/common/SearchText.h"
#include "modules/services/ServiceCatalog.h"
#include "modules/services/ServiceCatalogWidget.h"
#include "modules/services/ServiceSale.h"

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

constexpr QSize kTileSize(158, 92);

CustomerPanelTexts customerTexts() {
    return {
        QStringLiteral("Cette section sert uniquement à introduire les nouveaux clients. La sélection se "
                       "fait dans Facture actuelle."),
        QStringLiteral("Nouveau client enregistré avec succès. Il est maintenant disponible dans la liste "
                       "déroulante de la facture actuelle.")};
}

SalesHistoryTexts historyTexts() {
    return {QStringLiteral("Historique des ventes multiservice"),
            QStringLiteral("Trié par date, avec suppression groupée par case à cocher."),
            QStringLiteral("Rechercher par date, client, service ou montant..."),
            QStringLiteral("Aucune vente multiservice enregistrée."),
            QStringLiteral("Veuillez cocher au moins une vente multiservice à supprimer."),
            QStringLiteral("Supprimer {count} vente(s) de l’historique multiservice ?"),
            QStringLiteral("Historique multiservice supprimé avec succès.")};
}

// The name on at most two lines of the given width, the second elided.
QString twoLines(const QString& text, const QFontMetrics& metrics, int width) {
    const QStringList words = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString first;
    int used = 0;
    for (; used < words.size(); ++used) {
        const QString candidate = first.isEmpty() ? words[used] : first + QLatin1Char(' ') + words[used];
        if (metrics.horizontalAdvance(candidate) > width)
            break;
        first = candidate;
    }
    if (first.isEmpty()) // a single word wider than the tile
        return metrics.elidedText(text.simplified(), Qt::ElideRight, width);
    if (used == words.size())
        return first;
    return first + QLatin1Char('\n') +
           metrics.elidedText(words.mid(used).join(QLatin1Char(' ')), Qt::ElideRight, width);
}

QPushButton* stepButton(const QString& icon, const QString& objectName, const QString& id, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setProperty("serviceId", id);
    button->setProperty("stepper", true);
    button->setIcon(saleIcons::icon(icon, QColor(0x8e, 0x0e, 0x18), 14));
    button->setFixedSize(28, 28);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QString priceText(double price) {
    return price == 0 ? QString() : plainDecimal(price);
}

} // namespace

ServicesScreen::ServicesScreen(const AppContext& context, QWidget* parent)
    : QWidget(parent)
    , m_catalog(new ServiceCatalog(context, this))
    , m_customers(new CustomerDirectory(context, customerTexts(), this))
    , m_sale(new ServiceSale(context, *m_catalog, *m_customers, this))
    , m_history(new SalesHistory(context, QStringLiteral("service"), historyTexts(), this)) {
    setObjectName(QStringLiteral("servicesScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Every widget sits in one body, deleted before the logic objects it shows.
    m_body = new QWidget(this);
    outer->addWidget(m_body);
    auto* layout = new QVBoxLayout(m_body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);

    auto* saleSection = new QHBoxLayout;
    saleSection->setSpacing(18);
    saleSection->addWidget(buildTiles(m_body), 3);
    // The invoice stays in view while a long grid of tiles scrolls past it.
    saleSection->addWidget(new PinnedColumn(buildInvoice(m_body), m_body), 2);
    layout->addLayout(saleSection);

    auto* customerSection = new QHBoxLayout;
    customerSection->setSpacing(18);
    customerSection->addWidget(new CustomerPanelWidget(*m_customers, m_body), 1, Qt::AlignTop);
    // The catalogue is the owner's; a cashier's customer panel takes the whole width.
    if (context.accounts.isOwner())
        customerSection->addWidget(new ServiceCatalogWidget(*m_catalog, m_body), 1, Qt::AlignTop);
    layout->addLayout(customerSection);

    layout->addWidget(new SalesHistoryWidget(*m_history, m_body));
    layout->addStretch(1);

    connect(m_catalog, &ServiceCatalog::changed, this, &ServicesScreen::refreshTiles);
    connect(m_sale, &ServiceSale::changed, this, &ServicesScreen::refreshInvoice);
    refreshTiles();
    refreshInvoice();
}

ServicesScreen::~ServicesScreen() {
    delete m_body;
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
    m_tilesHost = new QWidget(card);
    auto* hostLayout = new QVBoxLayout(m_tilesHost);
    hostLayout->setContentsMargins(0, 6, 0, 0);
    layout->addWidget(m_tilesHost);
    layout->addStretch(1);
    connect(m_tileSearch, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_sale->search = text;
        refreshTiles();
    });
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
    auto* card = new SaleBasketCard(*m_customers, texts, parent);
    m_linesHost = card->lines();
    m_noLine = card->emptyNote();
    m_invoiceFlag = card->invoiceFlag();
    m_total = card->total();
    m_validate = card->confirmButton();
    connect(m_invoiceFlag, &QCheckBox::toggled, this, [this](bool on) { m_sale->setInvoiceFlag(on); });
    connect(m_validate, &QPushButton::clicked, this, [this] { m_sale->validateServiceSale(); });
    return card;
}

void ServicesScreen::refreshTiles() {
    // Replaced as a whole; the old tiles go later, as the click that changed
    // the catalogue may still be running in one of them.
    panelParts::keepFocusFrom(m_tiles, m_tileSearch);
    if (m_tiles) {
        m_tiles->hide();
        m_tiles->deleteLater();
    }
    m_tiles = new QWidget(m_tilesHost);
    m_tiles->setObjectName(QStringLiteral("tileGrid"));
    m_tilesHost->layout()->addWidget(m_tiles);
    auto* flow = new FlowLayout(m_tiles, 12);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const ServiceItem& s : m_sale->tiles()) {
        auto* tile = new QPushButton(m_tiles);
        tile->setObjectName(QStringLiteral("serviceTile"));
        tile->setProperty("serviceId", s.id);
        tile->setFixedSize(kTileSize);
        tile->setCursor(Qt::PointingHandCursor);
        tile->setToolTip(s.name);
        auto* inner = new QVBoxLayout(tile);
        inner->setContentsMargins(12, 10, 12, 10);
        inner->setSpacing(4);
        auto* name = new QLabel(tile);
        name->setObjectName(QStringLiteral("tileName"));
        name->setTextFormat(Qt::PlainText); // a name is shown as typed, never as markup
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        name->ensurePolished();
        name->setText(twoLines(s.name, name->fontMetrics(), kTileSize.width() - 24));
        inner->addWidget(name, 1, Qt::AlignTop);
        auto* price = new QLabel(formatMoney(s.price), tile);
        price->setObjectName(QStringLiteral("tilePrice"));
        price->setAttribute(Qt::WA_TransparentForMouseEvents);
        inner->addWidget(price);
        const ServiceItem service = s;
        connect(tile, &QPushButton::clicked, this, [this, service] { m_sale->addService(service); });
        flow->addWidget(tile);
    }
    m_tiles->show();
    m_tilesNote->setVisible(m_catalog->readFailed());
}

void ServicesScreen::rebuildLines() {
    if (m_lines) {
        m_lines->hide();
        m_lines->deleteLater();
    }
    m_lineRows.clear();
    m_lines = new QWidget(m_noLine->parentWidget());
    auto* list = new QVBoxLayout(m_lines);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(8);
    m_linesHost->addWidget(m_lines);
    for (const ServiceSale::Line& line : m_sale->lines()) {
        auto* row = new QFrame(m_lines);
        row->setObjectName(QStringLiteral("invoiceLine"));
        row->setProperty("serviceId", line.id);
        auto* grid = new QGridLayout(row);
        grid->setContentsMargins(12, 10, 12, 10);
        grid->setHorizontalSpacing(8);
        grid->setVerticalSpacing(8);
        auto* name = new QLabel(line.name, row);
        name->setObjectName(QStringLiteral("lineName"));
        name->setTextFormat(Qt::PlainText);
        name->setWordWrap(true);
        grid->addWidget(name, 0, 0, 1, 4);
        auto* amount = new QLabel(row);
        amount->setObjectName(QStringLiteral("lineAmount"));
        amount->setAlignment(Qt::AlignRight | Qt::AlignTop);
        grid->addWidget(amount, 0, 4, 1, 2);

        auto* minus = stepButton(QStringLiteral("minus"), QStringLiteral("lineMinus"), line.id, row);
        auto* quantity = new QLabel(row);
        quantity->setObjectName(QStringLiteral("lineQuantity"));
        quantity->setAlignment(Qt::AlignCenter);
        quantity->setMinimumWidth(30);
        auto* plus = stepButton(QStringLiteral("plus"), QStringLiteral("linePlus"), line.id, row);
        auto* price = new QLineEdit(row);
        price->setObjectName(QStringLiteral("linePrice"));
        price->setProperty("serviceId", line.id);
        price->setAlignment(Qt::AlignRight);
        price->setFixedWidth(110);
        auto* unit = new QLabel(QStringLiteral("Ar/u"), row);
        unit->setObjectName(QStringLiteral("lineUnit"));
        grid->addWidget(minus, 1, 0);
        grid->addWidget(quantity, 1, 1);
        grid->addWidget(plus, 1, 2);
        grid->setColumnStretch(3, 1);
        grid->addWidget(price, 1, 4);
        grid->addWidget(unit, 1, 5);
        list->addWidget(row);

        const QString id = line.id;
        connect(minus, &QPushButton::clicked, this, [this, id] { m_sale->decrement(id); });
        connect(plus, &QPushButton::clicked, this, [this, id] { m_sale->increment(id); });
        // A decimal comma is read as a point, as a French keyboard types it.
        panelParts::acceptNumbersOnly(price);
        connect(price, &QLineEdit::textEdited, this,
                [this, id](const QString& text) { m_sale->setUnitPrice(id, panelParts::typedNumber(text)); });
        connect(price, &QLineEdit::editingFinished, this, [this, price, id] {
            for (const ServiceSale::Line& l : m_sale->lines())
                if (l.id == id)
                    price->setText(priceText(l.price));
        });
        m_lineRows.push_back({id, amount, quantity, price});
    }
}

void ServicesScreen::refreshInvoice() {
    const std::vector<ServiceSale::Line>& lines = m_sale->lines();
    // The rows are kept while the same services are listed, so that typing a
    // price never loses the field under the cursor.
    bool same = lines.size() == m_lineRows.size();
    for (size_t i = 0; same && i < lines.size(); ++i)
        same = lines[i].id == m_lineRows[i].id;
    // The cashier stays where they are: a focus about to go (the validate button
    // of an emptied invoice, a line taken out) moves to the tile search, where
    // the next sale starts, instead of down the page to the customer form.
    if (lines.empty())
        panelParts::keepFocusFrom(m_validate, m_tileSearch);
    if (!same) {
        panelParts::keepFocusFrom(m_lines, m_tileSearch);
        rebuildLines();
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        const ServiceSale::Line& line = lines[i];
        LineRow& row = m_lineRows[i];
        row.amount->setText(formatMoney(static_cast<double>(line.quantity) * line.price));
        row.quantity->setText(QString::number(line.quantity));
        if (!row.price->hasFocus())
            row.price->setText(priceText(line.price));
    }
    m_noLine->setVisible(lines.empty());
    if (m_lines)
        m_lines->setVisible(!lines.empty());
    {
        const QSignalBlocker block(m_invoiceFlag);
        m_invoiceFlag->setChecked(m_sale->invoiceFlag());
    }
    m_total->setText(formatMoney(m_sale->total()));
    m_validate->setEnabled(!lines.empty());
}

} // namespace korivano
