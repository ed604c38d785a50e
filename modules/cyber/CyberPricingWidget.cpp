/*
 * Edits the cyber price and minimum through two text fields bound to CyberPricing's priceField and
 * minimumField strings. Each edit stores the typed text and marks both fields again. Enter or the
 * save button asks refusedField which field to refuse, and focuses it; when no field is refused,
 * it saves. When CyberPricing emits changed, the fields are loaded again from its strings.
 */
#include "modules/cyber/CyberPricingWidget.h"

#include "modules/common/PanelParts.h"
#include "modules/cyber/logic/CyberPricing.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korivano {

namespace {

// A caption label above a field that hints at digits and goes through
// panelParts::acceptNumbersOnly; both are added to the given layout.
QLineEdit* numberField(const QString& caption, const QString& placeholder, const QString& objectName,
                       QWidget* parent, QVBoxLayout* layout) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QStringLiteral("fieldCaption"));
    layout->addWidget(label);
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setPlaceholderText(placeholder);
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    panelParts::acceptNumbersOnly(field);
    layout->addWidget(field);
    return field;
}

} // namespace

CyberPricingWidget::CyberPricingWidget(CyberPricing& pricing, QWidget* parent)
    : QWidget(parent)
    , m_pricing(pricing) {
    setObjectName(QStringLiteral("cyberPricingPanel"));
    QFrame* card = nullptr;
    QVBoxLayout* layout = panelParts::fillWithCard(this, card);
    layout->addWidget(panelParts::title(QStringLiteral("Tarif cyber"), card));
    layout->addWidget(panelParts::text(
        QStringLiteral("Définissez le montant par minute et un montant minimal optionnel."), card));
    m_price = numberField(QStringLiteral("Montant par minute"), QStringLiteral("Ex : 100"),
                          QStringLiteral("pricePerMinute"), card, layout);
    m_minimum = numberField(QStringLiteral("Montant minimal de connexion (facultatif)"),
                            QStringLiteral("Laisser vide si aucun minimum"), QStringLiteral("minimumAmount"),
                            card, layout);
    auto* save = new QPushButton(QStringLiteral("Enregistrer le tarif"), card);
    save->setObjectName(QStringLiteral("savePricing"));
    save->setProperty("accent", true);
    save->setCursor(Qt::PointingHandCursor);
    layout->addWidget(save);
    layout->addStretch(1);

    // A decimal comma is read as a point, as a French keyboard types it.
    connect(m_price, &QLineEdit::textEdited, this, [this](const QString& text) {
        // textEdited comes only from typing, never from setText, so refresh() filling the fields
        // does not write back into the model.
        m_pricing.priceField = panelParts::typedNumber(text);
        markFields();
    });
    connect(m_minimum, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_pricing.minimumField = panelParts::typedNumber(text);
        markFields();
    });
    connect(m_price, &QLineEdit::returnPressed, this, &CyberPricingWidget::submit);
    connect(m_minimum, &QLineEdit::returnPressed, this, &CyberPricingWidget::submit);
    connect(save, &QPushButton::clicked, this, &CyberPricingWidget::submit);
    connect(&m_pricing, &CyberPricing::changed, this, &CyberPricingWidget::refresh);
    refresh();
}

void CyberPricingWidget::markFields() {
    // Both fields are judged each time, so correcting one clears its red border even when the
    // other edit came last.
    panelParts::markInvalid(m_price, !CyberPricing::acceptablePrice(m_pricing.priceField));
    panelParts::markInvalid(m_minimum, !CyberPricing::acceptableMinimum(m_pricing.minimumField));
}

void CyberPricingWidget::submit() {
    // refusedField decides which single field is refused; only that field takes the focus, and
    // nothing is saved.
    switch (m_pricing.refusedField()) {
    case CyberPricing::Field::Price:
        markFields();
        m_price->setFocus();
        return;
    case CyberPricing::Field::Minimum:
        markFields();
        m_minimum->setFocus();
        return;
    case CyberPricing::Field::None:
        break;
    }
    // Nothing here updates the fields after saving; they follow the record through the changed
    // signal, which calls refresh().
    m_pricing.saveCyberPricing();
}

void CyberPricingWidget::refresh() {
    // The fields follow the stored record whenever it changes.
    m_price->setText(m_pricing.priceField);
    m_minimum->setText(m_pricing.minimumField);
    // Borders are judged again on the loaded texts, so a stored record never keeps the red marks
    // left from an earlier edit.
    markFields();
}

} // namespace korivano
