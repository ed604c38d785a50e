/*
 * Builds the owner's editable service list: a search field, an add form for name and tariff, and a
 * grid of rows that refresh tears down and rebuilds whenever the search text changes or the
 * catalogue emits changed. The fields write straight into the catalogue's public state (search,
 * newName, newPrice, editName, editPrice), and refresh copies that state back into the widgets, so
 * the catalogue holds the values and the widgets only mirror them. Row buttons call startEdit,
 * saveServiceItem, cancelEdit or deleteServiceItem on the catalogue with the row's id, and submit
 * guards addServiceItem with acceptableTariff.
 */
#include "modules/services/ServiceCatalogWidget.h"

#include "core/Format.h"
#include "modules/common/PanelParts.h"
#include "modules/common/SaleIcons.h"
#include "modules/common/logic/SearchText.h"
#include "modules/services/logic/ServiceCatalog.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korivano {

namespace {

// Makes a 32 by 32 icon-only row button. The "rowAction" property lets the style sheet pick these
// buttons out, and the object name lets refresh find the pencils again with findChildren.
QPushButton* iconButton(const QString& icon, const QColor& colour, const QString& objectName,
                        const QString& tip, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setProperty("rowAction", true);
    button->setIcon(saleIcons::icon(icon, colour, 16));
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(32, 32);
    return button;
}

QLabel* headCell(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("tableHead"));
    label->setIndent(0); // flush with the fields above, as the cells below
    return label;
}

} // namespace

// Blank text passes, so the tariff may be left empty. Otherwise the trimmed text must parse as a
// number that is at least 0, whole and below 1e15. For example "250" and " 250 " pass, "12.5"
// fails because 12.5 differs from its qint64 truncation 12, "-3" fails the sign test, and "abc"
// fails because ok stays false.
bool acceptableTariff(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return true;
    bool ok = false;
    const double value = t.toDouble(&ok);
    return ok && value >= 0 && value == static_cast<double>(static_cast<qint64>(value)) && value < 1e15;
}

ServiceCatalogWidget::ServiceCatalogWidget(ServiceCatalog& catalog, QWidget* parent)
    : QWidget(parent)
    , m_catalog(catalog) {
    setObjectName(QStringLiteral("serviceCatalogPanel"));
    QFrame* card = nullptr;
    // The card comes back through the second argument, and every widget below is parented to it.
    QVBoxLayout* layout = panelParts::fillWithCard(this, card);
    layout->addWidget(panelParts::title(QStringLiteral("Menus et tarifs modifiables"), card));
    layout->addWidget(panelParts::text(
        QStringLiteral("Ajoutez, modifiez, supprimez et recherchez instantanément les menus."), card));
    m_search = panelParts::searchField(QStringLiteral("Recherche instantanée par menu ou tarif..."),
                                       QStringLiteral("catalogSearch"), card);
    // This is set before the textChanged connection below, so the starting text neither writes
    // back to the catalogue nor triggers an extra refresh.
    m_search->setText(catalog.search);
    layout->addWidget(m_search);

    auto* form = new QHBoxLayout;
    form->setSpacing(8);
    m_name = new QLineEdit(card);
    m_name->setObjectName(QStringLiteral("newServiceName"));
    m_name->setPlaceholderText(QStringLiteral("Nom du nouveau menu"));
    form->addWidget(m_name, 3);
    m_price = new QLineEdit(card);
    m_price->setObjectName(QStringLiteral("newServicePrice"));
    m_price->setPlaceholderText(QStringLiteral("Tarif"));
    // This is only a hint to input methods such as on-screen keyboards. Typed text is still
    // checked by acceptableTariff.
    m_price->setInputMethodHints(Qt::ImhDigitsOnly);
    form->addWidget(m_price, 1);
    auto* add = new QPushButton(QStringLiteral("Ajouter"), card);
    add->setObjectName(QStringLiteral("addService"));
    add->setProperty("accent", true);
    add->setCursor(Qt::PointingHandCursor);
    form->addWidget(add);
    layout->addLayout(form);

    // The host stays for the widget's whole life, and its layout holds the m_rows grid that
    // refresh replaces.
    m_rowsHost = new QWidget(card);
    auto* hostLayout = new QVBoxLayout(m_rowsHost);
    hostLayout->setContentsMargins(0, 4, 0, 0);
    layout->addWidget(m_rowsHost);
    layout->addStretch(1);

    // textChanged also fires on setText, so the search is stored and the rows are rebuilt on every
    // change of the field.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_catalog.search = text;
        refresh();
    });
    // textEdited fires only when the user types, unlike textChanged, so the setText calls in
    // refresh never feed back into the catalogue.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) { m_catalog.newName = text; });
    connect(m_price, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_catalog.newPrice = text;
        // Invalid text is still stored in newPrice. Only the border reacts on each keystroke;
        // submit is where the text is refused.
        panelParts::markInvalid(m_price, !acceptableTariff(text));
    });
    connect(m_name, &QLineEdit::returnPressed, this, &ServiceCatalogWidget::submit);
    connect(m_price, &QLineEdit::returnPressed, this, &ServiceCatalogWidget::submit);
    connect(add, &QPushButton::clicked, this, &ServiceCatalogWidget::submit);
    // refresh is called once more at the end so the rows exist before any change signal arrives.
    connect(&m_catalog, &ServiceCatalog::changed, this, &ServiceCatalogWidget::refresh);
    refresh();
}

