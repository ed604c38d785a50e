#pragma once

#include "core/DialogService.h"

#include <QPointer>
#include <QWidget>

#include <deque>

class QLabel;
class QPushButton;
class QScrollArea;

namespace korivano {

// The one dialog through which the application tells the user something or asks
// for a confirmation: a dark veil over the whole parent with a white card in
// the middle. Construct it once with the main window (or its top widget) as
// parent; it stays hidden until a request comes and follows the parent's size.
//
// Each request blocks its caller in a local event loop until one of the card's
// buttons is pressed; nothing else closes it (no close box, no Escape, no click
// on the veil), and while it is open the widgets behind receive neither clicks
// nor keys. A request made while another is open waits its turn, so two cards
// never show at once.
//
// Object names for tests: "messageDialog" (this veil), "dialogCard",
// "dialogTitle", "dialogText", "dialogOk", "dialogCancel", "dialogConfirm".
class MessageDialog : public QWidget, public DialogService {
    Q_OBJECT
public:
    explicit MessageDialog(QWidget* parent);
    ~MessageDialog() override;

    void showMessage(const QString& message, const QString& title = kDefaultDialogTitle) override;
    bool askConfirmation(const QString& message, const QString& title = kDefaultDialogTitle) override;

    // True while a card is shown.
    bool isOpen() const { return m_current != nullptr; }
    // Requests waiting behind the one shown.
    int pendingCount() const { return static_cast<int>(m_waiting.size()); }

    // What the message shows as: every line break kept, each run of blanks
    // within a line shown as one, blanks at the ends of a line dropped.
    static QString displayText(const QString& message);

Q_SIGNALS:
    // Each time a card shows, once its title, text and buttons are in place.
    void presented();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Request;

    bool run(bool confirmation, const QString& message, const QString& title);
    void present(Request* request);
    void answer(bool confirmed);
    void finish(Request* request);
    void placeCard();
    bool isInside(const QObject* object) const;

    QWidget* m_card;
    QLabel* m_title;
    QScrollArea* m_scroll;
    QLabel* m_text;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QPushButton* m_confirm;
    Request* m_current = nullptr;
    std::deque<Request*> m_waiting;
    // Where the keyboard was before the veil came up, to give it back after.
    QPointer<QWidget> m_focusBefore;
};

} // namespace korivano
