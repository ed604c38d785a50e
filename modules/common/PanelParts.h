#pragma once

#include <QString>

#include <functional>

class QAbstractItemModel;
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
// What Enter does in a sale screen's search field, as a barcode scanner or a
// cashier types it. The text is first taken as a code: byCode(text) adds the
// item that carries it and gives true. Otherwise, when the search shows one
// tile only (shown has one row), addShown(0) adds it and gives true. Either way
// the field is then cleared and keeps the focus for the next scan. When nothing
// went in, nothing modal is opened: a text that looks like a code, on a screen
// that has codes and with no tile shown, gets "Aucun article pour le code-barres …"
// in note, under the field, selected so that the next scan replaces it; a plain
// search stays as typed. The note goes as soon as the text changes. The field
// takes the focus each time its page is shown, so that a scan made on arrival
// lands in it.
struct SearchEnter {
    std::function<bool(const QString&)> byCode; // none: the screen's items carry no code
    const QAbstractItemModel* shown = nullptr;
    std::function<bool(int)> addShown;
};
void acceptScans(QLineEdit* field, QLabel* note, const SearchEnter& enter);
// The note under a search field that acceptScans writes into, hidden until then.
QLabel* searchNote(QWidget* parent);
// After a sale, whatever confirmed it (a click, Enter on the button, Ctrl+Enter),
// the keyboard focus goes back to target, the screen's search field, so that the
// next scanned code lands there and not on "EDITION FACTURE" or the button.
void focusAfterSale(QWidget* target);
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
