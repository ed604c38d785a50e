#pragma once

#include <QFrame>

class QLabel;

namespace korivano {

// One figure of the dashboard and the accounting screen: an icon and its label
// on top, the value under them, so that a long amount only needs the card's
// width. The card takes its width from its row (cards of a row are equal).
struct FigureCardTexts {
    const char* label;      // UTF-8
    const char* icon;       // an icon of the set
    const char* objectName; // of the value
};

// The card, and in value the label the screen writes the figure into.
QFrame* figureCard(const FigureCardTexts& texts, QLabel*& value, QWidget* parent);

} // namespace korivano
