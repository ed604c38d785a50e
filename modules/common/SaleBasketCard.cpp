#include "modules/common/SaleBasketCard.h"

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
    m_lines = new QVBoxLayout(linesFrame);
    m_lines->setContentsMargins(0, 0, 0, 0);
    m_empty = new QLabel(texts.empty, linesFrame);
    m_empty->setObjectName(QStringLiteral("invoiceEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setMinimumHeight(70);
    m_lines->addWidget(m_empty);
    layout->addWidget(linesFrame);

    m_invoiceFlag = new QCheckBox(texts.invoiceFlag, this);
    m_invoiceFlag->setObjectName(QStringLiteral("invoiceFlag"));
    m_invoiceFlag->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_invoiceFlag);

    auto* totalBox = new QFrame(this);
    totalBox->setObjectName(QStringLiteral("totalBox"));
    auto* totalRow = new QHBoxLayout(totalBox);
    totalRow->setContentsMargins(16, 12, 16, 12);
    auto* totalLabel = new QLabel(texts.totalLabel, totalBox);
    totalLabel->setObjectName(QStringLiteral("totalLabel"));
    totalRow->addWidget(totalLabel, 1);
    m_total = new QLabel(totalBox);
    m_total->setObjectName(texts.totalName);
    totalRow->addWidget(m_total);
    layout->addWidget(totalBox);

    m_confirm = new QPushButton(texts.confirm, this);
    m_confirm->setObjectName(texts.confirmName);
    m_confirm->setProperty("accent", true);
    m_confirm->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_confirm);
    layout->addStretch(1);
}

} // namespace korivano
