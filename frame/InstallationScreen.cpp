#include "frame/InstallationScreen.h"

#include "frame/AuthCard.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korivano {

InstallationScreen::InstallationScreen(const QString& path, DialogService& dialogs, QWidget* parent)
    : QWidget(parent)
    , m_card(path, dialogs) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new AuthCard(QStringLiteral("key-round"), 500);
    view->setTitle(QStringLiteral("Installation"));
    view->setSubtitle(
        QStringLiteral("Choisissez les mots de passe initiaux des deux comptes (8 caractères "
                       "minimum). Chacun les remplacera par les siens à sa première connexion."));
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("authScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(view);
    layout->addWidget(scroll);
    QVBoxLayout* body = view->body();

    auto addField = [&](const QString& label, const QString& name, QString* target) {
        body->addWidget(AuthCard::fieldLabel(label, this));
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setEchoMode(QLineEdit::Password);
        connect(edit, &QLineEdit::textEdited, this, [target](const QString& t) { *target = t; });
        connect(edit, &QLineEdit::returnPressed, this, [this] { m_card.submit(); });
        body->addWidget(edit);
    };
    addField(QStringLiteral("Mot de passe initial du propriétaire (admin)"), QStringLiteral("ownerPassword"),
             &m_card.ownerPassword);
    addField(QStringLiteral("Confirmer le mot de passe du propriétaire"), QStringLiteral("ownerConfirmation"),
             &m_card.ownerConfirmation);
    body->addSpacing(6);
    addField(QStringLiteral("Mot de passe initial du caissier (caissier)"), QStringLiteral("cashierPassword"),
             &m_card.cashierPassword);
    addField(QStringLiteral("Confirmer le mot de passe du caissier"), QStringLiteral("cashierConfirmation"),
             &m_card.cashierConfirmation);

    body->addSpacing(12);
    auto* submit = new QPushButton(QStringLiteral("Enregistrer et continuer"), this);
    submit->setObjectName(QStringLiteral("submit"));
    submit->setProperty("accent", true);
    submit->setCursor(Qt::PointingHandCursor);
    // On success this screen is being replaced: the slot touches nothing after.
    connect(submit, &QPushButton::clicked, this, [this] { m_card.submit(); });
    body->addWidget(submit);
}

} // namespace korivano
