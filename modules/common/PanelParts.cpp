/*
 * Builds the widgets that sale-screen panels are made of, giving them the object names and dynamic
 * properties that the style sheet selects on. It also wires keyboard behaviour: Ctrl+Enter
 * confirmation, search fields that take scanner input, number-only fields and moving focus away
 * from parts about to go. Every widget and helper object is created with a parent, so Qt deletes
 * it with that parent. When a property that changes the look ("invalid", "readFailed") is changed,
 * the widget is re-polished so the style sheet applies the new value.
 */
#include "modules/common/PanelParts.h"

#include "core/Barcode.h"
#include "modules/common/Palette.h"
#include "modules/common/SaleIcons.h"
#include "modules/common/logic/ScreenRead.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace korivano::panelParts {

QFrame* card(const QString& objectName, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(objectName);
    // This property lets one style sheet rule match every card, whatever its object name.
    frame->setProperty("saleCard", true);
    return frame;
}

QVBoxLayout* fillWithCard(QWidget* panel, QFrame*& card) {
    auto* outer = new QVBoxLayout(panel);
    outer->setContentsMargins(0, 0, 0, 0);
    // The card is returned through the reference parameter, while the function's result is the
    // card's inner layout, the one the caller fills.
    card = panelParts::card(QStringLiteral("panelCard"), panel);
    outer->addWidget(card);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(22, 18, 22, 18);
    layout->setSpacing(10);
    return layout;
}

QLabel* title(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("panelTitle"));
    return label;
}

QLabel* text(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("panelText"));
    label->setWordWrap(true);
    return label;
}

QLabel* subTitle(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("subTitle"));
    // Its style sheet margin gives it a frame, which would indent the text by half an "x".
    label->setIndent(0);
    label->setWordWrap(true); // a long heading in a narrow card goes on to a second line
    return label;
}

QFrame* totalBox(const QString& label, const QString& objectName, QLabel*& amount, QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("totalBox"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(16, 12, 16, 12);
    auto* text = new QLabel(label, box);
    text->setObjectName(QStringLiteral("totalLabel"));
    // Stretch 1 gives the label all spare width, which pushes the amount to the right edge.
    row->addWidget(text, 1);
    amount = new QLabel(box);
    amount->setObjectName(objectName);
    row->addWidget(amount);
    return box;
}

QPushButton* button(const QString& text, const QString& objectName, QWidget* parent, const char* look) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    // With a null look, no property is set and the button keeps the default style.
    if (look)
        b->setProperty(look, true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QLabel* plainLabel(const QString& text, const QString& objectName, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText); // titles and names are shown as typed, never as markup
    label->setWordWrap(true);
    return label;
}

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("fieldCaption"));
    return label;
}

QPushButton* stepButton(const QString& icon, const QString& objectName, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setProperty("stepper", true);
    button->setIcon(saleIcons::icon(icon, palette::accent, 14));
    button->setFixedSize(28, 28);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QLineEdit* searchField(const QString& placeholder, const QString& objectName, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setPlaceholderText(placeholder);
    field->setClearButtonEnabled(true);
    field->addAction(saleIcons::icon(QStringLiteral("search"), QColor(0x8a, 0x7e, 0x7f)),
                     QLineEdit::LeadingPosition);
    return field;
}

void confirmOnCtrlEnter(QPushButton* button) {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        // Two shortcuts are needed because Return on the main keyboard and Enter on the keypad are
        // different keys. Both are parented to the button, so they are destroyed with it.
        auto* shortcut = new QShortcut(QKeySequence(QKeyCombination(Qt::ControlModifier, key)), button);
        QObject::connect(shortcut, &QShortcut::activated, button, [button] {
            // Without this check, the shortcut could click a button that is disabled or sits on a
            // hidden page.
            if (button->isEnabled() && button->isVisible())
                button->click();
        });
    }
    button->setToolTip(QStringLiteral("Ctrl+Entrée"));
}

