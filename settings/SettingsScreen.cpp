/*
 * Builds the owner's settings screen on top of a SettingsForm, and shows a single refusal card to
 * anyone else. Each line edit and combo box is registered in m_fields under its record field name,
 * and user edits are passed straight to the form. The form's reloaded signal drives refresh, which
 * copies the form back into the widgets. The save button calls the form's save and then marks
 * whichever field it refuses. The print and shared-database cards are built from the same context.
 * The advanced card stays folded, and it is dimmed except while the pointer is over it.
 */
#include "settings/SettingsScreen.h"

#include "modules/common/Palette.h"
#include "modules/common/PanelParts.h"
#include "modules/common/SaleIcons.h"
#include "settings/PrintSettingsCard.h"
#include "settings/SettingsForm.h"
#include "settings/SharedDatabaseCard.h"
#include "store/Keys.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace korivano {

const QString SettingsScreen::moduleId = QStringLiteral("settings");

namespace {

const QColor& kWhite = palette::white;
const QColor& kRed = palette::accent;

// An accent button gets the "accent" property and a white icon. Any other button gets the "danger"
// property and an icon in the accent red. An empty icon name leaves the button with no icon.
QPushButton* button(const QString& text, const QString& objectName, const QString& icon, bool accent,
                    QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    b->setCursor(Qt::PointingHandCursor);
    if (accent)
        b->setProperty("accent", true);
    else
        b->setProperty("danger", true);
    if (!icon.isEmpty())
        b->setIcon(saleIcons::icon(icon, accent ? kWhite : kRed, 16));
    return b;
}

// Only text that starts with "data:" and has a comma is decoded: the part after the first comma is
// read as base64. Anything else, or bytes that are not a readable image, gives a null pixmap.
QPixmap pixmapOf(const QString& dataUrl) {
    const qsizetype comma = dataUrl.indexOf(QLatin1Char(','));
    QPixmap pixmap;
    if (dataUrl.startsWith(QLatin1String("data:")) && comma > 0)
        pixmap.loadFromData(QByteArray::fromBase64(dataUrl.mid(comma + 1).toLatin1()));
    return pixmap;
}

} // namespace

