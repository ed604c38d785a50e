#include "frame/MessageDialog.h"

#include <QApplication>
#include <QEventLoop>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace korivano {

struct MessageDialog::Request {
    bool confirmation = false;
    QString title;
    QString text;
    QEventLoop loop;
    bool answered = false;
    bool confirmed = false;
    // Set when the dialog is destroyed under a waiting caller, which must then
    // not touch it again.
    bool orphaned = false;
};

namespace {

constexpr int kVeilMargin = 24;
constexpr int kCardMaxWidth = 480;
constexpr int kCardPadding = 28;

const QColor kVeil(12, 10, 14, 170);

// The card carries its own look so that it reads the same whatever the
// application's style sheet becomes.
const char* const kStyle = R"(
QFrame#dialogCard {
    background: #ffffff;
    border-radius: 14px;
}
QFrame#dialogAccent {
    background: #c8102e;
    border: none;
    border-radius: 2px;
}
QLabel#dialogTitle {
    background: transparent;
    color: #1b1b1f;
    font-size: 15px;
    font-weight: bold;
    letter-spacing: 0.5px;
}
QFrame#dialogRule {
    background: #ececf0;
    border: none;
}
QScrollArea#dialogScroll {
    background: transparent;
    border: none;
}
QLabel#dialogText {
    background: transparent;
    color: #2f3136;
    font-size: 14px;
}
QPushButton {
    min-width: 112px;
    min-height: 38px;
    padding: 0 20px;
    border-radius: 8px;
    font-size: 14px;
    font-weight: bold;
}
QPushButton#dialogOk, QPushButton#dialogConfirm {
    background: #c8102e;
    color: #ffffff;
    border: 2px solid #c8102e;
}
QPushButton#dialogOk:hover, QPushButton#dialogConfirm:hover {
    background: #a80d26;
    border-color: #a80d26;
}
QPushButton#dialogOk:pressed, QPushButton#dialogConfirm:pressed {
    background: #870a1e;
    border-color: #870a1e;
}
QPushButton#dialogOk:focus, QPushButton#dialogConfirm:focus {
    border-color: #5a0d16;
}
QPushButton#dialogCancel {
    background: #ffffff;
    color: #2f3136;
    border: 2px solid #d3d5da;
}
QPushButton#dialogCancel:hover {
    background: #f4f4f6;
}
QPushButton#dialogCancel:pressed {
    background: #e8e8ec;
}
QPushButton#dialogCancel:focus {
    border-color: #6b6f78;
}
)";

const char* const kScrollBarStyle = R"(
QScrollBar:vertical {
    background: transparent;
    width: 10px;
    margin: 0;
    border: none;
}
QScrollBar::handle:vertical {
    background: #c9ccd1;
    border-radius: 3px;
    min-height: 28px;
    margin: 0 0 0 4px;
}
QScrollBar::handle:vertical:hover {
    background: #a9adb4;
}
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical {
    height: 0;
    border: none;
}
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical {
    background: transparent;
}
)";

bool isCollapsible(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\f') ||
           c == QLatin1Char('\v');
}

bool isUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

