/*
 * Builds the product form card over ShopStock's form and keeps the two in step. User edits write
 * straight into the form strings, and refresh(), connected to the stock's changed signal, writes
 * the form back into the widgets. Each line edit is registered by its Field so that submit can
 * outline and focus the fields ShopStock blocks. Numeric fields store a normalised number. The
 * pack-count field falls back to 1 when left empty or zero. The barcode field is kept from
 * submitting on Enter.
 */
#include "modules/shop/ProductFormWidget.h"

#include "modules/common/Palette.h"
#include "modules/common/PanelParts.h"
#include "modules/common/SaleIcons.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korivano {

namespace {

using Field = ShopStock::Field;

// Maps a Field to the form string it edits. Any Field not named in the switch falls to the
// category string.
QString* member(ShopStock::ProductForm& form, Field which) {
    switch (which) {
    case Field::Name:
        return &form.name;
    case Field::PurchasePrice:
        return &form.purchasePrice;
    case Field::Price:
        return &form.price;
    case Field::DetailUnit:
        return &form.detailUnit;
    case Field::WholesaleUnit:
        return &form.wholesaleUnit;
    case Field::UnitsPerWholesale:
        return &form.unitsPerWholesale;
    case Field::WholesalePrice:
        return &form.wholesalePrice;
    case Field::Stock:
        return &form.stock;
    case Field::Barcode:
        return &form.barcode;
    default:
        return &form.category;
    }
}

QLabel* caption(const QString& text, QWidget* parent) {
    QLabel* label = panelParts::caption(text, parent);
    label->setWordWrap(true); // the price captions share a narrow column
    return label;
}

} // namespace

// Creates a line edit inside the card and records it under its Field. textEdited fires only on
// user typing, not on setText, so refresh() writing a value back does not loop into the form.
QLineEdit* ProductFormWidget::field(Field which, const QString& objectName, bool number) {
    auto* edit = new QLineEdit(m_card);
    edit->setObjectName(objectName);
    if (number)
        panelParts::acceptNumbersOnly(edit);
    m_fields.insert(which, edit);
    connect(edit, &QLineEdit::textEdited, this, [this, edit, which, number](const QString& text) {
        *member(m_stock.form, which) = number ? panelParts::typedNumber(text) : text;
        panelParts::markInvalid(edit, false);
        m_stock.touch();
    });
    // Enter in any field submits. The barcode field has this connection removed in the
    // constructor.
    connect(edit, &QLineEdit::returnPressed, this, &ProductFormWidget::submit);
    return edit;
}

