/*
 * Draws a translucent veil over the whole window with a centred card that holds the form for
 * adding a media item to the catalogue. Each typed field writes straight into m_catalog.form.
 * refresh copies the form back into the widgets whenever the catalogue emits formChanged. submit
 * marks and focuses the field that formProblem reports, or else calls addMedia and closes on
 * success. The event filter keeps the veil sized to the window.
 */
#include "modules/media/AddMediaDialog.h"

#include "modules/common/Palette.h"
#include "modules/common/PanelParts.h"
#include "modules/common/SaleIcons.h"
#include "modules/media/logic/MediaCatalog.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace korivano {

namespace {
QLineEdit* field(const QString& objectName, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    return edit;
}
// Whole numbers only: digits, nothing else, as they are typed.
void wholeNumbers(QLineEdit* edit) {
    // Zero to twelve digits, so the field can still be emptied, and signs, spaces and decimal
    // points are blocked as they are typed.
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,12}")), edit));
}
QString priceShown(const QString& stored) {
    // toLongLong gives 0 both for "0" and for text it cannot read, so either shows as an empty
    // field.
    return stored.trimmed().toLongLong() == 0 ? QString() : stored; // 0 shows empty
}
} // namespace

AddMediaDialog::AddMediaDialog(MediaCatalog& catalog, QWidget* window)
    : QWidget(window)
    , m_catalog(catalog) {
    setObjectName(QStringLiteral("addMediaDialog"));
    // Hidden until open() is called, although it is already a child of the window.
    hide();
    // Watches the window's resizes; see eventFilter.
    window->installEventFilter(this);
    auto* veil = new QVBoxLayout(this);
    // Centres the fixed-width card inside the veil, which fills the window.
    veil->setAlignment(Qt::AlignCenter);
    QFrame* card = panelParts::card(QStringLiteral("addMediaCard"), this);
    card->setFixedWidth(460);
    veil->addWidget(card);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(22, 16, 22, 20);
    layout->setSpacing(10);
    auto* head = new QHBoxLayout;
    head->addWidget(panelParts::title(QStringLiteral("Ajouter au catalogue partagé"), card), 1);
    // Closes as the product form does: the house's round icon button.
    auto* close = new QPushButton(card);
    close->setObjectName(QStringLiteral("closeAddMedia"));
    close->setProperty("rowAction", true);
    close->setIcon(saleIcons::icon(QStringLiteral("x"), palette::accent));
    close->setToolTip(QStringLiteral("Fermer"));
    close->setFixedSize(32, 32);
    close->setCursor(Qt::PointingHandCursor);
    head->addWidget(close);
    layout->addLayout(head);

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignLeft);
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    m_title = field(QStringLiteral("mediaTitle"), card);
    m_category = new QComboBox(card);
    m_category->setObjectName(QStringLiteral("mediaCategory"));
    m_category->addItems(mediaCategories);
    m_language = field(QStringLiteral("mediaLanguage"), card);
    m_language->setPlaceholderText(QStringLiteral("Français, Malagasy..."));
    m_rentalPrice = field(QStringLiteral("mediaRentalPrice"), card);
    m_salePrice = field(QStringLiteral("mediaSalePrice"), card);
    wholeNumbers(m_rentalPrice);
    wholeNumbers(m_salePrice);
    form->addRow(QStringLiteral("Titre"), m_title);
    form->addRow(QStringLiteral("Catégorie"), m_category);
    form->addRow(QStringLiteral("Langue"), m_language);
    m_barcode = field(QStringLiteral("mediaBarcode"), card);
    form->addRow(QStringLiteral("Code-barres (facultatif)"), m_barcode);
    auto* prices = new QHBoxLayout;
    auto* rentalBox = new QFormLayout;
    rentalBox->setRowWrapPolicy(QFormLayout::WrapAllRows);
    rentalBox->addRow(QStringLiteral("Prix location (Ar/jour)"), m_rentalPrice);
    auto* saleBox = new QFormLayout;
    saleBox->setRowWrapPolicy(QFormLayout::WrapAllRows);
    saleBox->addRow(QStringLiteral("Prix vente (Ar)"), m_salePrice);
    prices->addLayout(rentalBox);
    prices->addLayout(saleBox);
    form->addRow(prices);
    QPushButton* poster = panelParts::button(QStringLiteral("Choisir une image"),
                                             QStringLiteral("choosePoster"), card, "secondary");
    form->addRow(QStringLiteral("Affiche facultative (JPG/PNG)"), poster);
    m_posterLoaded = new QLabel(QStringLiteral("Image chargée."), card);
    m_posterLoaded->setObjectName(QStringLiteral("posterLoaded"));
    form->addRow(m_posterLoaded);
    layout->addLayout(form);
    auto* save = new QPushButton(QStringLiteral("Enregistrer dans Location et Vente"), card);
    save->setObjectName(QStringLiteral("saveMedia"));
    save->setProperty("accent", true);
    save->setCursor(Qt::PointingHandCursor);
    layout->addWidget(save);

    // The pointer to member picks which field of the form a line edit writes. textEdited fires
    // only on user edits, so the setText calls in refresh() do not loop back into the form.
    const auto bind = [this](QLineEdit* edit, QString MediaCatalog::Form::*member) {
        connect(edit, &QLineEdit::textEdited, this, [this, edit, member](const QString& text) {
            m_catalog.form.*member = text;
            // Typing clears the invalid mark that submit() may have set.
            panelParts::markInvalid(edit, false);
        });
        connect(edit, &QLineEdit::returnPressed, this, &AddMediaDialog::submit);
    };
    bind(m_title, &MediaCatalog::Form::title);
    bind(m_language, &MediaCatalog::Form::language);
    bind(m_rentalPrice, &MediaCatalog::Form::rentalPrice);
    bind(m_salePrice, &MediaCatalog::Form::salePrice);
    // A scanner ends its code with Enter: that must not save the form half filled.
    connect(m_barcode, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_catalog.form.barcode = text;
        panelParts::markInvalid(m_barcode, false);
    });
    // currentTextChanged also fires when refresh() sets the text, which writes the same value back
    // into the form.
    connect(m_category, &QComboBox::currentTextChanged, this,
            [this](const QString& text) { m_catalog.form.category = text; });
    connect(close, &QPushButton::clicked, this, &QWidget::hide);
    connect(poster, &QPushButton::clicked, this, [this] { m_catalog.loadPoster(); });
    connect(save, &QPushButton::clicked, this, &AddMediaDialog::submit);
    connect(&m_catalog, &MediaCatalog::formChanged, this, &AddMediaDialog::refresh);
    // Fills the widgets from any form already held by the catalogue.
    refresh();
}

