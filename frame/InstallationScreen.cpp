/*
 * Builds the installation form in a scrollable AuthCard. Its four masked fields write into the
 * InstallationCard's strings as they are edited, and Enter or the submit button calls its submit.
 * When a join action is given, a hidden box holds fields for a shared database. typedShared reads
 * them into a SharedDatabase, and joinShared validates it, calls the join action and shows any
 * reason it returns under the fields.
 */
#include "frame/InstallationScreen.h"

#include "frame/AuthCard.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korivano {

InstallationScreen::InstallationScreen(const QString& path, DialogService& dialogs, QWidget* parent,
                                       JoinSharedActions join)
    : QWidget(parent)
    , m_card(path, dialogs)
    , m_join(std::move(join)) {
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

    // Each field writes into one of m_card's strings through target. textEdited fires only on the
    // user's typing, not on setText, and Enter in any field submits the whole form.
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
    // Without a join action the screen ends here: m_joinBox and m_joinStatus stay null and
    // m_joinFields stays empty, which joinShared checks before using them.
    if (!m_join.join)
        return;

    // A second counter of a shop: its accounts are on the shared database already.
    body->addSpacing(10);
    auto* offer = new QPushButton(QStringLiteral("Rejoindre une base partagée"), this);
    offer->setObjectName(QStringLiteral("offerJoinShared"));
    offer->setCursor(Qt::PointingHandCursor);
    body->addWidget(offer);
    m_joinBox = new QFrame(this);
    m_joinBox->setObjectName(QStringLiteral("joinSharedBox"));
    auto* box = new QVBoxLayout(m_joinBox);
    box->setContentsMargins(0, 6, 0, 0);
    box->addWidget(AuthCard::fieldLabel(
        QStringLiteral(
            "Ce poste travaillera sur la base partagée de la boutique, avec ses comptes. Le mot de passe "
            "PostgreSQL se trouve dans le fichier %1 de cet utilisateur.")
            .arg(sharedDatabase::passwordFile()),
        m_joinBox));
    // defaults gives the prefilled port and database name; the host, user and certificate fields
    // start empty.
    const SharedDatabase defaults;
    const auto addJoinField = [&](const char* name, const QString& label, const QString& value) {
        box->addWidget(AuthCard::fieldLabel(label, m_joinBox));
        auto* edit = new QLineEdit(value, m_joinBox);
        // The map keys are the sharedDatabase key names, the same names typedShared reads and
        // validate reports as the wrong field.
        edit->setObjectName(QStringLiteral("join_") + QLatin1String(name));
        connect(edit, &QLineEdit::returnPressed, this, &InstallationScreen::joinShared);
        box->addWidget(edit);
        m_joinFields.insert(QLatin1String(name), edit);
    };
    addJoinField(sharedDatabase::kHost, QStringLiteral("Serveur"), QString());
    addJoinField(sharedDatabase::kPort, QStringLiteral("Port"), QString::number(defaults.port));
    addJoinField(sharedDatabase::kDatabase, QStringLiteral("Base de données"), defaults.database);
    addJoinField(sharedDatabase::kUser, QStringLiteral("Utilisateur PostgreSQL"), QString());
    addJoinField(sharedDatabase::kCertificate,
                 QStringLiteral("Certificat du serveur (copié depuis le serveur)"), QString());
    // The browse button exists only when a picker is supplied; a cancelled choice (an empty
    // optional) leaves the certificate field as it was.
    if (m_join.chooseCertificate) {
        auto* browse = new QPushButton(QStringLiteral("Parcourir…"), m_joinBox);
        browse->setObjectName(QStringLiteral("joinChooseCertificate"));
        connect(browse, &QPushButton::clicked, this, [this] {
            if (const auto path = m_join.chooseCertificate())
                m_joinFields.value(QLatin1String(sharedDatabase::kCertificate))->setText(*path);
        });
        box->addWidget(browse);
    }
    auto* joinButton = new QPushButton(QStringLiteral("Tester et rejoindre"), m_joinBox);
    joinButton->setObjectName(QStringLiteral("joinShared"));
    joinButton->setProperty("accent", true);
    connect(joinButton, &QPushButton::clicked, this, &InstallationScreen::joinShared);
    box->addWidget(joinButton);
    // Plain text, so a reason quoting the typed server or user is not read as markup; hidden until
    // an attempt gives a reason.
    m_joinStatus = new QLabel(m_joinBox);
    m_joinStatus->setObjectName(QStringLiteral("joinStatus"));
    m_joinStatus->setWordWrap(true);
    m_joinStatus->setTextFormat(Qt::PlainText);
    m_joinStatus->hide();
    box->addWidget(m_joinStatus);
    m_joinBox->hide();
    body->addWidget(m_joinBox);
    // The offer button hides itself and reveals the box, with focus on the server field.
    connect(offer, &QPushButton::clicked, this, [this, offer] {
        offer->hide();
        m_joinBox->show();
        m_joinFields.value(QLatin1String(sharedDatabase::kHost))->setFocus();
    });
}

// Reads the join fields: the host and certificate are trimmed, the database and user are kept as
// typed. A port that is not a whole number, such as "54a" or an empty field, becomes 0 rather than
// a partial value.
SharedDatabase InstallationScreen::typedShared() const {
    const auto text = [this](const char* name) { return m_joinFields.value(QLatin1String(name))->text(); };
    SharedDatabase db;
    db.used = true;
    db.host = text(sharedDatabase::kHost).trimmed();
    bool number = false;
    const int port = text(sharedDatabase::kPort).trimmed().toInt(&number);
    db.port = number ? port : 0;
    db.database = text(sharedDatabase::kDatabase);
    db.user = text(sharedDatabase::kUser);
    db.certificate = text(sharedDatabase::kCertificate).trimmed();
    return db;
}

// Validation runs first. On a wrong entry its message becomes the reason, focus moves to the named
// field, and the join action is not called; otherwise the action's result, empty on success, is
// the reason.
bool InstallationScreen::joinShared() {
    if (!m_join.join || !m_joinBox)
        return false;
    const SharedDatabase db = typedShared();
    QString problem;
    if (const auto wrong = sharedDatabase::validate(db)) {
        problem = wrong->message;
        // value gives null for a field name not in the map, so focus moves only for a known join
        // field.
        if (QLineEdit* field = m_joinFields.value(wrong->field))
            field->setFocus();
    } else {
        problem = m_join.join(db);
    }
    m_joinStatus->setText(problem);
    // An empty reason hides the label, so a success leaves no earlier error on show.
    m_joinStatus->setVisible(!problem.isEmpty());
    return problem.isEmpty();
}

} // namespace korivano