ProductFormWidget::ProductFormWidget(ShopStock& stock, QWidget* parent)
    : QWidget(parent)
    , m_stock(stock) {
    setObjectName(QStringLiteral("productForm"));
    QFrame* card = nullptr;
    QVBoxLayout* layout = panelParts::fillWithCard(this, card);
    m_card = card; // the fields' parent, so that the card's style reaches them
    auto* head = new QHBoxLayout;
    m_title = panelParts::title(QString(), card);
    head->addWidget(m_title, 1);
    m_close = new QPushButton(card);
    m_close->setObjectName(QStringLiteral("closeEdit"));
    m_close->setProperty("rowAction", true);
    m_close->setIcon(saleIcons::icon(QStringLiteral("x"), palette::accent));
    m_close->setToolTip(QStringLiteral("Fermer"));
    m_close->setFixedSize(32, 32);
    m_close->setCursor(Qt::PointingHandCursor);
    head->addWidget(m_close);
    layout->addLayout(head);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);
    int row = 0;
    // row is captured by reference: each call places the caption on the current row and its input
    // on the next. The caller advances row by 2 after each pair.
    auto place = [&](QWidget* label, QWidget* input, int column) {
        grid->addWidget(label, row, column);
        grid->addWidget(input, row + 1, column);
    };
    QLineEdit* name = field(Field::Name, QStringLiteral("productName"), false);
    // Name and category span both columns, while the price, unit and pack pairs split into columns
    // 0 and 1.
    grid->addWidget(caption(QStringLiteral("Désignation"), card), row, 0, 1, 2);
    grid->addWidget(name, row + 1, 0, 1, 2);
    row += 2;
    m_category = new QComboBox(card);
    m_category->setObjectName(QStringLiteral("productCategory"));
    m_category->addItems(ShopStock::categories());
    grid->addWidget(caption(QStringLiteral("Catégorie"), card), row, 0, 1, 2);
    grid->addWidget(m_category, row + 1, 0, 1, 2);
    row += 2;
    place(caption(QStringLiteral("Prix unitaire d'achat (Ar)"), card),
          field(Field::PurchasePrice, QStringLiteral("purchasePrice"), true), 0);
    place(caption(QStringLiteral("Prix unitaire de vente (Ar)"), card),
          field(Field::Price, QStringLiteral("price"), true), 1);
    row += 2;
    QLineEdit* detail = field(Field::DetailUnit, QStringLiteral("detailUnit"), false);
    detail->setPlaceholderText(QStringLiteral("Pièce"));
    QLineEdit* wholesale = field(Field::WholesaleUnit, QStringLiteral("wholesaleUnit"), false);
    wholesale->setPlaceholderText(QStringLiteral("Paquet"));
    place(caption(QStringLiteral("Unité détail"), card), detail, 0);
    place(caption(QStringLiteral("Unité de gros"), card), wholesale, 1);
    row += 2;
    // The pack captions start empty; refresh() fills them from ShopStock's labels.
    m_packCount = caption(QString(), card);
    m_packPrice = caption(QString(), card);
    place(m_packCount, field(Field::UnitsPerWholesale, QStringLiteral("unitsPerWholesale"), true), 0);
    place(m_packPrice, field(Field::WholesalePrice, QStringLiteral("wholesalePrice"), true), 1);
    // Bottom alignment keeps both pack inputs level when one wrapped caption is taller than the
    // other.
    grid->setAlignment(m_packCount, Qt::AlignBottom);
    grid->setAlignment(m_packPrice, Qt::AlignBottom);
    row += 2;
    layout->addLayout(grid);

    auto* margins = new QFrame(card);
    margins->setObjectName(QStringLiteral("marginBox"));
    auto* marginLines = new QVBoxLayout(margins);
    marginLines->setContentsMargins(12, 8, 12, 8);
    marginLines->setSpacing(2);
    m_unitMargin = new QLabel(margins);
    m_unitMargin->setObjectName(QStringLiteral("unitMargin"));
    m_totalMargin = new QLabel(margins);
    m_totalMargin->setObjectName(QStringLiteral("totalMargin"));
    marginLines->addWidget(m_unitMargin);
    marginLines->addWidget(m_totalMargin);
    layout->addWidget(margins);

    layout->addWidget(caption(QStringLiteral("STOCK ACTUEL EN PIÈCES"), card));
    QLineEdit* stockField = field(Field::Stock, QStringLiteral("stock"), true);
    layout->addWidget(stockField);
    layout->addWidget(caption(QStringLiteral("Code-barres (facultatif)"), card));
    QLineEdit* barcode = field(Field::Barcode, QStringLiteral("productBarcode"), false);
    // A scanner ends its code with Enter: that must not save the form half filled.
    disconnect(barcode, &QLineEdit::returnPressed, this, nullptr);
    layout->addWidget(barcode);

    m_submit = new QPushButton(card);
    m_submit->setObjectName(QStringLiteral("saveProduct"));
    m_submit->setProperty("accent", true);
    m_submit->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_submit);
    layout->addStretch(1);

    // activated fires only on a user choice, so refresh() setting the current text does not write
    // back into the form.
    connect(m_category, &QComboBox::activated, this, [this](int index) {
        m_stock.form.category = m_category->itemText(index);
        m_stock.touch();
    });
    // An emptied pack count reads as 1, and shows so once the field is left.
    connect(m_fields.value(Field::UnitsPerWholesale), &QLineEdit::editingFinished, this, [this] {
        QLineEdit* edit = m_fields.value(Field::UnitsPerWholesale);
        bool ok = false;
        const double v = edit->text().toDouble(&ok);
        if (!ok || v == 0) {
            m_stock.form.unitsPerWholesale = QStringLiteral("1");
            edit->setText(QStringLiteral("1"));
            m_stock.touch();
        }
    });
    // Red borders are cleared before cancelling, so a cancelled edit leaves no marked field
    // behind.
    connect(m_close, &QPushButton::clicked, this, [this] {
        for (QLineEdit* edit : std::as_const(m_fields))
            panelParts::markInvalid(edit, false);
        m_stock.cancelEdit();
    });
    connect(m_submit, &QPushButton::clicked, this, &ProductFormWidget::submit);
    connect(&m_stock, &ShopStock::changed, this, &ProductFormWidget::refresh);
    // Fills title, buttons and fields from the current form before the first change signal.
    refresh();
}

// Every registered field is outlined or un-outlined according to the blocked set, so borders from
// an earlier attempt clear themselves.
void ProductFormWidget::submit() {
    const QSet<Field> blocked = m_stock.blockedFields();
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it)
        panelParts::markInvalid(it.value(), blocked.contains(it.key()));
    if (!blocked.isEmpty()) {
        // Focus goes to the first blocked field in form order. Barcode and category are not in
        // this list, so their being blocked moves no focus.
        for (Field f : {Field::Name, Field::PurchasePrice, Field::Price, Field::DetailUnit,
                        Field::WholesaleUnit, Field::UnitsPerWholesale, Field::WholesalePrice, Field::Stock})
            if (blocked.contains(f)) {
                m_fields.value(f)->setFocus();
                break;
            }
        return;
    }
    // Only a refused barcode is marked here. Other failures of saveProduct leave the fields as
    // they are.
    if (!m_stock.saveProduct() && m_stock.barcodeRefused()) {
        QLineEdit* barcode = m_fields.value(Field::Barcode);
        panelParts::markInvalid(barcode, true);
        barcode->setFocus();
    }
}

// Re-reads everything from ShopStock. The close button is shown only while an existing product is
// being edited.
void ProductFormWidget::refresh() {
    m_title->setText(m_stock.formTitle());
    m_close->setVisible(m_stock.editingId().has_value());
    m_submit->setText(m_stock.submitLabel());
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        const QString& value = *member(m_stock.form, it.key());
        // A field is rewritten only when its text differs from the form both as typed and once
        // normalised. Example: typed text that normalises to the stored number is left alone, so a
        // refresh after the user's own edit does not rewrite the field being typed in.
        if (it.value()->text() != value && panelParts::typedNumber(it.value()->text()) != value)
            it.value()->setText(value);
    }
    // A category outside the four (from older data) is offered as it is.
    if (m_category->findText(m_stock.form.category) < 0)
        m_category->addItem(m_stock.form.category);
    m_category->setCurrentText(m_stock.form.category);
    m_packCount->setText(m_stock.packCountLabel());
    m_packPrice->setText(m_stock.packPriceLabel());
    m_unitMargin->setText(m_stock.unitMarginLine());
    m_totalMargin->setText(m_stock.totalMarginLine());
}

} // namespace korivano
