#pragma once

#include <QString>

class QFrame;
class QLabel;
class QLineEdit;
class QWidget;

namespace korivano::panelParts {

// The pieces every sale-screen panel is made of, so that their look is set
// once in the style sheet: a white card, its title and its explanatory text.
QFrame* card(const QString& objectName, QWidget* parent);
QLabel* title(const QString& text, QWidget* parent);
QLabel* text(const QString& text, QWidget* parent);
// The heading of a part of a panel ("Nouveau client"), flush with the fields under it.
QLabel* subTitle(const QString& text, QWidget* parent);
QLineEdit* searchField(const QString& placeholder, const QString& objectName, QWidget* parent);
// A field whose content blocks its form shows a red border (property "invalid").
void markInvalid(QWidget* field, bool invalid);

} // namespace korivano::panelParts
