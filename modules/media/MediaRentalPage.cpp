/*
 * Builds the rental page: the shared catalogue with a rental basket card beside it and the
 * customer panel below. The rental state lives in RentalDesk, and the renter list comes from
 * CustomerDirectory. The widgets pass each user action to the desk: toggling a media, choosing the
 * renter, typing the days, removing a line and confirming. refreshRentalBasket then redraws the
 * whole card from the desk whenever the desk or the customer list emits changed. buildRentalBasket
 * has to create the widgets before any refresh, so the constructor calls it inside
 * buildCatalogue's argument list and refreshes once at the end.
 */
#include "modules/media/MediaRentalPage.h"

#include "core/Format.h"
#include "frame/OpenBasket.h"
#include "modules/common/CustomerPanelWidget.h"
#include "modules/common/CustomerPickerWidget.h"
#include "modules/common/PanelParts.h"
#include "modules/common/logic/CustomerDirectory.h"
#include "modules/media/logic/MediaCatalog.h"
#include "modules/media/logic/RentalDesk.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace korivano {

MediaRentalPage::MediaRentalPage(MediaCatalog& catalog, MediaCardModel& cards, PosterCache& posters,
                                 RentalDesk& desk, CustomerDirectory& customers, QWidget* parent)
    : MediaCataloguePage(catalog, parent)
    , m_desk(&desk)
    , m_customers(&customers) {
    QWidget* page = this;
    // buildCatalogue is given two callbacks. The first toggles the media in the desk, so a second
    // click takes it back out. The second only ever adds.
    QVBoxLayout* layout = buildCatalogue(
        QStringLiteral("Choix du média à louer"),
        QStringLiteral("Un titre déjà loué reste disponible pour une autre copie et un autre client."),
        QStringLiteral("rentalSearch"), &cards, &posters, buildRentalBasket(page),
        [this](const MediaRow& media) { m_desk->toggleMedia(media); },
        // A second scan of the same copy leaves it in the basket.
        [this](const MediaRow& media) {
            // toggleMedia on a copy already in the basket would remove it, so it is called only
            // for a copy the desk does not hold yet.
            if (!m_desk->contains(media.id))
                m_desk->toggleMedia(media);
        });
    layout->addWidget(new CustomerPanelWidget(*m_customers, page));
    // Both sources lead to a full redraw. The customer list matters because the renter combo and
    // the address label are rebuilt from it.
    connect(m_desk, &RentalDesk::changed, this, &MediaRentalPage::refreshRentalBasket);
    connect(m_customers, &CustomerDirectory::changed, this, &MediaRentalPage::refreshRentalBasket);
    // No signal has fired yet, so the card is filled once here.
    refreshRentalBasket();
}

