#include "frame/ProfileScreen.h"

#include "core/Accounts.h"
#include "frame/AuthCard.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korivano {

ProfileScreen::ProfileScreen(Accounts& accounts, DialogService& dialogs, QWidget* parent)
    : QWidget(parent)
    , m_card(accounts, dialogs) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new AuthCard(QStringLiteral("shield-user"), 500);
    view->setTitle(QStringLiteral("Première utilisation"));
    view->setSubtitle(
        QStringLiteral("Personnalisez obligatoirement ce compte et configurez sa récupération hors ligne."));
    // Scrolls rather than squeezes the card in a small window.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("authScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(view);
    layout->addWidget(scroll);
    QVBoxLayout* body = view->body();

    auto addField = [&](const QString& label, const QString& name, QString* target, bool masked) {
        body->addWidget(AuthCard::fieldLabel(label, this));
        auto* edit = new QLineEdit(*target, this);
        edit->setObjectName(name);
        if (masked)
            edit->setEchoMode(QLineEdit::Password);
        connect(edit, &QLineEdit::textEdited, this, [target](const QString& t) { *target = t; });
        connect(edit, &QLineEdit::returnPressed, this, &ProfileScreen::submitLater);
        body->addWidget(edit);
    };
    addField(QStringLiteral("Nom complet"), QStringLiteral("fullName"), &m_card.fullName, false);
    addField(QStringLiteral("Nouveau nom d’utilisateur"), QStringLiteral("username"), &m_card.username,
             false);
    addField(QStringLiteral("Nouveau mot de passe (8 caractères minimum)"), QStringLiteral("password"),
             &m_card.password, true);
    addField(QStringLiteral("Confirmer le mot de passe"), QStringLiteral("confirmation"),
             &m_card.confirmation, true);

    body->addWidget(AuthCard::fieldLabel(QStringLiteral("Question secrète"), this));
    auto* question = new QComboBox(this);
    question->setObjectName(QStringLiteral("question"));
    question->addItems(recoveryQuestions());
    question->setCurrentIndex(m_card.questionIndex);
    connect(question, &QComboBox::currentIndexChanged, this, [this](int i) { m_card.questionIndex = i; });
    body->addWidget(question);
    addField(QStringLiteral("Réponse secrète"), QStringLiteral("answer"), &m_card.answer, false);

    body->addSpacing(12);
    auto* submit = new QPushButton(QStringLiteral("Enregistrer et accéder à l’application"), this);
    submit->setObjectName(QStringLiteral("submit"));
    submit->setProperty("accent", true);
    submit->setCursor(Qt::PointingHandCursor);
    connect(submit, &QPushButton::clicked, this, &ProfileScreen::submitLater);
    body->addWidget(submit);
}

void ProfileScreen::submitLater() {
    // A success replaces this screen while its message waits in a nested event
    // loop, which may delete the screen there. Run from a key or click handler,
    // that handler would go on inside a deleted field (Enter in the answer
    // crashed this way): the form is sent once the input event is over.
    if (m_submitting)
        return;
    m_submitting = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // After a success this screen may be gone: touch nothing then.
            if (!m_card.submit())
                m_submitting = false;
        },
        Qt::QueuedConnection);
}

} // namespace korivano
