/*
 * Builds the "AJOUT STOCK" card and keeps it in step with the addition draft held in ShopStock,
 * which stores the chosen product, the mode and the quantity. Each user edit writes straight into
 * that draft and calls touch(). refresh() then redraws every control from the draft; it runs on
 * ShopStock::changed, and after a model reset on ProductCatalog::changed. The product combo reads
 * the catalogue live through ProductChoiceModel, whose row 0 is a placeholder, so a combo row is
 * the catalogue position plus one. Submitting checks additionBlocked() before it hands over to
 * addStock().
 */
#include "modules/shop/StockAdditionWidget.h"

#include "modules/common/PanelParts.h"
#include "modules/shop/logic/ProductCatalog.h"
#include "modules/shop/logic/ShopStock.h"

#include <QAbstractListModel>
#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace korivano {

// "Sélectionner un produit" then every product as "{name} - stock {stock}", in
// the catalogue's order, as a view over the catalogue rather than copied items.
class ProductChoiceModel : public QAbstractListModel {
public:
    // Holds references only, so the stock and the catalogue must outlive the model; the widget
    // parents the model to itself.
    ProductChoiceModel(ShopStock& stock, ProductCatalog& catalog, QObject* parent)
        : QAbstractListModel(parent)
        , m_stock(stock)
        , m_catalog(catalog) {}

    // An empty reset bracket is enough because rows are read live from the catalogue; it only
    // tells attached views to query the row count and texts again.
    void reset() {
        beginResetModel();
        endResetModel();
    }
    // One row more than the catalogue, for the placeholder, so an empty catalogue still gives the
    // single placeholder row.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_catalog.products().size()) + 1;
    }
    // Row r above 0 maps to catalogue entry r - 1, so row 3 is the entry at index 2. DisplayRole
    // gives the additionEntry() text and UserRole gives the id. The placeholder has no UserRole
    // value, and the activated handler reads that as no product.
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::UserRole))
            return {};
        if (index.row() == 0)
            return role == Qt::DisplayRole ? QVariant(QStringLiteral("Sélectionner un produit")) : QVariant();
        const auto& entry = m_catalog.products()[static_cast<size_t>(index.row() - 1)];
        return role == Qt::UserRole ? QVariant(entry.id()) : QVariant(m_stock.additionEntry(entry.id()));
    }

private:
    ShopStock& m_stock;
    ProductCatalog& m_catalog;
};

