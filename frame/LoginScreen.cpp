/*
 * Builds the login card's widgets once and keeps them in step with LoginCard. Edits copy each
 * field's text into the card's strings, buttons and Enter call its actions, and each changed
 * signal from the card runs refresh, which writes the strings back into the fields and shows the
 * widgets of the current mode. A one-second timer re-runs refresh while a pause after failed tries
 * counts down, and the submit button stays disabled until that pause ends.
 */
#include "frame/LoginScreen.h"

#include "core/Accounts.h"
#include "frame/AuthCard.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace korivano {

namespace {

// Creates a named line edit under parent; a masked one hides the typed characters.
QLineEdit* field(const QString& objectName, QWidget* parent, bool masked = false) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    if (masked)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

} // namespace

// The constructor's sharedDatabase flag picks one of these two subtitles.
const QString LoginScreen::offlineSubtitle = QStringLiteral("KORIVANO fonctionne entièrement hors ligne.");
const QString LoginScreen::sharedSubtitle =
    QStringLiteral("KORIVANO travaille sur la base de données partagée de la boutique.");

LoginScreen::LoginScreen(Accounts& accounts, DialogService& dialogs, QWidget* parent, bool sharedDatabase)
    : QWidget(parent)
    , m_card(accounts, dialogs) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new AuthCard(QStringLiteral("lock"), 430);
    m_view->setSubtitle(sharedDatabase ? sharedSubtitle : offlineSubtitle);
    // Scrolls rather than squeezes the card in a small window.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("authScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(m_view);
    layout->addWidget(scroll);
    QVBoxLayout* body = m_view->body();

    body->addWidget(AuthCard::fieldLabel(QStringLiteral("Nom d’utilisateur"), this));
    m_username = field(QStringLiteral("username"), this);
    // No account's name is longer: a longer text is nobody's.
    m_username->setMaxLength(kUsernameMaxLength);
    body->addWidget(m_username);
    body->addSpacing(4);
    m_passwordLabel = AuthCard::fieldLabel(QStringLiteral("Mot de passe"), this);
    body->addWidget(m_passwordLabel);
    m_password = field(QStringLiteral("password"), this, true);
    body->addWidget(m_password);

    // The recovery widgets are built now and shown by refresh only in recovery mode once the card
    // has a question.
    m_questionBox = new QFrame(this);
    m_questionBox->setObjectName(QStringLiteral("questionBox"));
    auto* questionLayout = new QVBoxLayout(m_questionBox);
    m_question = new QLabel(m_questionBox);
    m_question->setObjectName(QStringLiteral("question"));
    m_question->setWordWrap(true);
    questionLayout->addWidget(m_question);
    body->addWidget(m_questionBox);
    m_answerLabel = AuthCard::fieldLabel(QStringLiteral("Réponse secrète"), this);
    body->addWidget(m_answerLabel);
    m_answer = field(QStringLiteral("answer"), this);
    body->addWidget(m_answer);
    m_newPasswordLabel = AuthCard::fieldLabel(QStringLiteral("Nouveau mot de passe"), this);
    body->addWidget(m_newPasswordLabel);
    m_newPassword = field(QStringLiteral("newPassword"), this, true);
    body->addWidget(m_newPassword);

    // After repeated failures: how long before the next try, counted down.
    m_pauseNote = new QLabel(this);
    m_pauseNote->setObjectName(QStringLiteral("loginPause"));
    m_pauseNote->setWordWrap(true);
    body->addSpacing(6);
    body->addWidget(m_pauseNote);
    // Each tick reruns refresh, which reads pauseNote again and stops the timer once the note is
    // empty.
    m_pauseTimer = new QTimer(this);
    m_pauseTimer->setInterval(1000);
    connect(m_pauseTimer, &QTimer::timeout, this, &LoginScreen::refresh);

    body->addSpacing(12);
    m_submit = new QPushButton(this);
    m_submit->setObjectName(QStringLiteral("submit"));
    m_submit->setProperty("accent", true);
    m_submit->setDefault(true);
    m_submit->setCursor(Qt::PointingHandCursor);
    body->addWidget(m_submit);

    m_forgot = new QPushButton(QStringLiteral("Mot de passe oublié ?"), this);
    m_forgot->setObjectName(QStringLiteral("forgot"));
    m_forgot->setProperty("link", true);
    m_forgot->setCursor(Qt::PointingHandCursor);
    body->addWidget(m_forgot, 0, Qt::AlignHCenter);
    m_back = new QPushButton(QStringLiteral("Retour à la connexion"), this);
    m_back->setObjectName(QStringLiteral("back"));
    m_back->setProperty("link", true);
    m_back->setCursor(Qt::PointingHandCursor);
    body->addWidget(m_back, 0, Qt::AlignHCenter);

    // Only the user names: the initial passwords are never shown.
    m_hint = new QFrame(this);
    m_hint->setObjectName(QStringLiteral("hintBox"));
    auto* hintLayout = new QVBoxLayout(m_hint);
    hintLayout->setSpacing(2);
    auto* hintTitle = new QLabel(QStringLiteral("Comptes initiaux à personnaliser :"), m_hint);
    hintTitle->setObjectName(QStringLiteral("hintTitle"));
    hintLayout->addWidget(hintTitle);
    hintLayout->addWidget(new QLabel(QStringLiteral("Propriétaire : admin"), m_hint));
    hintLayout->addWidget(new QLabel(QStringLiteral("Caissier : caissier"), m_hint));
    body->addSpacing(6);
    body->addWidget(m_hint);

    // textEdited fires only for the user's typing, so refresh writing these fields back with
    // setText does not feed into the card again.
    connect(m_username, &QLineEdit::textEdited, this, [this](const QString& t) { m_card.username = t; });
    connect(m_password, &QLineEdit::textEdited, this, [this](const QString& t) { m_card.password = t; });
    connect(m_answer, &QLineEdit::textEdited, this, [this](const QString& t) { m_card.answer = t; });
    connect(m_newPassword, &QLineEdit::textEdited, this,
            [this](const QString& t) { m_card.newPassword = t; });
    // Enter in any of the four fields does what the submit button does in the current mode.
    for (QLineEdit* edit : {m_username, m_password, m_answer, m_newPassword})
        connect(edit, &QLineEdit::returnPressed, this, &LoginScreen::submit);
    connect(m_submit, &QPushButton::clicked, this, &LoginScreen::submit);
    // These switch the card's mode directly; the screen redraws only when the card emits changed.
    connect(m_forgot, &QPushButton::clicked, &m_card, &LoginCard::showRecovery);
    connect(m_back, &QPushButton::clicked, &m_card, &LoginCard::backToLogin);
    connect(&m_card, &LoginCard::changed, this, &LoginScreen::refresh);
    // The first refresh sets the title, the visibility of each widget and the button text before
    // the screen is shown.
    refresh();
}