QWidget* MediaRentalPage::buildRentalBasket(QWidget* parent) {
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
    m_renterAddress = panelParts::plainLabel(QString(), QStringLiteral("renterAddress"), card);
    layout->addWidget(m_renterAddress);
    layout->addWidget(
        panelParts::subTitle(QStringLiteral("Durée prévue pour tous les médias (jours)"), card));
    m_days = new QLineEdit(card);
    m_days->setObjectName(QStringLiteral("rentalDays"));
    // Accepts up to five integer digits and an optional decimal part of up to three digits after a
    // dot or a comma. For example "12,5" and "3." pass, "123456" is refused, and the empty text is
    // accepted.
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
    // Each rental line is a single copy (quantity 1 in refreshRentalBasket), so the quantity
    // steppers are turned off.
    look.steppers = false;
    look.removeName = QStringLiteral("removeRentalLine");
    m_rentalLines = new SaleLineList(look, lines);
    m_rentalLines->setEmptyNote(empty);
    linesLayout->addWidget(m_rentalLines);
    layout->addWidget(lines);
    layout->addWidget(panelParts::totalBox(QStringLiteral("Total location"), QStringLiteral("rentalTotal"),
                                           m_rentalTotal, card));
    m_confirmRental =
        panelParts::button(QStringLiteral("Valider la Location"), QStringLiteral("confirmRental"), card);
    panelParts::confirmOnCtrlEnter(m_confirmRental);
    layout->addWidget(m_confirmRental);
    layout->addStretch(1);

    // activated fires only on a user choice, not on the programmatic setCurrentIndex in the
    // refresh. The placeholder at index 0 carries no data, so its invalid QVariant becomes nullopt
    // and clears the renter.
    connect(m_renter, &QComboBox::activated, this, [this](int index) {
        const QVariant id = m_renter->itemData(index);
        m_desk->chooseRenter(id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt);
    });
    // Every keystroke sends the raw entry to the desk. The refresh leaves a focused field alone,
    // so the typed text is not rewritten while typing.
    connect(m_days, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_desk->setDaysEntry(panelParts::typedNumber(text)); });
    connect(m_days, &QLineEdit::editingFinished, this, [this] {
        // An empty entry, or one that rentalDaysFrom reads as one day, is stored as "1". The
        // refresh that follows shows the desk's figures again.
        if (m_days->text().isEmpty() || rentalDaysFrom(panelParts::typedNumber(m_days->text())) == 1)
            m_desk->setDaysEntry(QStringLiteral("1"));
        refreshRentalBasket();
    });
    connect(m_confirmRental, &QPushButton::clicked, this, [this] {
        // Focus moves to the search only when the desk reports that the rental was confirmed.
        if (m_desk->confirmRental())
            panelParts::focusAfterSale(m_search);
    });
    connect(m_rentalLines, &SaleLineList::removed, this,
            [this](const QString& key) { m_desk->removeMedia(key.toLongLong()); });
    return card;
}

// Rebuilds the renter combo, the days, the lines, the total and the confirm button from the desk
// and the customer list on every call.
void MediaRentalPage::refreshRentalBasket() {
    {
        // Blocks the combo's signals while it is cleared and refilled, so the rebuild emits no
        // index changes.
        const QSignalBlocker block(m_renter);
        m_renter->clear();
        // Index 0 is the "no renter" entry. It stays selected when no customer matches the desk's
        // renter.
        m_renter->addItem(QStringLiteral("Choisir un locataire"));
        int current = 0;
        for (const Customer& c : m_customers->customers()) {
            // A customer without an id is stored with 0 as its data.
            m_renter->addItem(customerLabel(c), c.id.value_or(0));
            if (c.id == m_desk->renterId())
                current = m_renter->count() - 1;
        }
        m_renter->setCurrentIndex(current);
        QString address;
        // The address of the chosen renter. With no renter it stays empty and the label is hidden.
        for (const Customer& c : m_customers->customers())
            if (c.id == m_desk->renterId())
                address = c.address;
        m_renterAddress->setText(address);
        m_renterAddress->setVisible(!address.isEmpty());
    }
    // A focused field keeps what the user is typing rather than the desk's copy of it.
    if (!m_days->hasFocus())
        m_days->setText(m_desk->daysEntry());

    const auto& basket = m_desk->rentalBasket();
    m_selectionHead->setText(QStringLiteral("Sélection (%1)").arg(basket.size()));
    openBasket::mark(this, !basket.empty());
    const double days = m_desk->rentalDays();
    std::vector<SaleLine> lines;
    // Each entry becomes one line: its id as the key, quantity 1, unit price rentalPrice and
    // amount rentalPrice × days. For example 2.5 per day over 3 days gives 7.5.
    for (const RentalDesk::Entry& e : basket)
        lines.push_back({QString::number(e.id), e.title, mediaDetail(e.category, e.language, QString()),
                         e.rentalPrice * days, 1, e.rentalPrice});
    m_rentalLines->setLines(lines);
    // The total is taken from the desk, not summed from the lines here.
    m_rentalTotal->setText(formatMoney(m_desk->total()));
    // A focused button about to be disabled hands the focus to the search rather than down the page.
    if (!m_desk->canConfirm() && m_search)
        panelParts::keepFocusFrom(m_confirmRental, m_search);
    m_confirmRental->setEnabled(m_desk->canConfirm());
}

} // namespace korivano