StockAdditionWidget::StockAdditionWidget(ShopStock& stock, ProductCatalog& catalog, QWidget* parent)
    : QWidget(parent)
    , m_stock(stock)
    , m_catalog(catalog)
    , m_model(new ProductChoiceModel(stock, catalog, this)) {
    setObjectName(QStringLiteral("stockAddition"));
    QFrame* card = nullptr;
    QVBoxLayout* layout = panelParts::fillWithCard(this, card);
    layout->addWidget(panelParts::title(QStringLiteral("AJOUT STOCK"), card));

    auto caption = [card](const QString& text) { return panelParts::caption(text, card); };
    layout->addWidget(caption(QStringLiteral("Produit existant")));
    m_product = new QComboBox(card);
    m_product->setObjectName(QStringLiteral("additionProduct"));
    m_product->setModel(m_model);
    // The width comes from a 16-character minimum rather than the longest entry, so a long product
    // name does not widen the card; the popup shows 14 rows and scrolls beyond that.
    m_product->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_product->setMinimumContentsLength(16);
    m_product->setMaxVisibleItems(14);
    layout->addWidget(m_product);
    m_already = new QLabel(card);
    m_already->setObjectName(QStringLiteral("stockAlready"));
    layout->addWidget(m_already);

    layout->addWidget(caption(QStringLiteral("Mode d’ajout")));
    auto* modes = new QHBoxLayout;
    m_detail = new QRadioButton(card);
    m_detail->setObjectName(QStringLiteral("modeDetail"));
    m_wholesale = new QRadioButton(card);
    m_wholesale->setObjectName(QStringLiteral("modeWholesale"));
    // The group makes the two modes exclusive, but refresh() still sets both buttons from the
    // draft.
    auto* group = new QButtonGroup(this);
    group->addButton(m_detail);
    group->addButton(m_wholesale);
    modes->addWidget(m_detail);
    modes->addWidget(m_wholesale);
    modes->addStretch(1);
    layout->addLayout(modes);

    layout->addWidget(caption(QStringLiteral("+ Nouveau stock ajouté")));
    m_quantity = new QLineEdit(card);
    m_quantity->setObjectName(QStringLiteral("additionQuantity"));
    panelParts::acceptNumbersOnly(m_quantity);
    layout->addWidget(m_quantity);

    auto* lines = new QFrame(card);
    lines->setObjectName(QStringLiteral("marginBox"));
    auto* linesLayout = new QVBoxLayout(lines);
    linesLayout->setContentsMargins(12, 8, 12, 8);
    linesLayout->setSpacing(2);
    m_converted = new QLabel(lines);
    m_converted->setObjectName(QStringLiteral("convertedLine"));
    m_total = new QLabel(lines);
    m_total->setObjectName(QStringLiteral("totalAfterLine"));
    linesLayout->addWidget(m_converted);
    linesLayout->addWidget(m_total);
    layout->addWidget(lines);

    auto* submit = new QPushButton(QStringLiteral("Mettre à jour le stock"), card);
    submit->setObjectName(QStringLiteral("addStock"));
    submit->setProperty("accent", true);
    submit->setCursor(Qt::PointingHandCursor);
    layout->addWidget(submit);
    layout->addStretch(1);

    // activated fires only on a user pick, never for setCurrentIndex in refresh(). The
    // placeholder's invalid item data clears the chosen product.
    connect(m_product, &QComboBox::activated, this, [this](int row) {
        const QVariant id = m_product->itemData(row);
        m_stock.addition.productId = id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt;
        m_stock.touch();
    });
    connect(m_detail, &QRadioButton::clicked, this, [this] {
        m_stock.addition.mode = QStringLiteral("detail");
        m_stock.touch();
    });
    connect(m_wholesale, &QRadioButton::clicked, this, [this] {
        m_stock.addition.mode = QStringLiteral("wholesale");
        m_stock.touch();
    });
    // textEdited, unlike textChanged, ignores the setText() in refresh(), so the draft is not
    // written back into itself; any edit also drops the invalid mark left by a blocked submit.
    connect(m_quantity, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_stock.addition.quantity = panelParts::typedNumber(text);
        panelParts::markInvalid(m_quantity, false);
        m_stock.touch();
    });
    connect(m_quantity, &QLineEdit::returnPressed, this, &StockAdditionWidget::submit);
    connect(submit, &QPushButton::clicked, this, &StockAdditionWidget::submit);
    // The model is reset before refresh() so the combo has the new row count before position + 1
    // is applied.
    connect(&m_catalog, &ProductCatalog::changed, this, [this] {
        m_model->reset();
        refresh();
    });
    connect(&m_stock, &ShopStock::changed, this, &StockAdditionWidget::refresh);
    refresh();
}

// The invalid mark is set or cleared on every submit, so a passing submit removes an earlier mark;
// when the submit is blocked, focus goes back to the quantity field so the user can correct it.
void StockAdditionWidget::submit() {
    const bool blocked = m_stock.additionBlocked();
    panelParts::markInvalid(m_quantity, blocked);
    if (blocked) {
        m_quantity->setFocus();
        return;
    }
    m_stock.addStock();
}

void StockAdditionWidget::refresh() {
    // With no product chosen, position is -1, so the combo shows the placeholder at row 0.
    const int position = m_stock.addition.productId ? m_catalog.position(*m_stock.addition.productId) : -1;
    const QSignalBlocker block(m_product);
    m_product->setCurrentIndex(position + 1);
    m_already->setText(m_stock.stockAlreadyLine());
    m_detail->setText(m_stock.detailModeLabel());
    m_wholesale->setText(m_stock.wholesaleModeLabel());
    // Any mode other than "wholesale", including an empty one, shows as detail.
    const bool wholesale = m_stock.addition.mode == QStringLiteral("wholesale");
    m_wholesale->setChecked(wholesale);
    m_detail->setChecked(!wholesale);
    // The field is rewritten only when its parsed number differs from the draft, so typing that
    // already matches the draft keeps the user's exact text and cursor.
    if (panelParts::typedNumber(m_quantity->text()) != m_stock.addition.quantity)
        m_quantity->setText(m_stock.addition.quantity);
    m_converted->setText(m_stock.convertedLine());
    m_total->setText(m_stock.totalAfterLine());
}

} // namespace korivano