QPushButton* makeButton(const QString& text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Enter presses the button that has the focus, as in any dialog.
    button->setAutoDefault(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

MessageDialog::MessageDialog(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("messageDialog"));
    // A click on the veil stays on the veil instead of reaching the screen under it.
    setAttribute(Qt::WA_NoMousePropagation);
    setStyleSheet(QString::fromLatin1(kStyle));

    m_card = new QFrame(this);
    m_card->setObjectName(QStringLiteral("dialogCard"));
    auto* shadow = new QGraphicsDropShadowEffect(m_card);
    shadow->setBlurRadius(48);
    shadow->setOffset(0, 14);
    shadow->setColor(QColor(0, 0, 0, 140));
    m_card->setGraphicsEffect(shadow);

    m_title = new QLabel(m_card);
    m_title->setObjectName(QStringLiteral("dialogTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);

    auto* accent = new QFrame(m_card);
    accent->setObjectName(QStringLiteral("dialogAccent"));
    accent->setFixedWidth(4);

    auto* head = new QHBoxLayout;
    head->setSpacing(12);
    head->addWidget(accent);
    head->addWidget(m_title, 1);

    auto* rule = new QFrame(m_card);
    rule->setObjectName(QStringLiteral("dialogRule"));
    rule->setFixedHeight(1);

    m_text = new QLabel;
    m_text->setObjectName(QStringLiteral("dialogText"));
    // Plain text: a message quoting a user's entry must never be read as markup.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // A long message (a list of refused rows, say) scrolls inside the card
    // instead of pushing the buttons off the window.
    m_scroll = new QScrollArea(m_card);
    m_scroll->setObjectName(QStringLiteral("dialogScroll"));
    m_scroll->setWidget(m_text);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->verticalScrollBar()->setStyleSheet(QString::fromLatin1(kScrollBarStyle));

    m_ok = makeButton(QStringLiteral("OK"), "dialogOk", m_card);
    m_cancel = makeButton(QStringLiteral("Annuler"), "dialogCancel", m_card);
    m_confirm = makeButton(QStringLiteral("Confirmer"), "dialogConfirm", m_card);
    connect(m_ok, &QPushButton::clicked, this, [this] { answer(false); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { answer(false); });
    connect(m_confirm, &QPushButton::clicked, this, [this] { answer(true); });

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    buttons->addWidget(m_ok);

    auto* layout = new QVBoxLayout(m_card);
    layout->setContentsMargins(kCardPadding, 24, kCardPadding, 22);
    layout->setSpacing(0);
    layout->addLayout(head);
    layout->addSpacing(14);
    layout->addWidget(rule);
    layout->addSpacing(16);
    layout->addWidget(m_scroll);
    layout->addSpacing(22);
    layout->addLayout(buttons);

    hide();
    if (parent) {
        setGeometry(parent->rect());
        parent->installEventFilter(this);
    }
}

MessageDialog::~MessageDialog() {
    // The application object may already be gone when the window is torn down last.
    if (qApp)
        qApp->removeEventFilter(this);
    // Callers still waiting get "not confirmed" and return without touching us.
    auto release = [](Request* request) {
        request->orphaned = true;
        request->loop.quit();
    };
    if (m_current)
        release(m_current);
    for (Request* request : m_waiting)
        release(request);
}

void MessageDialog::showMessage(const QString& message, const QString& title) {
    run(false, message, title);
}

bool MessageDialog::askConfirmation(const QString& message, const QString& title) {
    return run(true, message, title);
}

QString MessageDialog::displayText(const QString& message) {
    QString text = message;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        QString collapsed;
        collapsed.reserve(line.size());
        bool pendingBlank = false;
        for (QChar c : line) {
            if (isCollapsible(c)) {
                pendingBlank = !collapsed.isEmpty();
                continue;
            }
            if (pendingBlank)
                collapsed += QLatin1Char(' ');
            pendingBlank = false;
            collapsed += c;
        }
        line = collapsed;
    }
    return lines.join(QLatin1Char('\n'));
}

bool MessageDialog::run(bool confirmation, const QString& message, const QString& title) {
    Request request;
    request.confirmation = confirmation;
    // A head is never left empty.
    request.title = title.trimmed().isEmpty() ? kDefaultDialogTitle : title;
    request.text = displayText(message);

    if (m_current)
        m_waiting.push_back(&request);
    else
        present(&request);

    // The caller stays here until its own card is answered. A request queued
    // from inside another's loop runs nested in it, so the first caller
    // resumes only once the later one is answered too; the order of the cards
    // on screen is still first come, first shown.
    request.loop.exec(QEventLoop::DialogExec);

    if (request.orphaned)
        return false;
    // The loop can also end without an answer when the application quits.
    if (!request.answered)
        finish(&request);
    return request.confirmed;
}

void MessageDialog::present(Request* request) {
    m_current = request;
    m_title->setText(request->title);
    m_text->setText(request->text);
    m_ok->setVisible(!request->confirmation);
    m_cancel->setVisible(request->confirmation);
    m_confirm->setVisible(request->confirmation);

    if (!isVisible()) {
        m_focusBefore = QApplication::focusWidget();
        if (parentWidget())
            setGeometry(parentWidget()->rect());
        qApp->installEventFilter(this);
        show();
    }
    raise();
    placeCard();
    m_scroll->verticalScrollBar()->setValue(0);
    // Enter alone answers a message, but never confirms: a second press of the
    // key that opened a confirmation falls on "Annuler".
    (request->confirmation ? m_cancel : m_ok)->setFocus(Qt::OtherFocusReason);
    Q_EMIT presented();
}

void MessageDialog::answer(bool confirmed) {
    Request* request = m_current;
    if (!request)
        return;
    request->answered = true;
    request->confirmed = confirmed && request->confirmation;
    request->loop.quit();
    finish(request);
}

void MessageDialog::finish(Request* request) {
    if (m_current != request) {
        m_waiting.erase(std::remove(m_waiting.begin(), m_waiting.end(), request), m_waiting.end());
        return;
    }
    m_current = nullptr;
    if (!m_waiting.empty()) {
        Request* next = m_waiting.front();
        m_waiting.pop_front();
        present(next);
        return;
    }
    qApp->removeEventFilter(this);
    hide();
    if (m_focusBefore)
        m_focusBefore->setFocus(Qt::OtherFocusReason);
    m_focusBefore = nullptr;
}

void MessageDialog::placeCard() {
    const int cardWidth = std::max(0, std::min(kCardMaxWidth, width() - 2 * kVeilMargin));
    const int maxCardHeight = std::max(0, height() - 2 * kVeilMargin);
    const int textWidth = std::max(1, cardWidth - 2 * kCardPadding);

    m_card->setFixedWidth(cardWidth);
    m_scroll->setFixedHeight(std::max(1, m_text->heightForWidth(textWidth)));
    QLayout* layout = m_card->layout();
    layout->activate();
    int cardHeight =
        layout->hasHeightForWidth() ? layout->heightForWidth(cardWidth) : layout->sizeHint().height();
    if (cardHeight > maxCardHeight) {
        // Only the message gives up room; the head and the buttons stay whole.
        const int over = cardHeight - maxCardHeight;
        m_scroll->setFixedHeight(std::max(48, m_scroll->height() - over));
        layout->activate();
        cardHeight = std::min(cardHeight - over, maxCardHeight);
    }
    m_card->setFixedHeight(std::max(0, cardHeight));
    m_card->move((width() - cardWidth) / 2, (height() - m_card->height()) / 2);
}

bool MessageDialog::isInside(const QObject* object) const {
    for (const QObject* o = object; o; o = o->parent())
        if (o == this)
            return true;
    return false;
}

bool MessageDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        // A screen added to the parent while a card shows must not cover it.
        else if (event->type() == QEvent::ChildAdded && isOpen())
            raise();
    }
    // While a card shows, the rest of the window takes no input: the veil
    // stops the mouse, this stops keys, shortcuts and anything aimed at a
    // widget directly.
    if (isOpen() && isUserInput(event->type()) && !isInside(watched)) {
        if (event->type() == QEvent::Shortcut)
            return true;
        const auto* widget = qobject_cast<const QWidget*>(watched);
        if (widget && widget->window() == window())
            return true;
    }
    return false;
}

void MessageDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kVeil);
}

void MessageDialog::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (isOpen())
        placeCard();
}

void MessageDialog::keyPressEvent(QKeyEvent* event) {
    // Escape and every other key end here: only the buttons close the card.
    event->accept();
}

bool MessageDialog::focusNextPrevChild(bool next) {
    // Tab cycles among the visible buttons and never leaves the card.
    QList<QPushButton*> order;
    for (QPushButton* button : {m_cancel, m_confirm, m_ok})
        if (button->isVisible())
            order << button;
    if (order.isEmpty())
        return false;
    const qsizetype at = order.indexOf(qobject_cast<QPushButton*>(focusWidget()));
    const qsizetype count = order.size();
    const qsizetype target = at < 0 ? 0 : (at + (next ? 1 : count - 1)) % count;
    order[target]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

} // namespace korivano
