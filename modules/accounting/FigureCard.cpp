/*
 * Builds one figure card: a frame whose top row holds a 36-pixel icon and a stretching caption,
 * with an empty value label below it that the caller receives through the reference argument and
 * fills in later.
 */
#include "modules/accounting/FigureCard.h"

#include "frame/Icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace korivano {

QFrame* figureCard(const FigureCardTexts& texts, QLabel*& value, QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("figureCard"));
    // The Ignored horizontal policy lets the row's layout give the card any width, so a long value
    // never widens its card past its neighbours.
    card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    auto* icon = new QLabel(card);
    icon->setObjectName(QStringLiteral("figureIcon"));
    icon->setFixedSize(36, 36);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(icons::pixmap(QString::fromLatin1(texts.icon), Qt::white, 19));
    top->addWidget(icon);
    auto* label = new QLabel(QString::fromUtf8(texts.label), card);
    label->setObjectName(QStringLiteral("figureLabel"));
    top->addWidget(label, 1);
    column->addLayout(top);
    value = new QLabel(card);
    value->setObjectName(QString::fromLatin1(texts.objectName));
    value->setProperty("figureValue", true);
    column->addWidget(value);
    return card;
}

} // namespace korivano
