/*
 * Shows a basket's lines as one frame per line, laid out by buildRow from the SaleLineLook, and
 * turns their buttons and price fields into signals that carry the line's key. setLines is the
 * entry point. It compares the incoming keys with the current rows in order, calls rebuild only
 * when they differ, then writes each line's texts into its row. rebuild reuses the rows whose keys
 * remain, builds the missing ones and deletes the rest later. m_lines keeps the last lines given,
 * so a price field can show the kept price again when editing ends.
 */
#include "modules/common/SaleLineList.h"

#include "core/Format.h"
#include "modules/common/PanelParts.h"
#include "modules/common/logic/SearchText.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace korivano {

namespace {

// Sets the text only when it differs, so an unchanged line leaves its label alone; a null label,
// such as the detail of a look without one, is skipped.
void setTextIfOther(QLabel* label, const QString& text) {
    if (label && label->text() != text)
        label->setText(text);
}

} // namespace

// Zero shows as an empty field; any other price is written by plainDecimal.
QString unitPriceText(double price) {
    return price == 0 ? QString() : plainDecimal(price);
}

SaleLineList::SaleLineList(const SaleLineLook& look, QWidget* parent)
    : QWidget(parent)
    , m_look(look) {
    auto* list = new QVBoxLayout(this);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(m_look.listSpacing);
}

void SaleLineList::setLines(const std::vector<SaleLine>& lines) {
    // Rows are reused as they are only for the same keys in the same order; for example, keys [a,
    // b] becoming [b, a] counts as different and goes through rebuild to reorder them.
    bool same = lines.size() == m_rows.size();
    for (size_t i = 0; same && i < lines.size(); ++i)
        same = lines[i].key == m_rows[i].key;
    // Stored before the rows change, so a price field's editingFinished handler reads the latest
    // unit price.
    m_lines = lines;
    if (!same)
        rebuild(lines);
    for (size_t i = 0; i < lines.size(); ++i) {
        const SaleLine& line = lines[i];
        // After a rebuild, m_rows has one row per line in the same order, so index i matches;
        // without one, the keys already matched one to one.
        Row& row = m_rows[i];
        setTextIfOther(row.name, line.name);
        setTextIfOther(row.detail, line.detail);
        // The amount and quantity are always rewritten, unlike the name and detail.
        row.amount->setText(formatMoney(line.amount));
        if (row.quantity)
            row.quantity->setText(QString::number(line.quantity));
        // A price field being typed in is left alone, so the text under the cursor is not replaced
        // by the price that this typing produced.
        if (row.price && !row.price->hasFocus())
            row.price->setText(unitPriceText(line.unitPrice));
    }
    // The note, when one is set, shows exactly when the list hides.
    if (m_emptyNote)
        m_emptyNote->setVisible(lines.empty());
    setVisible(!lines.empty());
}

void SaleLineList::rebuild(const std::vector<SaleLine>& lines) {
    // The focus moves to the target before any row can go, so a focused button that is about to be
    // deleted does not pass the focus down the tab chain.
    if (m_focusTarget)
        panelParts::keepFocusFrom(this, m_focusTarget);
    // The lines that stay keep their widgets: adding one line to a long basket
    // builds one row, and only the order of the others is set again.
    std::vector<Row> kept;
    kept.reserve(lines.size());
    // Each line takes the first untaken row with its key; a duplicate key therefore gets a row of
    // its own, built new if no other row is left.
    for (const SaleLine& line : lines) {
        const auto it = std::find_if(m_rows.begin(), m_rows.end(),
                                     [&](const Row& r) { return r.frame && r.key == line.key; });
        if (it == m_rows.end()) {
            kept.push_back(buildRow(line));
            continue;
        }
        kept.push_back(*it);
        // Nulling the frame in m_rows marks the row taken, so no other line can claim it and the
        // loop below does not delete it.
        it->frame = nullptr; // taken
    }
    // Rows still holding a frame matched no line. They are hidden at once but deleted later, since
    // the click that led here may still be running in one of their buttons.
    for (const Row& row : m_rows) {
        if (!row.frame)
            continue;
        row.frame->hide();
        row.frame->deleteLater();
    }
    m_rows = std::move(kept);
    // Every kept frame is removed from the layout and added again, which sets the layout to the
    // order of the lines; rows just built move like the rest.
    for (const Row& row : m_rows)
        layout()->removeWidget(row.frame);
    for (const Row& row : m_rows)
        layout()->addWidget(row.frame);
}

QPushButton* SaleLineList::stepButton(const QString& icon, const QString& objectName, const QString& key,
                                      QWidget* parent) {
    QPushButton* button = panelParts::stepButton(icon, objectName, parent);
    // The line's key is set as a dynamic property named by keyProperty, as it is on the row's
    // frame and price field.
    button->setProperty(m_look.keyProperty.toUtf8().constData(), key);
    return button;
}

