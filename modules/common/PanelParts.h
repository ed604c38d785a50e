#pragma once

#include <QString>

#include <functional>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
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
// The framed total of a basket: its label at the left, the amount (named
// objectName) at the right.
QFrame* totalBox(const QString& label, const QString& objectName, QLabel*& amount, QWidget* parent);
// A push button of the given look (a style sheet property: "accent",
// "secondary", "ghost", "danger"; none when null).
QPushButton* button(const QString& text, const QString& objectName, QWidget* parent,
                    const char* look = "accent");
// A wrapped label showing a title or a name as typed, never as markup.
QLabel* plainLabel(const QString& text, const QString& objectName, QWidget* parent);
// The caption over a form field.
QLabel* caption(const QString& text, QWidget* parent);
// A round button of an icon in the accent colour ("minus", "plus", "x", "trash"),
// as on the basket lines.
QPushButton* stepButton(const QString& icon, const QString& objectName, QWidget* parent);
QLineEdit* searchField(const QString& placeholder, const QString& objectName, QWidget* parent);
// Ctrl+Enter (either Enter key) clicks button while it is shown and enabled;
// its tooltip says so.
void confirmOnCtrlEnter(QPushButton* button);
// Enter in a search field as a barcode scanner sends it: add(code) adds the
// item and gives true, then the field is cleared and keeps the focus for the
// next scan; false keeps the text, selected. The field takes the focus each
// time its page is shown, so that a scan made on arrival lands in it.
void acceptScans(QLineEdit* field, const std::function<bool(const QString&)>& add);
// Makes a text field behave as a number field: digits, a leading minus and one
// decimal point or comma; anything else typed is refused as it is typed.
void acceptNumbersOnly(QLineEdit* field);
// The number in such a field as the actions read it, the comma taken as a point.
QString typedNumber(const QString& text);
// A field whose content blocks its form shows a red border (property "invalid").
void markInvalid(QWidget* field, bool invalid);
// Moves the keyboard focus to target (or nowhere when target is null) when it
// sits in leaving, a part of a panel about to be hidden, replaced or disabled.
// Left there, Qt would pass it along the tab chain and the page would scroll to
// wherever it lands; setFocus itself never scrolls the page. True when it moved.
bool keepFocusFrom(QWidget* leaving, QWidget* target);
// The text standing in place of an empty list: the list's own empty text, or
// the store's read-failure message when the list could not be read (property
// "readFailed", in red).
void showListNote(QLabel* note, const QString& emptyText, bool readFailed);

} // namespace korivano::panelParts