// Enter in either add field and the Ajouter button all end here. The check reads
// m_catalog.newPrice rather than the field, because user edits are mirrored there.
void ServiceCatalogWidget::submit() {
    // A negative or fractional tariff stops the form where it stands.
    if (!acceptableTariff(m_catalog.newPrice)) {
        panelParts::markInvalid(m_price, true);
        m_price->setFocus();
        return;
    }
    // If the catalogue changes, its changed signal brings refresh, which copies whatever newName
    // and newPrice it then holds back into the fields.
    m_catalog.addServiceItem();
}

void ServiceCatalogWidget::refresh() {
    // Each field is compared before it is set, so an unchanged field keeps its cursor position,
    // which setText would move to the end.
    if (m_name->text() != m_catalog.newName)
        m_name->setText(m_catalog.newName);
    if (m_price->text() != m_catalog.newPrice) {
        m_price->setText(m_catalog.newPrice);
        // The mark is recomputed only when the text comes from the catalogue. User edits already
        // update it in the textEdited handler.
        panelParts::markInvalid(m_price, !acceptableTariff(m_catalog.newPrice));
    }

    // The rows are replaced as a whole; the old ones go later, since the click
    // that changed the catalogue may come from one of their buttons. A focus in
    // them is taken out first and given back below at the same place, so the
    // page stays where it is.
    QWidget* focus = QApplication::focusWidget();
    // Every cell and action button of a row carries a "serviceId" property, so the focused
    // widget's id tells which row to give focus back to. A widget without the property yields an
    // empty string.
    const QString focusedId = focus ? focus->property("serviceId").toString() : QString();
    const bool hadFocus = panelParts::keepFocusFrom(m_rows, nullptr);
    if (m_rows) {
        // Hiding the old grid at once takes it out of the host layout's sizing, so the old and new
        // grids never show together before deleteLater frees the old one.
        m_rows->hide();
        m_rows->deleteLater();
    }
    m_rows = new QWidget(m_rowsHost);
    m_rows->setObjectName(QStringLiteral("catalogRows"));
    m_rowsHost->layout()->addWidget(m_rows);
    auto* grid = new QGridLayout(m_rows);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    // Column 0 takes all spare width, while the tariff and action columns keep their content's
    // width.
    grid->setColumnStretch(0, 1);
    grid->addWidget(headCell(QStringLiteral("Menu"), m_rows), 0, 0);
    grid->addWidget(headCell(QStringLiteral("Tarif"), m_rows), 0, 1);
    grid->addWidget(headCell(QStringLiteral("Actions"), m_rows), 0, 2);

    const QColor ink(0x5a, 0x4e, 0x4f);
    const QColor red(0xc6, 0x28, 0x28);
    // Row 0 holds the headings, so services start at 1. Odd rows are "catalogCell" and even rows
    // "catalogCellAlt", so row 1 is plain, row 2 alternate, and so on.
    int row = 1;
    for (const ServiceItem& s : m_catalog.rows()) {
        const QString stripe = row % 2 ? QStringLiteral("catalogCell") : QStringLiteral("catalogCellAlt");
        auto* actions = new QWidget(m_rows);
        actions->setObjectName(stripe);
        auto* actionRow = new QHBoxLayout(actions);
        actionRow->setContentsMargins(0, 4, 0, 4);
        actionRow->setSpacing(6);
        // The lambdas capture this copy of the id, so they do not depend on s, a reference into
        // rows().
        const QString id = s.id;
        // Only the row whose id equals editingId() is shown as input fields; every other row is
        // labels.
        if (m_catalog.editingId() == s.id) {
            auto* name = new QLineEdit(m_catalog.editName, m_rows);
            name->setObjectName(QStringLiteral("editServiceName"));
            auto* price = new QLineEdit(m_catalog.editPrice, m_rows);
            price->setObjectName(QStringLiteral("editServicePrice"));
            price->setFixedWidth(110);
            connect(name, &QLineEdit::textEdited, this, [this](const QString& t) { m_catalog.editName = t; });
            // Unlike the name, which is stored as typed, the price field is restricted and its
            // edits pass through typedNumber before reaching editPrice.
            panelParts::acceptNumbersOnly(price);
            connect(price, &QLineEdit::textEdited, this,
                    [this](const QString& t) { m_catalog.editPrice = panelParts::typedNumber(t); });
            QPushButton* save = iconButton(QStringLiteral("save"), red, QStringLiteral("saveService"),
                                           QStringLiteral("Enregistrer"), actions);
            QPushButton* cancel = iconButton(QStringLiteral("x"), ink, QStringLiteral("cancelEdit"),
                                             QStringLiteral("Annuler"), actions);
            // Saving works from the button or from Enter in either edit field. All three paths
            // call saveServiceItem, which acts on editName and editPrice.
            connect(save, &QPushButton::clicked, this, [this] { m_catalog.saveServiceItem(); });
            connect(name, &QLineEdit::returnPressed, this, [this] { m_catalog.saveServiceItem(); });
            connect(price, &QLineEdit::returnPressed, this, [this] { m_catalog.saveServiceItem(); });
            connect(cancel, &QPushButton::clicked, this, [this] { m_catalog.cancelEdit(); });
            actionRow->addWidget(save);
            actionRow->addWidget(cancel);
            grid->addWidget(name, row, 0);
            grid->addWidget(price, row, 1);
        } else {
            auto* name = new QLabel(s.name, m_rows);
            name->setObjectName(stripe);
            name->setTextFormat(Qt::PlainText); // a name is shown as typed, never as markup
            name->setWordWrap(true);
            name->setIndent(0);
            // The label shows formatMoney of the stored price, while the edit fields show
            // editPrice instead.
            auto* price = new QLabel(formatMoney(s.price), m_rows);
            price->setObjectName(stripe);
            price->setIndent(0);
            price->setProperty("amount", true);
            QPushButton* edit = iconButton(QStringLiteral("pencil"), ink, QStringLiteral("editService"),
                                           QStringLiteral("Modifier"), actions);
            QPushButton* remove = iconButton(QStringLiteral("trash"), red, QStringLiteral("deleteService"),
                                             QStringLiteral("Supprimer"), actions);
            connect(edit, &QPushButton::clicked, this, [this, id] { m_catalog.startEdit(id); });
            connect(remove, &QPushButton::clicked, this, [this, id] { m_catalog.deleteServiceItem(id); });
            actionRow->addWidget(edit);
            actionRow->addWidget(remove);
            grid->addWidget(name, row, 0);
            grid->addWidget(price, row, 1);
        }
        actionRow->addStretch(1);
        // The id goes on every widget in the actions cell, and on the name and price cells just
        // below, so focus anywhere in the row maps back to it on the next refresh.
        for (QObject* child : actions->children())
            if (child->isWidgetType())
                child->setProperty("serviceId", id);
        // Both branches above filled columns 0 and 1 of this row, so itemAtPosition finds a widget
        // in each.
        for (int column = 0; column < 2; ++column)
            grid->itemAtPosition(row, column)->widget()->setProperty("serviceId", id);
        grid->addWidget(actions, row, 2);
        ++row;
    }
    // After a failed read, a note spanning all three columns follows whatever rows were built.
    if (m_catalog.readFailed()) {
        auto* note = new QLabel(m_rows);
        note->setObjectName(QStringLiteral("emptyText"));
        panelParts::showListNote(note, QString(), true);
        grid->addWidget(note, row, 0, 1, 3);
    }
    // The new grid is shown only after all its cells exist.
    m_rows->show();
    if (hadFocus) {
        // The edited name when a row is in edit, else the pencil of the row the
        // focus was on, else the search when that row is gone.
        QWidget* target = m_rows->findChild<QLineEdit*>(QStringLiteral("editServiceName"));
        // A row in edit takes precedence. The loop assigns a pencil only while target is still
        // null, so the first pencil whose serviceId matches the saved id is the one chosen.
        for (QPushButton* edit : m_rows->findChildren<QPushButton*>(QStringLiteral("editService")))
            if (!target && edit->property("serviceId").toString() == focusedId)
                target = edit;
        (target ? target : m_search)->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace korivano