// Dispatches by mode: a login attempt, or a recovery step, which either asks for the question or
// resets the password, as the card decides.
void LoginScreen::submit() {
    if (m_card.mode() == LoginCard::Mode::Login)
        m_card.submitLogin(); // on success this screen is being replaced: touch nothing after
    else
        m_card.submitRecovery();
}

// Rewrites each field from the card's strings and sets what shows by mode. Login shows the
// password, the forgot link and the account hint. Recovery shows the back link and, once a
// question is known, the question, answer and new password, with the user name read-only.
void LoginScreen::refresh() {
    const bool login = m_card.mode() == LoginCard::Mode::Login;
    const bool asked = m_card.hasQuestion();
    m_view->setTitle(m_card.title());
    m_username->setText(m_card.username);
    m_username->setReadOnly(asked);
    m_password->setText(m_card.password);
    m_answer->setText(m_card.answer);
    m_newPassword->setText(m_card.newPassword);
    m_question->setText(m_card.question());

    m_passwordLabel->setVisible(login);
    m_password->setVisible(login);
    m_forgot->setVisible(login);
    m_hint->setVisible(login);
    m_back->setVisible(!login);
    for (QWidget* w : std::initializer_list<QWidget*>{m_questionBox, m_answerLabel, m_answer,
                                                      m_newPasswordLabel, m_newPassword})
        w->setVisible(!login && asked);
    // The pause note counts only in login mode; in recovery it is taken as empty, so recovery is
    // never blocked and the timer stops.
    const QString pause = login ? m_card.pauseNote() : QString();
    m_pauseNote->setText(pause);
    m_pauseNote->setVisible(!pause.isEmpty());
    m_submit->setEnabled(pause.isEmpty());
    // Starting only an inactive timer keeps a refresh in the middle of the countdown from
    // restarting its one-second interval.
    if (pause.isEmpty())
        m_pauseTimer->stop();
    else if (!m_pauseTimer->isActive())
        m_pauseTimer->start();
    // For example, recovery before a question reads "Afficher la question secrète" and after it
    // "Réinitialiser le mot de passe".
    m_submit->setText(login   ? QStringLiteral("Se connecter")
                      : asked ? QStringLiteral("Réinitialiser le mot de passe")
                              : QStringLiteral("Afficher la question secrète"));
}

} // namespace korivano
