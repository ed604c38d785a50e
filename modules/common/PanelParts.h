#pragma once

#include <QString>

class QFrame;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class QWidget;

namespace korivano::panelParts {

// The pieces every sale-screen panel is made of, so that their look is set
// once in the style sheet: a white card, its title and its explanatory text.
QFrame* card(const QString& objectName, QWidget* parent);
// Fills a panel with one card, margins set; gives the card's layout.
QVBoxLayout* fillWithCard(QWidget* panel, QFrame*& card);
QLabel* title(const QString& text, QWidget* parent);
QLabel* text(const QString& text, QWidget* parent);
// The heading of a part of a panel ("Nouveau client"), flush with the fields under it.
QLabel* subTitle(const QString& text, QWidget* parent);
QLineEdit* searchField(const QString& placeholder, const QString& objectName, QWidget* parent);
// Makes a text field behave as a number field: digits, a leading minus and one
// decimal point or comma; anything else typed is refused as it is typed.
void acceptNumbersOnly(QLineEdit* field);
// The number in such a field as the actions read it, the comma taken as a point.
QString typedNumber(const QString& text);
// A field whose content blocks its form shows a red border (property "invalid").
void markInvalid(QWidget* field, bool invalid);

} // namespace korivano::panelParts