SettingsScreen::SettingsScreen(const AppContext& context, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("settingsScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_body = new QWidget(this);
    outer->addWidget(m_body);
    auto* layout = new QVBoxLayout(m_body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);

    m_form = new SettingsForm(context, this);
    // For a non-owner the screen stops here. m_fields stays empty, m_problem stays null and
    // refresh is never connected.
    if (!m_form->isOwner()) {
        QFrame* card = panelParts::card(QStringLiteral("panelCard"), m_body);
        auto* cardLayout = new QVBoxLayout(card);
        cardLayout->setContentsMargins(22, 18, 22, 18);
        auto* refused = panelParts::title(QStringLiteral("Accès réservé au propriétaire."), card);
        refused->setObjectName(QStringLiteral("ownerOnly"));
        cardLayout->addWidget(refused);
        layout->addWidget(card);
        layout->addStretch(1);
        return;
    }
    layout->addWidget(buildCompany(m_body));
    layout->addWidget(buildBackup(m_body));
    layout->addWidget(new PrintSettingsCard(m_form->context().dialogs, m_form->context().store, m_body));
    layout->addWidget(new SharedDatabaseCard(m_form->context(), m_body));
    layout->addWidget(buildAdvanced(m_body));
    layout->addStretch(1);
    // Connected after every card is built, because refresh reaches into m_fields, m_problem and
    // m_logo.
    connect(m_form, &SettingsForm::reloaded, this, &SettingsScreen::refresh);
    refresh();
}

SettingsScreen::~SettingsScreen() {
    // The widgets go first: none of them may outlive the form they show.
    delete m_body;
}

// Registers the edit in m_fields, which refresh, showNumbers and save use, and registers its
// captioned box in m_fieldBoxes, which the grids use for placement.
QLineEdit* SettingsScreen::addField(const QString& field, const QString& label, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* caption = new QLabel(label, box);
    caption->setObjectName(QStringLiteral("fieldCaption"));
    auto* edit = new QLineEdit(box);
    edit->setObjectName(field);
    caption->setBuddy(edit);
    column->addWidget(caption);
    column->addWidget(edit);
    m_fields.insert(field, edit);
    m_fieldBoxes.insert(field, box);
    // textEdited fires only for the user's own typing and not for setText, so refresh and
    // showNumbers never write back into the form. m_problem is created later in buildCompany, but
    // no edit can happen before construction ends.
    connect(edit, &QLineEdit::textEdited, this, [this, edit, field](const QString& text) {
        panelParts::markInvalid(edit, false);
        m_problem->clear();
        // The two number fields go to their own setters, because setText ignores fields outside
        // its text list.
        if (field == QLatin1String(key::kInvoiceTableRows))
            m_form->setTableRows(text);
        else if (field == QLatin1String(key::kInvoiceFontSize))
            m_form->setFontSize(text);
        else
            m_form->setText(field, text);
    });
    if (field == QLatin1String(key::kInvoiceTableRows) || field == QLatin1String(key::kInvoiceFontSize)) {
        // Enter or leaving the field: the number is clamped only now, never mid-typing.
        connect(edit, &QLineEdit::editingFinished, this, [this] {
            m_form->finishNumbers();
            showNumbers();
        });
    }
    return edit;
}

QComboBox* SettingsScreen::addChoice(const QString& field, const QString& label,
                                     const QList<QPair<QString, QString>>& choices, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* caption = new QLabel(label, box);
    caption->setObjectName(QStringLiteral("fieldCaption"));
    auto* combo = new QComboBox(box);
    combo->setObjectName(field);
    for (const auto& [text, value] : choices)
        combo->addItem(text, value);
    caption->setBuddy(combo);
    column->addWidget(caption);
    column->addWidget(combo);
    m_fields.insert(field, combo);
    m_fieldBoxes.insert(field, box);
    // activated fires only when the user picks an item, so setCurrentIndex in refresh does not
    // write back. The form stores the item's data, such as "THERMAL_80", and not its label.
    connect(combo, &QComboBox::activated, this,
            [this, combo, field](int) { m_form->setText(field, combo->currentData().toString()); });
    return combo;
}

QFrame* SettingsScreen::buildCompany(QWidget* parent) {
    QFrame* card = panelParts::card(QStringLiteral("panelCard"), parent);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(22, 18, 22, 18);
    layout->setSpacing(10);
    layout->addWidget(panelParts::title(QStringLiteral("Configuration de la société multiservice"), card));
    layout->addWidget(panelParts::text(
        QStringLiteral(
            "Ces informations et les préférences ci-dessous seront appliquées à toutes les factures PDF."),
        card));

    auto* logoRow = new QHBoxLayout;
    logoRow->setSpacing(16);
    m_logo = new QLabel(card);
    m_logo->setObjectName(QStringLiteral("logoPreview"));
    m_logo->setFixedSize(132, 96);
    m_logo->setAlignment(Qt::AlignCenter);
    m_logo->setWordWrap(true);
    logoRow->addWidget(m_logo);
    auto* logoSide = new QVBoxLayout;
    logoSide->addWidget(panelParts::subTitle(QStringLiteral("Logo de la société"), card));
    logoSide->addWidget(
        panelParts::text(QStringLiteral("Image PNG ou JPEG, imprimée en tête des factures."), card));
    auto* upload =
        button(QStringLiteral("Choisir un logo"), QStringLiteral("uploadLogo"), QString(), false, card);
    connect(upload, &QPushButton::clicked, m_form, &SettingsForm::uploadLogo);
    logoSide->addWidget(upload, 0, Qt::AlignLeft);
    logoSide->addStretch(1);
    logoRow->addLayout(logoSide, 1);
    layout->addLayout(logoRow);

    auto* company = new QGridLayout;
    company->setHorizontalSpacing(16);
    company->setVerticalSpacing(10);
    addField(QLatin1String(key::kCompanyName), QStringLiteral("Nom de la société multiservice"), card);
    addField(QLatin1String(key::kAddress), QStringLiteral("Adresse physique"), card);
    addField(QLatin1String(key::kPhone), QStringLiteral("Téléphone"), card);
    addField(QLatin1String(key::kEmail), QStringLiteral("Email"), card);
    addField(QLatin1String(key::kNif), QStringLiteral("NIF"), card);
    addField(QLatin1String(key::kStat), QStringLiteral("STAT"), card);
    addField(QLatin1String(key::kRcs), QStringLiteral("RCS"), card)
        ->setPlaceholderText(QStringLiteral("Numéro du Registre du Commerce"));
    const QStringList companyFields = {QLatin1String(key::kCompanyName), QLatin1String(key::kAddress),
                                       QLatin1String(key::kPhone),       QLatin1String(key::kEmail),
                                       QLatin1String(key::kNif),         QLatin1String(key::kStat),
                                       QLatin1String(key::kRcs)};
    // Seven fields fill two columns row by row. For example, i = 5 (STAT) goes to row 2, column 1,
    // and RCS goes alone to row 3, column 0.
    for (int i = 0; i < companyFields.size(); ++i)
        company->addWidget(m_fieldBoxes[companyFields[i]], i / 2, i % 2);
    company->setColumnStretch(0, 1);
    company->setColumnStretch(1, 1);
    layout->addLayout(company);

    layout->addSpacing(6);
    layout->addWidget(panelParts::subTitle(QStringLiteral("Présentation par défaut des factures"), card));
    layout->addWidget(panelParts::text(
        QStringLiteral(
            "Le choix reste mémorisé jusqu’à une nouvelle modification et s’applique à tous les modules."),
        card));
    addChoice(QLatin1String(key::kInvoiceFormat), QStringLiteral("Format de facture"),
              {{QStringLiteral("A4 (par défaut)"), QStringLiteral("A4")},
               {QStringLiteral("A5"), QStringLiteral("A5")},
               {QStringLiteral("Thermique 80 mm"), QStringLiteral("THERMAL_80")},
               {QStringLiteral("Thermique 58 mm"), QStringLiteral("THERMAL_58")}},
              card);
    panelParts::acceptNumbersOnly(addField(QLatin1String(key::kInvoiceTableRows),
                                           QStringLiteral("Nombre minimal de lignes du tableau"), card));
    addChoice(QLatin1String(key::kInvoiceFontFamily), QStringLiteral("Police du nom du multiservice"),
              {{QStringLiteral("Times"), QStringLiteral("times")},
               {QStringLiteral("Helvetica"), QStringLiteral("helvetica")},
               {QStringLiteral("Courier"), QStringLiteral("courier")}},
              card);
    panelParts::acceptNumbersOnly(addField(QLatin1String(key::kInvoiceFontSize),
                                           QStringLiteral("Taille du nom du multiservice"), card));
    auto* invoice = new QGridLayout;
    invoice->setHorizontalSpacing(16);
    invoice->setVerticalSpacing(10);
    invoice->addWidget(m_fieldBoxes[QLatin1String(key::kInvoiceFormat)], 0, 0);
    invoice->addWidget(m_fieldBoxes[QLatin1String(key::kInvoiceTableRows)], 0, 1);
    invoice->addWidget(m_fieldBoxes[QLatin1String(key::kInvoiceFontFamily)], 1, 0);
    invoice->addWidget(m_fieldBoxes[QLatin1String(key::kInvoiceFontSize)], 1, 1);
    invoice->setColumnStretch(0, 1);
    invoice->setColumnStretch(1, 1);
    layout->addLayout(invoice);

    auto* saveRow = new QHBoxLayout;
    saveRow->setSpacing(14);
    auto* save = button(QStringLiteral("Sauvegarder les modifications"), QStringLiteral("saveSettings"),
                        QStringLiteral("save"), true, card);
    connect(save, &QPushButton::clicked, this, &SettingsScreen::save);
    saveRow->addWidget(save);
    m_problem = new QLabel(card);
    m_problem->setObjectName(QStringLiteral("fieldProblem"));
    m_problem->setWordWrap(true);
    saveRow->addWidget(m_problem, 1);
    layout->addSpacing(6);
    layout->addLayout(saveRow);
    return card;
}

QFrame* SettingsScreen::buildBackup(QWidget* parent) {
    QFrame* card = panelParts::card(QStringLiteral("panelCard"), parent);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(22, 18, 22, 18);
    layout->setSpacing(10);
    layout->addWidget(panelParts::title(QStringLiteral("Sauvegarde et restauration"), card));
    layout->addWidget(panelParts::text(
        QStringLiteral(
            "Sauvegardez toutes les données locales dans un fichier JSON, puis restaurez-les au besoin."),
        card));
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* create = button(QStringLiteral("Créer une sauvegarde"), QStringLiteral("createBackup"),
                          QStringLiteral("save"), true, card);
    auto* restore = button(QStringLiteral("Restaurer une sauvegarde"), QStringLiteral("restoreBackup"),
                           QString(), false, card);
    connect(create, &QPushButton::clicked, m_form, &SettingsForm::createBackup);
    connect(restore, &QPushButton::clicked, m_form, &SettingsForm::restoreBackup);
    row->addWidget(create);
    row->addWidget(restore);
    row->addStretch(1);
    layout->addLayout(row);
    return card;
}

QFrame* SettingsScreen::buildAdvanced(QWidget* parent) {
    m_advanced = panelParts::card(QStringLiteral("panelCard"), parent);
    m_advanced->setObjectName(QStringLiteral("advancedZone"));
    auto* layout = new QVBoxLayout(m_advanced);
    layout->setContentsMargins(22, 12, 22, 12);
    layout->setSpacing(10);
    m_advancedToggle = new QPushButton(QStringLiteral("Zone technique avancée"), m_advanced);
    m_advancedToggle->setObjectName(QStringLiteral("advancedToggle"));
    m_advancedToggle->setCheckable(true);
    m_advancedToggle->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_advancedToggle, 0, Qt::AlignLeft);

    m_advancedBody = new QWidget(m_advanced);
    auto* body = new QVBoxLayout(m_advancedBody);
    body->setContentsMargins(0, 0, 0, 4);
    body->setSpacing(10);
    body->addWidget(panelParts::title(QStringLiteral("Réinitialisation de toutes les données de gestion"),
                                      m_advancedBody));
    body->addWidget(panelParts::text(
        QStringLiteral(
            "Cette zone est volontairement peu visible. Utilisez-la seulement si vous voulez repartir à "
            "zéro. Faites d’abord une sauvegarde."),
        m_advancedBody));
    auto* reset = button(QStringLiteral("Réinitialiser les données"), QStringLiteral("resetData"),
                         QStringLiteral("trash"), false, m_advancedBody);
    connect(reset, &QPushButton::clicked, m_form, &SettingsForm::resetAllData);
    body->addWidget(reset, 0, Qt::AlignLeft);
    layout->addWidget(m_advancedBody);

    // The card starts folded and dimmed. The event filter undims it while the pointer is over it.
    connect(m_advancedToggle, &QPushButton::toggled, this, &SettingsScreen::setAdvancedOpen);
    m_advanced->installEventFilter(this);
    setAdvancedOpen(false);
    setAdvancedDimmed(true);
    return m_advanced;
}