SaleLineList::Row SaleLineList::buildRow(const SaleLine& line) {
    // Converted once, because the same name is set on both the frame and the price field.
    const QByteArray keyProperty = m_look.keyProperty.toUtf8();
    const QString key = line.key;
    // Every widget pointer starts null, and only the parts the look asks for are filled in;
    // setLines checks the detail, quantity and price before it uses them.
    Row row{key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    auto* frame = new QFrame(this);
    row.frame = frame;
    frame->setObjectName(QStringLiteral("invoiceLine"));
    frame->setProperty(keyProperty.constData(), key);
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(m_look.margins);
    if (m_look.horizontalSpacing >= 0)
        grid->setHorizontalSpacing(m_look.horizontalSpacing);
    if (m_look.verticalSpacing >= 0)
        grid->setVerticalSpacing(m_look.verticalSpacing);

    // Columns: the steppers take the first three and a stretch the fourth, all
    // under the name; without them the name has the first column to itself.
    const int amountColumn = m_look.steppers ? 4 : 1;
    row.name = panelParts::plainLabel(line.name, QStringLiteral("lineName"), frame);
    grid->addWidget(row.name, 0, 0, 1, amountColumn);
    row.amount = new QLabel(frame);
    row.amount->setObjectName(QStringLiteral("lineAmount"));
    // With a price field, the amount spans two columns, over the field and its "Ar/u" label; with
    // steppers, that is columns 4 and 5.
    const int amountSpan = m_look.priceField ? 2 : 1;
    // At the top, the label fills its cell and aligns its own text; otherwise the layout sizes the
    // label to its text and places it at the right.
    if (m_look.amountAtTop) {
        row.amount->setAlignment(Qt::AlignRight | Qt::AlignTop);
        grid->addWidget(row.amount, 0, amountColumn, 1, amountSpan);
    } else {
        grid->addWidget(row.amount, 0, amountColumn, 1, amountSpan, Qt::AlignRight);
    }
    // next is the first grid row under the name. It becomes 2 when there is a detail, which puts
    // the steppers and the price on the third row.
    int next = 1;
    if (!m_look.detailName.isEmpty()) {
        row.detail = panelParts::plainLabel(line.detail, m_look.detailName, frame);
        row.detail->setWordWrap(m_look.detailWraps);
        // With steppers, a wrapping detail spans columns 0–3 under the name, and one that does not
        // wrap spans 0–4, under the amount as well.
        grid->addWidget(row.detail, next++, 0, 1, m_look.detailWraps ? amountColumn : amountColumn + 1);
    }
    // The last name column takes the spare width: column 3, the stretch beside the steppers, or
    // column 0 without them.
    grid->setColumnStretch(amountColumn - 1, 1);

    if (!m_look.removeName.isEmpty()) {
        auto* remove = stepButton(QStringLiteral("x"), m_look.removeName, key, frame);
        // The remove button sits right of the amount and spans every row above next, centred
        // vertically.
        grid->addWidget(remove, 0, amountColumn + amountSpan, next, 1, Qt::AlignVCenter);
        // The key is captured by value, so the button emits its own line's key however the rows
        // are later reordered.
        connect(remove, &QPushButton::clicked, this, [this, key] { Q_EMIT removed(key); });
    }
    if (m_look.steppers) {
        auto* minus = stepButton(QStringLiteral("minus"), QStringLiteral("lineMinus"), key, frame);
        row.quantity = new QLabel(frame);
        row.quantity->setObjectName(QStringLiteral("lineQuantity"));
        row.quantity->setAlignment(Qt::AlignCenter);
        row.quantity->setMinimumWidth(30);
        auto* plus = stepButton(QStringLiteral("plus"), QStringLiteral("linePlus"), key, frame);
        // Minus, quantity and plus take columns 0–2 of the row under the name and the detail.
        grid->addWidget(minus, next, 0);
        grid->addWidget(row.quantity, next, 1);
        grid->addWidget(plus, next, 2);
        connect(minus, &QPushButton::clicked, this, [this, key] { Q_EMIT decreased(key); });
        connect(plus, &QPushButton::clicked, this, [this, key] { Q_EMIT increased(key); });
    }
    if (m_look.priceField) {
        row.price = new QLineEdit(frame);
        row.price->setObjectName(QStringLiteral("linePrice"));
        row.price->setProperty(keyProperty.constData(), key);
        row.price->setAlignment(Qt::AlignRight);
        row.price->setFixedWidth(110);
        // The price field goes under the amount's first column, and its unit label under the
        // second.
        grid->addWidget(row.price, next, amountColumn);
        auto* unit = new QLabel(QStringLiteral("Ar/u"), frame);
        unit->setObjectName(QStringLiteral("lineUnit"));
        grid->addWidget(unit, next, amountColumn + 1);
        // A decimal comma is read as a point, as a French keyboard types it.
        panelParts::acceptNumbersOnly(row.price);
        QLineEdit* price = row.price;
        // textEdited fires only on typing, so setLines writing into the field sends no priceTyped.
        connect(price, &QLineEdit::textEdited, this,
                [this, key](const QString& text) { Q_EMIT priceTyped(key, panelParts::typedNumber(text)); });
        // Leaving the field shows the price as kept.
        connect(price, &QLineEdit::editingFinished, this, [this, price, key] {
            // The field shows the line's price from m_lines as it stands now; if the key is no
            // longer listed, the typed text stays.
            for (const SaleLine& l : m_lines)
                if (l.key == key)
                    price->setText(unitPriceText(l.unitPrice));
        });
    }
    // Appended at the end; rebuild then puts every row back in line order.
    layout()->addWidget(frame);
    frame->show(); // the list may be on show already
    return row;
}

} // namespace korivano
