/*
 * Editor and list for media packs, where the form's content lives in MediaPacks::form rather than
 * in the widgets. Each user edit writes straight into that form. The save button asks formProblem
 * which field to flag and adds the pack only when there is none. Every MediaPacks::changed signal
 * runs refreshPacks. refreshPacks copies the form back into the fields and rebuilds the whole pack
 * grid, connecting each row's buttons to the sale and to deletion.
 */
#include "modules/media/MediaPacksPanel.h"

#include "core/Format.h"
#include "modules/common/PanelParts.h"
#include "modules/media/logic/MediaCatalog.h"
#include "modules/media/logic/MediaPacks.h"
#include "modules/media/logic/MediaSale.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace korivano {

MediaPacksPanel::MediaPacksPanel(MediaPacks& packs, MediaSale& sale, QWidget* parent)
    : QWidget(parent)
    , m_packs(&packs)
    , m_sale(&sale) {
    setObjectName(QStringLiteral("packPanel"));
    QFrame* card = nullptr;
    // card is filled in by fillWithCard through its reference, and the widgets below are parented
    // to it.
    QVBoxLayout* layout = panelParts::fillWithCard(this, card);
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
    // Count and price accept only 0 to 12 digits, so no sign, space or decimal reaches the form.
    for (QLineEdit* number : {m_packCount, m_packPrice})
        number->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,12}")), number));
    // Row 0 holds labels for columns 1 and 2 only; the name field relies on its placeholder
    // instead of a label.
    grid->addWidget(m_packName, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Nombre de films dans le pack"), card), 0, 1);
    grid->addWidget(m_packCount, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Genre du pack"), card), 0, 2);
    grid->addWidget(m_packGenre, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Autres catégories (plusieurs possibles)"), card), 2, 0);
    grid->addWidget(m_packOther, 3, 0);
    grid->addWidget(new QLabel(QStringLiteral("Prix du pack (Ar)"), card), 2, 1);
    grid->addWidget(m_packPrice, 3, 1);
    auto* save = panelParts::button(QStringLiteral("Ajouter le pack"), QStringLiteral("addPack"), card);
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

    // A pointer to member lets the four text fields share one handler. textEdited fires only on
    // user edits, not on setText, so refreshPacks does not write back into the form.
    const auto bind = [this](QLineEdit* edit, QString MediaPacks::Form::*member) {
        connect(edit, &QLineEdit::textEdited, this, [this, edit, member](const QString& text) {
            m_packs->form.*member = text;
            // Typing in a field clears its invalid mark.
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
        // Only the name, count and price fields can be marked. All three are re-marked on every
        // click, so a mark clears once its field is right; the pack is added only for F::None.
        const F problem = m_packs->formProblem();
        panelParts::markInvalid(m_packName, problem == F::Name);
        panelParts::markInvalid(m_packCount, problem == F::FilmCount);
        panelParts::markInvalid(m_packPrice, problem == F::Price);
        if (problem == F::None)
            m_packs->addPack();
    });
    // Connected before the first refresh, so the panel follows every later change of packs or
    // form.
    connect(m_packs, &MediaPacks::changed, this, &MediaPacksPanel::refreshPacks);
    refreshPacks();
}

void MediaPacksPanel::refreshPacks() {
    const MediaPacks::Form& form = m_packs->form;
    // A field already holding the text is left alone, so its cursor and undo history survive a
    // refresh.
    const auto put = [](QLineEdit* edit, const QString& text) {
        if (edit->text() != text)
            edit->setText(text);
    };
    put(m_packName, form.name);
    put(m_packCount, form.filmCount);
    put(m_packOther, form.otherGenres);
    // A price that toLongLong reads as 0 shows an empty field while the form keeps its text.
    // Example: "000" or "" both display as empty.
    put(m_packPrice, form.price.trimmed().toLongLong() == 0 ? QString() : form.price);
    {
        // Blocking signals keeps setCurrentText from echoing back into form.genre.
        const QSignalBlocker block(m_packGenre);
        m_packGenre->setCurrentText(form.genre);
    }
    // The old list is hidden at once but deleted later, so the button whose click led to this
    // refresh, such as a delete, is not destroyed while its signal is still being delivered.
    if (m_packListBox) {
        m_packListBox->hide();
        m_packListBox->deleteLater();
    }
    // The new list box goes into listHost, reached through m_noPack's parent.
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
        grid->addWidget(panelParts::plainLabel(pack.name, QStringLiteral("lineName"), row), 0, 0);
        grid->addWidget(panelParts::plainLabel(packDetail(pack), QStringLiteral("lineDetail"), row), 1, 0);
        auto* price = new QLabel(formatMoney(pack.price), row);
        price->setObjectName(QStringLiteral("lineAmount"));
        grid->addWidget(price, 0, 1, Qt::AlignRight);
        auto* toSale = panelParts::button(QStringLiteral("Ajouter à la vente"), QStringLiteral("packToSale"),
                                          row, "secondary");
        grid->addWidget(toSale, 1, 1);
        auto* remove = panelParts::stepButton(QStringLiteral("trash"), QStringLiteral("deletePack"), row);
        grid->addWidget(remove, 0, 2, 2, 1, Qt::AlignVCenter);
        grid->setColumnStretch(0, 1);
        // Packs fill two columns: pack i goes to row i/2, column i%2. Example: the fifth pack
        // (i=4) lands at row 2, column 0.
        list->addWidget(row, i / 2, i % 2);
        ++i;
        // The lambda keeps its own copy of the pack, since a reference into packs() could go stale
        // once the list changes.
        const MediaPack copy = pack;
        connect(toSale, &QPushButton::clicked, this, [this, copy] { m_sale->addPack(copy); });
        // A pack with no id passes 0 to deletePack.
        const qint64 id = pack.id.value_or(0);
        connect(remove, &QPushButton::clicked, this, [this, id] { m_packs->deletePack(id); });
    }
    m_packList->addWidget(m_packListBox);
    // The empty-list text shows only when there are no packs.
    m_noPack->setVisible(m_packs->packs().empty());
}

} // namespace korivano