bool SettingsScreen::eventFilter(QObject* watched, QEvent* event) {
    // Enter undims the card and Leave dims it again. The event is passed on and not consumed.
    if (watched == m_advanced && (event->type() == QEvent::Enter || event->type() == QEvent::Leave))
        setAdvancedDimmed(event->type() == QEvent::Leave);
    return QWidget::eventFilter(watched, event);
}

void SettingsScreen::setAdvancedOpen(bool open) {
    m_advancedBody->setVisible(open);
    m_advancedToggle->setText((open ? QStringLiteral("▾  ") : QStringLiteral("▸  ")) +
                              QStringLiteral("Zone technique avancée"));
}

void SettingsScreen::setAdvancedDimmed(bool dimmed) {
    // Dimmed until pointed at, so that it does not draw the eye.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_advanced->graphicsEffect());
    // The effect is created once and reused afterwards. A different effect set on the card would
    // be replaced here.
    if (!effect) {
        effect = new QGraphicsOpacityEffect(m_advanced);
        m_advanced->setGraphicsEffect(effect);
    }
    effect->setOpacity(dimmed ? 0.45 : 1.0);
    m_advanced->setProperty("dimmed", dimmed);
}

// Sets every widget from the form, clears all invalid marks and the problem text, then redraws the
// logo.
void SettingsScreen::refresh() {
    for (auto it = m_fields.begin(); it != m_fields.end(); ++it) {
        const QString& field = it.key();
        panelParts::markInvalid(it.value(), false);
        if (auto* combo = qobject_cast<QComboBox*>(it.value())) {
            const QString value = m_form->text(field);
            int index = combo->findData(value);
            // The added item uses the value itself as its label. The next refresh finds that item,
            // so no duplicate is added.
            if (index < 0) {
                // A value this form does not offer still shows, and travels through unchanged.
                combo->addItem(value, value);
                index = combo->count() - 1;
            }
            combo->setCurrentIndex(index);
        } else if (auto* edit = qobject_cast<QLineEdit*>(it.value())) {
            edit->setText(m_form->text(field));
        }
    }
    showNumbers();
    // The null check covers a screen built without the company card.
    if (m_problem)
        m_problem->clear();
    showLogo();
}

