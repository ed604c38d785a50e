/*
 * Builds the invoice card of a sale screen from top to bottom: title, customer picker, line list
 * with its empty note, invoice checkbox, total box and confirm button, all with texts and names
 * taken from SaleBasketTexts. showSale repaints the card from a line vector, a total and the
 * invoice flag, and enables confirmation only when there are lines. Until setFocusTarget is given
 * a widget, neither showSale nor saleConfirmed moves the keyboard focus.
 */
#include "modules/common/SaleBasketCard.h"

#include "core/Format.h"
#include "frame/OpenBasket.h"
#include "modules/common/CustomerPickerWidget.h"
#include "modules/common/PanelParts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korivano {

SaleBasketCard::SaleBasketCard(CustomerDirectory& customers, const SaleBasketTexts& texts, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("invoiceCard"));
    setProperty("saleCard", true); // the sale cards' look
    setMinimumWidth(texts.minimumWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 18, 22, 18);
    layout->setSpacing(12);
    layout->addWidget(panelParts::title(texts.title, this));
    layout->addWidget(new CustomerPickerWidget(customers, texts.pickerLabel, this));

    auto* linesFrame = new QWidget(this);
    linesFrame->setObjectName(texts.linesName);
    auto* linesLayout = new QVBoxLayout(linesFrame);
    linesLayout->setContentsMargins(0, 0, 0, 0);
    auto* empty = new QLabel(texts.empty, linesFrame);
    empty->setObjectName(QStringLiteral("invoiceEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    // The minimum height keeps an empty basket from collapsing the card.
    empty->setMinimumHeight(70);
    linesLayout->addWidget(empty);
    m_lines = new SaleLineList(texts.lineLook, linesFrame);
    m_lines->setEmptyNote(empty);
    linesLayout->addWidget(m_lines);
    layout->addWidget(linesFrame);

    m_invoiceFlag = new QCheckBox(texts.invoiceFlag, this);
    m_invoiceFlag->setObjectName(QStringLiteral("invoiceFlag"));
    m_invoiceFlag->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_invoiceFlag);

    layout->addWidget(panelParts::totalBox(texts.totalLabel, texts.totalName, m_total, this));

    m_confirm = new QPushButton(texts.confirm, this);
    m_confirm->setObjectName(texts.confirmName);
    m_confirm->setProperty("accent", true);
    m_confirm->setCursor(Qt::PointingHandCursor);
    panelParts::confirmOnCtrlEnter(m_confirm);
    layout->addWidget(m_confirm);
    // The final stretch keeps every part at the top when the card is taller than its content.
    layout->addStretch(1);
}

void SaleBasketCard::setFocusTarget(QWidget* target) {
    m_focusTarget = target;
    // The line list gets the same target, so that focus can go back to the search field from there
    // too.
    m_lines->setFocusTarget(target);
}

void SaleBasketCard::saleConfirmed() {
    panelParts::focusAfterSale(m_focusTarget);
}

void SaleBasketCard::showSale(const std::vector<SaleLine>& lines, double total, bool invoiceFlag) {
    // The cashier stays where the sale was made: the confirm button of an
    // emptied basket hands its focus on before it is disabled.
    if (lines.empty() && m_focusTarget)
        panelParts::keepFocusFrom(m_confirm, m_focusTarget);
    m_lines->setLines(lines);
    {
        // Blocking signals keeps the programmatic setChecked from emitting toggled as if the
        // cashier had clicked it.
        const QSignalBlocker block(m_invoiceFlag);
        m_invoiceFlag->setChecked(invoiceFlag);
    }
    m_total->setText(formatMoney(total));
    m_confirm->setEnabled(!lines.empty());
    // The card is marked as holding an open basket only while it has lines.
    openBasket::mark(this, !lines.empty());
}

} // namespace korivano
