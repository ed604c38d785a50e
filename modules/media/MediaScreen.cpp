#include "modules/media/MediaScreen.h"

#include "core/Accounts.h"
#include "core/Format.h"
#include "frame/FlowLayout.h"
#include "modules/common/ColumnFit.h"
#include "modules/common/CustomerDirectory.h"
#include "modules/common/CustomerPanelWidget.h"
#include "modules/common/CustomerPickerWidget.h"
#include "modules/common/PanelParts.h"
#include "modules/common/PinnedColumn.h"
#include "modules/common/SaleBasketCard.h"
#include "modules/common/SaleIcons.h"
#include "modules/common/SalesHistory.h"
#include "modules/common/SalesHistoryWidget.h"
#include "modules/media/AddMediaDialog.h"
#include "modules/media/MediaCardDelegate.h"
#include "modules/media/MediaCardModel.h"
#include "modules/media/MediaCatalog.h"
#include "modules/media/MediaImport.h"
#include "modules/media/MediaPacks.h"
#include "modules/media/MediaSale.h"
#include "modules/media/PosterCache.h"
#include "modules/media/RentalDesk.h"
#include "modules/media/RentalHistory.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace korivano {

const QString MediaScreen::moduleId = QStringLiteral("videoclub");

namespace {

constexpr int kRentalRowHeight = 64; // a name on two lines and the phone under it

// The tabs read as the navigation buttons do: light on the dark page, the current one in the accent red.
const QString kTabStyle =
    QStringLiteral("QTabBar::tab { background: rgba(255,255,255,0.08); color: #f3e9ea; border: 1px solid "
                   "rgba(255,255,255,0.18);"
                   " border-radius: 8px; padding: 8px 16px; margin-right: 8px; font-weight: 600; }"
                   "QTabBar::tab:selected { background: #d32f2f; border-color: #e2574c; color: white; }"
                   "QTabBar::tab:hover:!selected { background: rgba(255,255,255,0.16); }");

CustomerPanelTexts customerTexts() {
    CustomerPanelTexts texts;
    texts.heading = QStringLiteral("Informations clients / locataires");
    texts.explanation = QStringLiteral("La même fiche client est utilisable dans Location et Vente.");
    texts.created = QStringLiteral("Nouveau client enregistré et disponible pour la location et la vente.");
    texts.formHeading.clear();
    texts.emptyList.clear();
    return texts;
}

SalesHistoryTexts historyTexts() {
    return {QStringLiteral("Historique des ventes films, dessins animés, clips et packs"),
            QStringLiteral("Historique propre à la vente, séparé des locations."),
            QStringLiteral("Rechercher par date, client, titre, pack ou montant..."),
            QStringLiteral("Aucune vente enregistrée."),
            QStringLiteral("Veuillez cocher au moins une vente à supprimer."),
            QStringLiteral("Supprimer {count} vente(s) de l’historique ?"),
            QStringLiteral("Historique des ventes sélectionné supprimé.")};
}

SalesHistoryOptions historyOptions() {
    SalesHistoryOptions options;
    options.category = QStringLiteral("VENTE FILMS, DESSINS ANIMÉS & CLIPS");
    options.invoiceColumn = true;
    options.trimmedSearch = false;
    return options;
}

QPushButton* button(const QString& text, const QString& objectName, QWidget* parent,
                    const char* look = "accent") {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    if (look)
        b->setProperty(look, true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QLabel* plain(const QString& text, const QString& objectName, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText); // titles and names are shown as typed, never as markup
    label->setWordWrap(true);
    return label;
}

// The look of the rental and sale lines: a detail under the title, the
// amount level with it.
SaleLineLook lineLook() {
    SaleLineLook look;
    look.margins = {12, 8, 8, 8};
    look.horizontalSpacing = -1;
    look.verticalSpacing = -1;
    look.listSpacing = 6;
    look.amountAtTop = false;
    look.detailName = QStringLiteral("lineDetail");
    return look;
}

// Two lines in a cell (renter and phone, title and language), the first one
// wrapped when its column is narrow, and the "Clôturer" button.
class RentalCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QString second = index.data(RentalHistory::kSecondLineRole).toString();
        if (second.isEmpty() && index.column() != RentalHistory::Action)
            return QStyledItemDelegate::sizeHint(option, index);
        const QFontMetrics& metrics = option.fontMetrics;
        const QString first = index.data().toString();
        if (index.column() == RentalHistory::Action)
            return {metrics.horizontalAdvance(first) + 2 * kButtonPadding + 12, kRentalRowHeight};
        int width = std::max(metrics.horizontalAdvance(first), metrics.horizontalAdvance(second));
        int height = 2 * metrics.lineSpacing();
        if ((option.features & QStyleOptionViewItem::WrapText) && option.rect.isValid()) {
            const QRect wrapped = firstLine(metrics, option.rect, first);
            width = std::max(wrapped.width(), metrics.horizontalAdvance(second));
            height = wrapped.height() + metrics.lineSpacing();
        }
        return {width + 16, height + 12};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (index.column() == RentalHistory::Action && index.data(RentalHistory::kActiveRole).toBool()) {
            // Drawn as the other secondary buttons on a white card.
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            const QString text = index.data().toString();
            const int width = option.fontMetrics.horizontalAdvance(text) + 2 * kButtonPadding;
            const QRectF button(option.rect.left() + 6.5, option.rect.center().y() - 14.5,
                                std::min(width, option.rect.width() - 12), 29);
            const bool hover = option.state & QStyle::State_MouseOver;
            painter->setPen(hover ? QColor(0xe6, 0xa6, 0xaa) : QColor(0xe0, 0xd2, 0xd3));
            painter->setBrush(hover ? QColor(0xff, 0xf0, 0xf0) : QColor(Qt::white));
            painter->drawRoundedRect(button, 8, 8);
            QFont bold = option.font;
            bold.setBold(true);
            painter->setFont(bold);
            painter->setPen(QColor(0x3a, 0x10, 0x14));
            painter->drawText(button, Qt::AlignCenter, text);
            painter->restore();
            return;
        }
        const QString second = index.data(RentalHistory::kSecondLineRole).toString();
        if (second.isEmpty()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        opt.text.clear();
        const QWidget* w = option.widget;
        (w ? w->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
        painter->save();
        const QRect r = option.rect.adjusted(8, 6, -8, -6);
        const QFontMetrics& metrics = option.fontMetrics;
        const QRect first = firstLine(metrics, option.rect, index.data().toString());
        const int top = r.top() + std::max(0, (r.height() - first.height() - metrics.lineSpacing()) / 2);
        painter->setPen(QColor(0x1a, 0x1a, 0x1a));
        painter->drawText(QRect(r.left(), top, r.width(), first.height()), Qt::AlignLeft | Qt::TextWordWrap,
                          index.data().toString());
        painter->setPen(QColor(0x7a, 0x6e, 0x6f));
        painter->drawText(QRect(r.left(), top + first.height(), r.width(), metrics.lineSpacing()),
                          Qt::AlignLeft, metrics.elidedText(second, Qt::ElideRight, r.width()));
        painter->restore();
    }

private:
    static constexpr int kButtonPadding = 12;

    static QRect firstLine(const QFontMetrics& metrics, const QRect& cell, const QString& text) {
        return metrics.boundingRect(QRect(0, 0, cell.width() - 16, 10000), Qt::AlignLeft | Qt::TextWordWrap,
                                    text);
    }
};

} // namespace

MediaScreen::MediaScreen(const AppContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_catalog(new MediaCatalog(context, this))
    , m_packs(new MediaPacks(context, this))
    , m_customers(new CustomerDirectory(context, customerTexts(), this))
    , m_desk(new RentalDesk(context, *m_catalog, *m_customers, this))
    , m_sale(new MediaSale(context, *m_packs, *m_customers, this))
    , m_rentals(new RentalHistory(context, *m_catalog, this))
    , m_history(
          new SalesHistory(context, QStringLiteral("videoclub"), historyTexts(), historyOptions(), this))
    , m_posters(std::make_unique<PosterCache>([this](qint64 id) { return m_catalog->posterData(id); },
                                              MediaCardDelegate::kPosterBox))
    , m_body(this, 14) {
    setObjectName(QStringLiteral("mediaScreen"));
    m_ownerActionsAllowed = context.accounts.isOwner();
    m_rentalCards = new MediaCardModel(MediaCardModel::View::Rental, *m_catalog, m_desk, this);
    m_saleCards = new MediaCardModel(MediaCardModel::View::Sale, *m_catalog, nullptr, this);

    QVBoxLayout* layout = m_body.layout();
    layout->addWidget(buildHeader(m_body.widget()));

    m_pages = new QStackedWidget(m_body.widget());
    auto* cataloguePage = new QWidget(m_pages);
    auto* catalogueLayout = new QVBoxLayout(cataloguePage);
    catalogueLayout->setContentsMargins(0, 0, 0, 0);
    catalogueLayout->setSpacing(14);
    m_subTabs = new QTabBar(cataloguePage);
    m_subTabs->setObjectName(QStringLiteral("mediaSubTabs"));
    m_subTabs->addTab(QStringLiteral("Location"));
    m_subTabs->addTab(QStringLiteral("Vente"));
    m_subTabs->setDrawBase(false);
    m_subTabs->setExpanding(false);
    m_subTabs->setCursor(Qt::PointingHandCursor);
    m_subTabs->setStyleSheet(kTabStyle);
    catalogueLayout->addWidget(m_subTabs);
    m_subPages = new QStackedWidget(cataloguePage);
    m_subPages->addWidget(buildRentalPage(m_subPages));
    m_subPages->addWidget(buildSalePage(m_subPages));
    catalogueLayout->addWidget(m_subPages);
    catalogueLayout->addStretch(1);
    m_pages->addWidget(cataloguePage);
    m_pages->addWidget(buildRentalsTab(m_pages));
    layout->addWidget(m_pages);
    layout->addStretch(1);

    connect(m_tabs, &QTabBar::currentChanged, this, &MediaScreen::showTab);
    connect(m_subTabs, &QTabBar::currentChanged, this, &MediaScreen::showSubTab);
    connect(m_catalog, &MediaCatalog::countsChanged, this, &MediaScreen::refreshTabs);
    connect(m_catalog, &MediaCatalog::rowsChanged, this, [this] { m_posters->clear(); });
    connect(m_desk, &RentalDesk::changed, this, &MediaScreen::refreshRentalBasket);
    connect(m_customers, &CustomerDirectory::changed, this, &MediaScreen::refreshRentalBasket);
    connect(m_sale, &MediaSale::changed, this, &MediaScreen::refreshSaleBasket);
    connect(m_packs, &MediaPacks::changed, this, &MediaScreen::refreshPacks);
    connect(m_rentals, &RentalHistory::modelReset, this, &MediaScreen::refreshRentals);
    connect(m_rentals, &RentalHistory::ticksChanged, this, &MediaScreen::refreshRentals);
    refreshTabs();
    refreshRentalBasket();
    refreshSaleBasket();
    refreshPacks();
    showTab(0);
    showSubTab(0);
}

MediaScreen::~MediaScreen() {
    delete m_addDialog; // a window of its own, not in the body
}

QWidget* MediaScreen::buildHeader(QWidget* parent) {
    auto* header = new QWidget(parent);
    // The tabs and the owner's actions on one line when the page is wide enough,
    // on two when it is not: a flow decides at every width, whatever tab is shown.
    auto* row = new FlowLayout(header, 10);
    row->setContentsMargins(0, 0, 0, 0);
    m_tabs = new QTabBar(header);
    m_tabs->setObjectName(QStringLiteral("mediaTabs"));
    m_tabs->addTab(QStringLiteral("Location ou vente film && dessins animés && clip")); // && shows one &
    m_tabs->addTab(QString());
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    // Every tab whole, never behind scroll arrows: the header goes on two lines instead.
    m_tabs->setUsesScrollButtons(false);
    m_tabs->setElideMode(Qt::ElideNone);
    m_tabs->setCursor(Qt::PointingHandCursor);
    m_tabs->setStyleSheet(kTabStyle);
    row->addWidget(m_tabs);
    m_ownerBar = new QWidget(header);
    m_ownerBar->setObjectName(QStringLiteral("ownerActions"));
    m_ownerActions = new QHBoxLayout(m_ownerBar);
    m_ownerActions->setContentsMargins(0, 0, 0, 0);
    m_ownerActions->setSpacing(8);
    // Quieter buttons for the list actions, the accent for the everyday one.
    auto* importTemplate =
        button(QStringLiteral("Modèle import"), QStringLiteral("importTemplateButton"), m_ownerBar, "ghost");
    auto* importFile = button(QStringLiteral("Importer TXT / Excel"), QStringLiteral("importFileButton"),
                              m_ownerBar, "ghost");
    auto* add =
        button(QStringLiteral("+ Ajouter au catalogue"), QStringLiteral("addMediaButton"), m_ownerBar);
    m_ownerActions->addWidget(importTemplate);
    m_ownerActions->addWidget(importFile);
    m_ownerActions->addWidget(add);
    connect(importTemplate, &QPushButton::clicked, this,
            [this] { MediaImport(m_context).downloadImportTemplate(); });
    connect(importFile, &QPushButton::clicked, this, [this] { MediaImport(m_context).importMediaFile(); });
    row->addWidget(m_ownerBar);
    connect(add, &QPushButton::clicked, this, [this] {
        if (!m_addDialog)
            m_addDialog = new AddMediaDialog(*m_catalog, window());
        m_addDialog->open();
    });
    return header;
}

namespace {
// A stack as tall as the page it shows, not as its tallest page.
void showPage(QStackedWidget* stack, int index) {
    for (int i = 0; i < stack->count(); ++i)
        stack->widget(i)->setSizePolicy(QSizePolicy::Preferred,
                                        i == index ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    stack->setCurrentIndex(index);
    stack->updateGeometry();
}
} // namespace

void MediaScreen::fitHeader() {
    // A tab bar not on show, or not styled yet, does not tell its layout that it grew: say it.
    m_tabs->ensurePolished();
    if (const int whole = m_tabs->sizeHint().width(); m_tabs->minimumWidth() != whole)
        m_tabs->setMinimumWidth(whole);
}

void MediaScreen::showTab(int tab) {
    if (m_tabs->currentIndex() != tab)
        m_tabs->setCurrentIndex(tab);
    showPage(m_pages, tab);
    m_ownerBar->setVisible(m_ownerActionsAllowed && tab == 0);
    fitHeader();
    if (tab == 1)
        m_rentals->ensureLoaded();
}

void MediaScreen::showSubTab(int subTab) {
    if (m_subTabs->currentIndex() != subTab)
        m_subTabs->setCurrentIndex(subTab);
    showPage(m_subPages, subTab);
}

void MediaScreen::refreshTabs() {
    m_tabs->setTabText(1, QStringLiteral("Locations en cours (%1)").arg(m_catalog->activeRentals()));
    fitHeader();
}

QListView* MediaScreen::catalogueView(MediaCardModel* model, bool posters, QWidget* parent) {
    auto* view = new QListView(parent);
    view->setObjectName(posters ? QStringLiteral("rentalCatalogue") : QStringLiteral("saleCatalogue"));
    view->setModel(model);
    view->setItemDelegate(new MediaCardDelegate(posters ? m_posters.get() : nullptr, view));
    view->setViewMode(QListView::IconMode);
    view->setFlow(QListView::LeftToRight);
    view->setWrapping(true);
    view->setResizeMode(QListView::Adjust);
    view->setMovement(QListView::Static);
    view->setUniformItemSizes(true);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setMouseTracking(true);
    view->setCursor(Qt::PointingHandCursor);
    view->setFrameShape(QFrame::NoFrame);
    const QSize card = posters ? MediaCardDelegate::kRentalCard : MediaCardDelegate::kSaleCard;
    view->setGridSize(card);
    view->setMinimumWidth(card.width() * 2 + 24);
    view->setFixedHeight(card.height() * 2 + 8);
    return view;
}

QVBoxLayout* MediaScreen::buildCataloguePage(QWidget* page, const QString& title, const QString& text,
                                             const QString& searchName, MediaCardModel* cards,
                                             QWidget* basket, std::function<void(const MediaRow&)> pick) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    auto* top = new QHBoxLayout;
    top->setSpacing(14);
    QFrame* card = panelParts::card(QStringLiteral("panelCard"), page);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(22, 18, 22, 18);
    cardLayout->setSpacing(10);
    cardLayout->addWidget(panelParts::title(title, card));
    cardLayout->addWidget(panelParts::text(text, card));
    auto* search = panelParts::searchField(
        QStringLiteral("Rechercher par titre, catégorie, langue ou prix..."), searchName, card);
    cardLayout->addWidget(search);
    QListView* view = catalogueView(cards, cards == m_rentalCards, card);
    cardLayout->addWidget(view);
    top->addWidget(card, 3);
    top->addWidget(new PinnedColumn(basket, page), 2);
    layout->addLayout(top);

    connect(search, &QLineEdit::textChanged, cards, &MediaCardModel::setSearch);
    connect(view, &QListView::clicked, this, [this, cards, pick](const QModelIndex& index) {
        if (const MediaRow* media = m_catalog->find(cards->idAt(index.row())))
            pick(*media);
    });
    return layout;
}

QWidget* MediaScreen::buildRentalPage(QWidget* parent) {
    auto* page = new QWidget(parent);
    QVBoxLayout* layout = buildCataloguePage(
        page, QStringLiteral("Choix du média à louer"),
        QStringLiteral("Un titre déjà loué reste disponible pour une autre copie et un autre client."),
        QStringLiteral("rentalSearch"), m_rentalCards, buildRentalBasket(page),
        [this](const MediaRow& media) { m_desk->toggleMedia(media); });
    layout->addWidget(new CustomerPanelWidget(*m_customers, page));
    return page;
}

QWidget* MediaScreen::buildRentalBasket(QWidget* parent) {
    QFrame* card = panelParts::card(QStringLiteral("invoiceCard"), parent);
    card->setMinimumWidth(330);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(22, 18, 22, 18);
    layout->setSpacing(10);
    layout->addWidget(panelParts::title(QStringLiteral("Location en cours"), card));
    layout->addWidget(panelParts::text(QStringLiteral("Panier de location multi-médias"), card));
    layout->addWidget(panelParts::subTitle(QStringLiteral("Locataire"), card));
    m_renter = new QComboBox(card);
    m_renter->setObjectName(QStringLiteral("renterChoice"));
    layout->addWidget(m_renter);
    m_renterAddress = plain(QString(), QStringLiteral("renterAddress"), card);
    layout->addWidget(m_renterAddress);
    layout->addWidget(
        panelParts::subTitle(QStringLiteral("Durée prévue pour tous les médias (jours)"), card));
    m_days = new QLineEdit(card);
    m_days->setObjectName(QStringLiteral("rentalDays"));
    m_days->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,5}([.,][0-9]{0,3})?")), m_days));
    layout->addWidget(m_days);
    m_selectionHead = new QLabel(card);
    m_selectionHead->setObjectName(QStringLiteral("selectionHead"));
    layout->addWidget(m_selectionHead);
    auto* lines = new QWidget(card);
    auto* linesLayout = new QVBoxLayout(lines);
    linesLayout->setContentsMargins(0, 0, 0, 0);
    auto* empty = new QLabel(QStringLiteral("Aucun média ajouté."), lines);
    empty->setObjectName(QStringLiteral("invoiceEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setMinimumHeight(60);
    linesLayout->addWidget(empty);
    SaleLineLook look = lineLook();
    look.steppers = false;
    look.removeName = QStringLiteral("removeRentalLine");
    m_rentalLines = new SaleLineList(look, lines);
    m_rentalLines->setEmptyNote(empty);
    linesLayout->addWidget(m_rentalLines);
    layout->addWidget(lines);
    layout->addWidget(panelParts::totalBox(QStringLiteral("Total location"), QStringLiteral("rentalTotal"),
                                           m_rentalTotal, card));
    m_confirmRental = button(QStringLiteral("Valider la Location"), QStringLiteral("confirmRental"), card);
    layout->addWidget(m_confirmRental);
    layout->addStretch(1);

    connect(m_renter, &QComboBox::activated, this, [this](int index) {
        const QVariant id = m_renter->itemData(index);
        m_desk->chooseRenter(id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt);
    });
    connect(m_days, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_desk->setDaysEntry(panelParts::typedNumber(text)); });
    connect(m_days, &QLineEdit::editingFinished, this, [this] {
        if (m_days->text().isEmpty() || rentalDaysFrom(panelParts::typedNumber(m_days->text())) == 1)
            m_desk->setDaysEntry(QStringLiteral("1"));
        refreshRentalBasket();
    });
    connect(m_confirmRental, &QPushButton::clicked, this, [this] { m_desk->confirmRental(); });
    connect(m_rentalLines, &SaleLineList::removed, this,
            [this](const QString& key) { m_desk->removeMedia(key.toLongLong()); });
    return card;
}

void MediaScreen::refreshRentalBasket() {
    {
        const QSignalBlocker block(m_renter);
        m_renter->clear();
        m_renter->addItem(QStringLiteral("Choisir un locataire"));
        int current = 0;
        for (const Customer& c : m_customers->customers()) {
            m_renter->addItem(customerLabel(c), c.id.value_or(0));
            if (c.id == m_desk->renterId())
                current = m_renter->count() - 1;
        }
        m_renter->setCurrentIndex(current);
        QString address;
        for (const Customer& c : m_customers->customers())
            if (c.id == m_desk->renterId())
                address = c.address;
        m_renterAddress->setText(address);
        m_renterAddress->setVisible(!address.isEmpty());
    }
    if (!m_days->hasFocus())
        m_days->setText(m_desk->daysEntry());

    const auto& basket = m_desk->rentalBasket();
    m_selectionHead->setText(QStringLiteral("Sélection (%1)").arg(basket.size()));
    const double days = m_desk->rentalDays();
    std::vector<SaleLine> lines;
    for (const RentalDesk::Entry& e : basket)
        lines.push_back({QString::number(e.id), e.title, mediaDetail(e.category, e.language, QString()),
                         e.rentalPrice * days, 1, e.rentalPrice});
    m_rentalLines->setLines(lines);
    m_rentalTotal->setText(formatMoney(m_desk->total()));
    m_confirmRental->setEnabled(m_desk->canConfirm());
}

QWidget* MediaScreen::buildSalePage(QWidget* parent) {
    auto* page = new QWidget(parent);
    QVBoxLayout* layout =
        buildCataloguePage(page, QStringLiteral("Films, dessins animés et clips"),
                           QStringLiteral("Le catalogue est exactement le même que dans Location."),
                           QStringLiteral("saleSearch"), m_saleCards, buildSaleBasket(page),
                           [this](const MediaRow& media) { m_sale->addMedia(media); });
    layout->addWidget(buildPackPanel(page));
    layout->addWidget(new SalesHistoryWidget(*m_history, page));
    return page;
}

QWidget* MediaScreen::buildSaleBasket(QWidget* parent) {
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
    SaleLineList* lines = m_saleBasket->lines();
    connect(lines, &SaleLineList::increased, m_sale, &MediaSale::increment);
    connect(lines, &SaleLineList::decreased, m_sale, &MediaSale::decrement);
    connect(m_saleBasket->invoiceFlag(), &QCheckBox::toggled, this,
            [this](bool on) { m_sale->setInvoiceFlag(on); });
    connect(m_saleBasket->confirmButton(), &QPushButton::clicked, this,
            [this] { m_sale->confirmMediaSale(); });
    return m_saleBasket;
}

void MediaScreen::refreshSaleBasket() {
    std::vector<SaleLine> lines;
    for (const MediaSale::Line& line : m_sale->saleBasket())
        lines.push_back({line.key, line.label, line.detail,
                         line.unitPrice * static_cast<double>(line.quantity), line.quantity, line.unitPrice});
    m_saleBasket->showSale(lines, m_sale->total(), m_sale->invoiceFlag());
}

QWidget* MediaScreen::buildPackPanel(QWidget* parent) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("packPanel"));
    QFrame* card = nullptr;
    QVBoxLayout* layout = panelParts::fillWithCard(panel, card);
    layout->addWidget(panelParts::title(QStringLiteral("Packs disponibles"), card));
    layout->addWidget(panelParts::subTitle(QStringLiteral("Nouvelle formule pack"), card));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(4);
    m_packName = new QLineEdit(card);
    m_packName->setObjectName(QStringLiteral("packName"));
    m_packName->setPlaceholderText(QStringLiteral("Nom du pack"));
    m_packCount = new QLineEdit(card);
    m_packCount->setObjectName(QStringLiteral("packCount"));
    m_packGenre = new QComboBox(card);
    m_packGenre->setObjectName(QStringLiteral("packGenre"));
    m_packGenre->addItems(genreList);
    m_packOther = new QLineEdit(card);
    m_packOther->setObjectName(QStringLiteral("packOtherGenres"));
    m_packOther->setPlaceholderText(QStringLiteral("Ex. Comédie, romance, aventure"));
    m_packPrice = new QLineEdit(card);
    m_packPrice->setObjectName(QStringLiteral("packPrice"));
    for (QLineEdit* number : {m_packCount, m_packPrice})
        number->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,12}")), number));
    grid->addWidget(m_packName, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Nombre de films dans le pack"), card), 0, 1);
    grid->addWidget(m_packCount, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Genre du pack"), card), 0, 2);
    grid->addWidget(m_packGenre, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Autres catégories (plusieurs possibles)"), card), 2, 0);
    grid->addWidget(m_packOther, 3, 0);
    grid->addWidget(new QLabel(QStringLiteral("Prix du pack (Ar)"), card), 2, 1);
    grid->addWidget(m_packPrice, 3, 1);
    auto* save = button(QStringLiteral("Ajouter le pack"), QStringLiteral("addPack"), card);
    grid->addWidget(save, 3, 2);
    for (int c = 0; c < 3; ++c)
        grid->setColumnStretch(c, 1);
    layout->addLayout(grid);
    auto* listHost = new QWidget(card);
    m_packList = new QVBoxLayout(listHost);
    m_packList->setContentsMargins(0, 6, 0, 0);
    m_noPack = new QLabel(QStringLiteral("Aucun pack créé."), listHost);
    m_noPack->setObjectName(QStringLiteral("emptyText"));
    m_packList->addWidget(m_noPack);
    layout->addWidget(listHost);

    const auto bind = [this](QLineEdit* edit, QString MediaPacks::Form::*member) {
        connect(edit, &QLineEdit::textEdited, this, [this, edit, member](const QString& text) {
            m_packs->form.*member = text;
            panelParts::markInvalid(edit, false);
        });
    };
    bind(m_packName, &MediaPacks::Form::name);
    bind(m_packCount, &MediaPacks::Form::filmCount);
    bind(m_packOther, &MediaPacks::Form::otherGenres);
    bind(m_packPrice, &MediaPacks::Form::price);
    connect(m_packGenre, &QComboBox::currentTextChanged, this,
            [this](const QString& text) { m_packs->form.genre = text; });
    connect(save, &QPushButton::clicked, this, [this] {
        using F = MediaPacks::FormField;
        const F problem = m_packs->formProblem();
        panelParts::markInvalid(m_packName, problem == F::Name);
        panelParts::markInvalid(m_packCount, problem == F::FilmCount);
        panelParts::markInvalid(m_packPrice, problem == F::Price);
        if (problem == F::None)
            m_packs->addPack();
    });
    return panel;
}

void MediaScreen::refreshPacks() {
    const MediaPacks::Form& form = m_packs->form;
    const auto put = [](QLineEdit* edit, const QString& text) {
        if (edit->text() != text)
            edit->setText(text);
    };
    put(m_packName, form.name);
    put(m_packCount, form.filmCount);
    put(m_packOther, form.otherGenres);
    put(m_packPrice, form.price.trimmed().toLongLong() == 0 ? QString() : form.price);
    {
        const QSignalBlocker block(m_packGenre);
        m_packGenre->setCurrentText(form.genre);
    }
    if (m_packListBox) {
        m_packListBox->hide();
        m_packListBox->deleteLater();
    }
    m_packListBox = new QWidget(m_noPack->parentWidget());
    auto* list = new QGridLayout(m_packListBox);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(8);
    int i = 0;
    for (const MediaPack& pack : m_packs->packs()) {
        auto* row = new QFrame(m_packListBox);
        row->setObjectName(QStringLiteral("invoiceLine"));
        auto* grid = new QGridLayout(row);
        grid->setContentsMargins(12, 8, 8, 8);
        grid->addWidget(plain(pack.name, QStringLiteral("lineName"), row), 0, 0);
        grid->addWidget(plain(packDetail(pack), QStringLiteral("lineDetail"), row), 1, 0);
        auto* price = new QLabel(formatMoney(pack.price), row);
        price->setObjectName(QStringLiteral("lineAmount"));
        grid->addWidget(price, 0, 1, Qt::AlignRight);
        auto* toSale =
            button(QStringLiteral("Ajouter à la vente"), QStringLiteral("packToSale"), row, "secondary");
        grid->addWidget(toSale, 1, 1);
        auto* remove = panelParts::stepButton(QStringLiteral("trash"), QStringLiteral("deletePack"), row);
        grid->addWidget(remove, 0, 2, 2, 1, Qt::AlignVCenter);
        grid->setColumnStretch(0, 1);
        list->addWidget(row, i / 2, i % 2);
        ++i;
        const MediaPack copy = pack;
        connect(toSale, &QPushButton::clicked, this, [this, copy] { m_sale->addPack(copy); });
        const qint64 id = pack.id.value_or(0);
        connect(remove, &QPushButton::clicked, this, [this, id] { m_packs->deletePack(id); });
    }
    m_packList->addWidget(m_packListBox);
    m_noPack->setVisible(m_packs->packs().empty());
}

QWidget* MediaScreen::buildRentalsTab(QWidget* parent) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("rentalsPanel"));
    QFrame* card = nullptr;
    QVBoxLayout* layout = panelParts::fillWithCard(panel, card);
    auto* head = new QHBoxLayout;
    auto* headings = new QVBoxLayout;
    headings->addWidget(panelParts::title(QStringLiteral("Locations en cours et historique"), card));
    headings->addWidget(panelParts::text(
        QStringLiteral("Plusieurs clients peuvent louer simultanément le même titre."), card));
    head->addLayout(headings, 1);
    m_deleteRentals =
        button(QStringLiteral("Supprimer sélection"), QStringLiteral("deleteRentals"), card, "danger");
    head->addWidget(m_deleteRentals, 0, Qt::AlignTop);
    layout->addLayout(head);
    m_rentalPages = new QStackedWidget(card);
    m_rentalTable = new QTableView(m_rentalPages);
    m_rentalTable->setObjectName(QStringLiteral("rentalTable"));
    m_rentalTable->setModel(m_rentals);
    m_rentalTable->setItemDelegate(new RentalCellDelegate(m_rentalTable));
    m_rentalTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_rentalTable->verticalHeader()->setDefaultSectionSize(kRentalRowHeight);
    m_rentalTable->verticalHeader()->hide();
    QHeaderView* columns = m_rentalTable->horizontalHeader();
    columns->setHighlightSections(false);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_rentalTable->setSelectionMode(QAbstractItemView::NoSelection);
    m_rentalTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rentalTable->setShowGrid(false);
    m_rentalTable->setAlternatingRowColors(true);
    m_rentalTable->setWordWrap(false);
    m_rentalTable->setFocusPolicy(Qt::NoFocus);
    m_rentalTable->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    new ColumnFit(m_rentalTable, {RentalHistory::Tick, RentalHistory::Status, RentalHistory::RentDate,
                                  RentalHistory::ReturnDate, RentalHistory::Action});
    m_rentalPages->addWidget(m_rentalTable);
    auto* empty = new QLabel(QStringLiteral("Aucune location enregistrée."), m_rentalPages);
    empty->setObjectName(QStringLiteral("rentalsEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    m_rentalPages->addWidget(empty);
    layout->addWidget(m_rentalPages);
    layout->addStretch(1);
    connect(m_deleteRentals, &QPushButton::clicked, this, [this] { m_rentals->deleteCheckedRentals(); });
    connect(m_rentalTable, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == RentalHistory::Action && index.data(RentalHistory::kActiveRole).toBool())
            m_rentals->closeRental(m_rentals->idAt(index.row()));
    });
    refreshRentals();
    return panel;
}

void MediaScreen::refreshRentals() {
    m_deleteRentals->setEnabled(m_rentals->tickedCount() > 0);
    const int rows = m_rentals->rowCount();
    m_rentalPages->setCurrentIndex(rows == 0 ? 1 : 0);
    const int header = m_rentalTable->horizontalHeader()->sizeHint().height();
    m_rentalPages->setFixedHeight(rows == 0 ? 90 : header + std::min(rows, 12) * kRentalRowHeight + 4);
}

} // namespace korivano