void SettingsScreen::showLogo() {
    const QString logo = m_form->logo();
    const QPixmap pixmap = pixmapOf(logo);
    if (!pixmap.isNull()) {
        // The logo is scaled to fit inside the label with 6 px spare on each side, keeping its
        // proportions: 132 × 96 gives at most 120 × 84.
        m_logo->setPixmap(
            pixmap.scaled(m_logo->size() - QSize(12, 12), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        return;
    }
    m_logo->setPixmap(QPixmap());
    // A logo that is present but cannot be decoded gets a different text from one that is absent.
    m_logo->setText(logo.isEmpty() ? QStringLiteral("Aucun logo") : QStringLiteral("Aperçu indisponible"));
}

void SettingsScreen::showNumbers() {
    for (const auto& [field, shown] : {std::pair{QLatin1String(key::kInvoiceTableRows), m_form->tableRows()},
                                       std::pair{QLatin1String(key::kInvoiceFontSize), m_form->fontSize()}}) {
        auto* edit = qobject_cast<QLineEdit*>(m_fields.value(field));
        // The text is replaced only when it differs, so a field that already shows the right text
        // is left as it is.
        if (edit && edit->text() != shown)
            edit->setText(shown);
    }
}

void SettingsScreen::save() {
    // A successful save reloads the form, which refreshes the screen and clears the old problem. A
    // refused save leaves the edits in place.
    const auto problem = m_form->save();
    // save has clamped the numbers, so both the success and the refusal paths need the fields to
    // show the clamped text.
    showNumbers();
    if (!problem)
        return;
    QWidget* field = m_fields.value(problem->field);
    // A field that is not on the screen only gets the message.
    if (field) {
        panelParts::markInvalid(field, true);
        field->setFocus();
    }
    m_problem->setText(problem->message);
}

} // namespace korivano