void AddMediaDialog::open() {
    // Resized here as well, in case the window changed size while the dialog was hidden.
    setGeometry(parentWidget()->rect());
    refresh();
    show();
    // raise() puts the veil above its sibling widgets, so it covers the whole window.
    raise();
    m_title->setFocus();
}

void AddMediaDialog::refresh() {
    const MediaCatalog::Form& form = m_catalog.form;
    const auto put = [](QLineEdit* edit, const QString& text) {
        // Set only when the text differs, because setText moves the cursor to the end and would
        // disturb someone typing.
        if (edit->text() != text)
            edit->setText(text);
    };
    put(m_title, form.title);
    put(m_language, form.language);
    put(m_barcode, form.barcode);
    put(m_rentalPrice, priceShown(form.rentalPrice));
    put(m_salePrice, priceShown(form.salePrice));
    // setCurrentText on a combo box that is not editable selects a matching item, if there is one.
    m_category->setCurrentText(form.category);
    // The label appears only once the form holds a poster.
    m_posterLoaded->setVisible(!form.posterBase64.isEmpty());
}

void AddMediaDialog::submit() {
    // Required fields, minimums and whole numbers block the form where they stand.
    using F = MediaCatalog::FormField;
    const F problem = m_catalog.formProblem();
    const std::pair<QLineEdit*, F> fields[] = {{m_title, F::Title},
                                               {m_language, F::Language},
                                               {m_rentalPrice, F::RentalPrice},
                                               {m_salePrice, F::SalePrice}};
    for (const auto& [edit, which] : fields)
        panelParts::markInvalid(edit, problem == which);
    if (problem != F::None) {
        for (const auto& [edit, which] : fields)
            if (problem == which)
                edit->setFocus();
        return;
    }
    // The barcode is not among the fields checked above; it is judged only by addMedia, and a
    // refusal marks and focuses it. Any other failure leaves the dialog open with nothing marked.
    if (m_catalog.addMedia()) {
        panelParts::markInvalid(m_barcode, false);
        hide();
    } else if (m_catalog.barcodeRefused()) {
        panelParts::markInvalid(m_barcode, true);
        m_barcode->setFocus();
    }
}

bool AddMediaDialog::eventFilter(QObject* watched, QEvent* event) {
    // Keeps the veil exactly over the window after each resize.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // Returns the base result, so the window still receives the event.
    return QWidget::eventFilter(watched, event);
}

void AddMediaDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Black at alpha 140 of 255 dims the window behind the card without hiding it.
    p.fillRect(rect(), QColor(0, 0, 0, 140));
}

} // namespace korivano