namespace {
// A scanner types where the focus is: the field takes it each time its page is shown.
class FocusOnShow : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            auto* field = static_cast<QLineEdit*>(watched);
            // The focus change is deferred to the next pass of the event loop. The field is
            // checked again because it may have been hidden or disabled by then.
            QTimer::singleShot(0, field, [field] {
                if (field->isVisible() && field->isEnabled())
                    field->setFocus(Qt::OtherFocusReason);
            });
        }
        // The base filter returns false, so the show event still reaches the field.
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

void acceptScans(QLineEdit* field, QLabel* note, const SearchEnter& enter) {
    field->installEventFilter(new FocusOnShow(field));
    // textChanged also fires on the clear after a successful add, so the note hides then too.
    if (note)
        QObject::connect(field, &QLineEdit::textChanged, note, [note] { note->hide(); });
    QObject::connect(field, &QLineEdit::returnPressed, field, [field, note, enter] {
        const QString text = field->text().trimmed();
        if (text.isEmpty())
            return;
        // The || short-circuits, so addShown is tried only when byCode is absent or returned
        // false. For example, typing "cafe" with one tile shown makes byCode("cafe") return false,
        // then addShown(0) adds that tile.
        const bool added =
            (enter.byCode && enter.byCode(text)) ||
            (enter.shown && enter.addShown && enter.shown->rowCount() == 1 && enter.addShown(0));
        // The field regains focus whether or not something was added, ready for the next scan.
        field->setFocus();
        if (added) {
            field->clear();
            return;
        }
        // Only a code-like text on a screen with codes and no tile shown gets the note. Selecting
        // the text lets the next scan overwrite it.
        if (enter.byCode && looksLikeBarcode(text) && (!enter.shown || enter.shown->rowCount() == 0)) {
            if (note) {
                note->setText(barcodeMessages::noArticle.arg(text));
                note->show();
            }
            field->selectAll();
        }
    });
}

QLabel* searchNote(QWidget* parent) {
    auto* note = new QLabel(parent);
    note->setObjectName(QStringLiteral("searchNote"));
    note->setTextFormat(Qt::PlainText); // the scanned text is shown as it came
    note->setWordWrap(true);
    note->hide();
    return note;
}

void focusAfterSale(QWidget* target) {
    if (target && target->isVisible() && target->isEnabled())
        target->setFocus(Qt::OtherFocusReason);
}

void acceptNumbersOnly(QLineEdit* field) {
    // The validator matches the whole text. The pattern accepts an empty field or a lone "-" so
    // that typing can begin, and accepts "12,5" and ".5", but refuses "1.2.3". It is static so it
    // is compiled once.
    static const QRegularExpression number(QStringLiteral("-?[0-9]*([.,][0-9]*)?"));
    field->setValidator(new QRegularExpressionValidator(number, field));
}

QString typedNumber(const QString& text) {
    // The input is copied before the replace, so the field's text is left as typed: "12,5" gives
    // "12.5".
    return QString(text).replace(QLatin1Char(','), QLatin1Char('.'));
}

void markInvalid(QWidget* field, bool invalid) {
    // Setting the same value again returns early and skips a needless re-polish.
    if (field->property("invalid").toBool() == invalid)
        return;
    field->setProperty("invalid", invalid);
    // Qt does not re-apply style sheet property selectors on its own after a dynamic property
    // changes, so the widget is unpolished and polished again.
    field->style()->unpolish(field);
    field->style()->polish(field);
}

bool keepFocusFrom(QWidget* leaving, QWidget* target) {
    QWidget* focus = QApplication::focusWidget();
    // Focus on leaving itself or on any of its descendants counts. Without focus, or with focus
    // elsewhere, nothing is done.
    if (!leaving || !focus || (focus != leaving && !leaving->isAncestorOf(focus)))
        return false;
    if (target)
        target->setFocus(Qt::OtherFocusReason);
    else
        focus->clearFocus();
    return true;
}

void showListNote(QLabel* note, const QString& emptyText, bool readFailed) {
    // The text is set every time, even when the failure state is unchanged and the re-polish below
    // is skipped.
    note->setText(readFailed ? kStoreReadFailed : emptyText);
    note->setWordWrap(true);
    if (note->property("readFailed").toBool() == readFailed)
        return;
    note->setProperty("readFailed", readFailed);
    note->style()->unpolish(note);
    note->style()->polish(note);
}

} // namespace korivano::panelParts
