/*
 * Builds the common frame of the sign-in screens: a brand label above a fixed-width card with a
 * drop shadow, both centred by stretches. Inside the card are an icon badge, a title, a subtitle,
 * an empty body layout and a footer. Callers set the texts through the setters and add their form
 * to the layout that body() returns. fieldLabel makes the field captions with an object name the
 * style sheet can select.
 */
#include "frame/AuthCard.h"

#include "frame/Icons.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace korivano {

AuthCard::AuthCard(const QString& icon, int width, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("authPage"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    // This stretch and the one after the card keep the brand and card centred vertically, however
    // tall the page is.
    outer->addStretch(1);

    auto* brand = new QLabel(QStringLiteral("KORIVANO"), this);
    brand->setObjectName(QStringLiteral("authBrand"));
    brand->setAlignment(Qt::AlignCenter);
    outer->addWidget(brand);
    outer->addSpacing(14);

    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("authCard"));
    card->setFixedWidth(width);
    auto* shadow = new QGraphicsDropShadowEffect(card);
    shadow->setBlurRadius(48);
    // A soft black shadow, about 60% opaque, cast 12 pixels downwards.
    shadow->setOffset(0, 12);
    shadow->setColor(QColor(0, 0, 0, 150));
    card->setGraphicsEffect(shadow);
    // The stretches on both sides centre the fixed-width card horizontally.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(card);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);

    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(36, 30, 36, 24);
    layout->setSpacing(6);

    auto* badge = new QLabel(card);
    badge->setObjectName(QStringLiteral("authIcon"));
    badge->setFixedSize(56, 56);
    badge->setAlignment(Qt::AlignCenter);
    // The named icon is drawn white at 28 pixels inside the 56-pixel square badge.
    badge->setPixmap(icons::pixmap(icon, Qt::white, 28));
    layout->addWidget(badge, 0, Qt::AlignHCenter);
    layout->addSpacing(6);

    m_title = new QLabel(card);
    m_title->setObjectName(QStringLiteral("authTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_title);
    m_subtitle = new QLabel(card);
    m_subtitle->setObjectName(QStringLiteral("authSubtitle"));
    m_subtitle->setAlignment(Qt::AlignCenter);
    m_subtitle->setWordWrap(true);
    layout->addWidget(m_subtitle);
    layout->addSpacing(14);

    // Sits between the subtitle and the footer, so anything added later through body() appears
    // above the footer.
    m_body = new QVBoxLayout;
    m_body->setSpacing(6);
    layout->addLayout(m_body);

    layout->addSpacing(16);
    auto* footer = new QFrame(card);
    footer->setObjectName(QStringLiteral("authFooter"));
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(0, 10, 0, 0);
    footerRow->addStretch(1);
    auto* lock = new QLabel(footer);
    lock->setPixmap(icons::pixmap(QStringLiteral("shield-check"), QColor(0x9a, 0x1b, 0x24), 14));
    footerRow->addWidget(lock);
    auto* footerText = new QLabel(QStringLiteral(" Comptes protégés localement"), footer);
    footerText->setObjectName(QStringLiteral("authFooterText"));
    footerRow->addWidget(footerText);
    footerRow->addStretch(1);
    layout->addWidget(footer);
}

void AuthCard::setTitle(const QString& title) {
    m_title->setText(title);
}

void AuthCard::setSubtitle(const QString& subtitle) {
    m_subtitle->setText(subtitle);
}

QLabel* AuthCard::fieldLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("fieldLabel"));
    return label;
}

} // namespace korivano
