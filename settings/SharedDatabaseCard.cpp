/*
 * Builds the owner's settings card for the shared PostgreSQL database. It holds five connection
 * fields, a local/shared choice, a row with the owner role and password for preparing the server,
 * and save, test and copy buttons above a status line. The fields are kept in m_fields under their
 * sharedDatabase names; typed() reads them back, and checked() validates that reading, marks the
 * first wrong field and shows its message. Every server action goes through actions(), which
 * prefers the actions handed to the constructor and otherwise takes the application-wide ones, and
 * each action reports "unavailable" when its function is empty. Editing a field or choosing a
 * certificate clears that field's mark and the status line.
 */
#include "settings/SharedDatabaseCard.h"

#include "core/Accounts.h"
#include "core/DialogService.h"
#include "host/HostServices.h"
#include "modules/common/PanelParts.h"
#include "settings/SharedCopy.h"
#include "settings/WaitCursor.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace korivano {

namespace {

using namespace sharedDatabase;

// Shown both under the choice and after a successful save, because the choice only applies at the
// next start.
const QString kChoiceNote = QStringLiteral("Le choix prend effet au prochain démarrage de KORIVANO.");

} // namespace

// Builds the widgets from top to bottom, then fills them from the saved description with
// display(load()). actions may be null; see actions().
SharedDatabaseCard::SharedDatabaseCard(const AppContext& context, QWidget* parent,
                                       const SharedDatabaseActions* actions)
    : QFrame(parent)
    , m_context(context)
    , m_actions(actions) {
    setObjectName(QStringLiteral("panelCard"));
    setProperty("saleCard", true); // its fields look like the other cards' fields
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 18, 22, 18);
    layout->setSpacing(10);
    layout->addWidget(panelParts::title(QStringLiteral("Base de données partagée"), this));
    layout->addWidget(panelParts::text(
        QStringLiteral(
            "Plusieurs postes peuvent travailler sur les mêmes ventes, stocks et locations grâce à "
            "une base PostgreSQL commune. Ces réglages restent sur cet ordinateur."),
        this));

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(10);
    // Each field is a captioned box with a QLineEdit named "shared_" plus its name and is stored
    // in m_fields under that name. display(), typed() and the field named by a validation problem
    // in checked() all find it there. Typing in a field clears its invalid mark and the status
    // line.
    const auto addField = [&](const char* name, const QString& label, int row, int column) {
        auto* box = new QWidget(this);
        auto* col = new QVBoxLayout(box);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(4);
        QLabel* caption = panelParts::caption(label, box);
        col->addWidget(caption);
        auto* edit = new QLineEdit(box);
        connect(edit, &QLineEdit::textEdited, this, [this, edit] {
            panelParts::markInvalid(edit, false);
            setStatus(QString(), true);
        });
        QWidget* field = edit;
        // The certificate's edit goes into a row beside the browse button, so the check at the end
        // skips adding it a second time. The layout named row exists only inside this block; the
        // grid placement below still uses the row parameter.
        if (QLatin1String(name) == QLatin1String(kCertificate)) {
            // The path is typed or chosen; the button sits beside the field.
            auto* row = new QHBoxLayout;
            row->setSpacing(8);
            row->addWidget(edit, 1);
            QPushButton* browse = panelParts::button(
                QStringLiteral("Parcourir…"), QStringLiteral("chooseSharedCertificate"), box, "secondary");
            connect(browse, &QPushButton::clicked, this, &SharedDatabaseCard::chooseCertificate);
            row->addWidget(browse);
            col->addLayout(row);
        }
        field->setObjectName(QStringLiteral("shared_") + QLatin1String(name));
        caption->setBuddy(field);
        if (QLatin1String(name) != QLatin1String(kCertificate))
            col->addWidget(field);
        // field is always the QLineEdit, which is what lets display(), typed() and
        // chooseCertificate() static_cast m_fields entries back to QLineEdit.
        m_fields.insert(QLatin1String(name), field);
        grid->addWidget(box, row, column);
    };
    addField(kHost, QStringLiteral("Serveur"), 0, 0);
    addField(kPort, QStringLiteral("Port"), 0, 1);
    addField(kDatabase, QStringLiteral("Base de données"), 1, 0);
    addField(kUser, QStringLiteral("Utilisateur PostgreSQL"), 1, 1);
    addField(kCertificate, QStringLiteral("Certificat du serveur (copié depuis le serveur)"), 2, 0);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    // The port field only accepts digits; typed() still turns an empty field into port 0.
    panelParts::acceptNumbersOnly(static_cast<QLineEdit*>(m_fields.value(QLatin1String(kPort))));
    static_cast<QLineEdit*>(m_fields.value(QLatin1String(kHost)))
        ->setPlaceholderText(QStringLiteral("nom ou adresse du serveur"));
    static_cast<QLineEdit*>(m_fields.value(QLatin1String(kCertificate)))
        ->setPlaceholderText(QStringLiteral("inutile pour un serveur sur cet ordinateur"));
    layout->addWidget(panelParts::text(
        QStringLiteral(
            "La connexion à un autre ordinateur est toujours chiffrée, et le serveur doit prouver son "
            "identité avec ce certificat avant de recevoir quoi que ce soit du mot de passe. Seul un "
            "serveur sur cet ordinateur (localhost, 127.0.0.1 ou un dossier de socket) peut être "
            "joint sans certificat."),
        this));

    auto* password = panelParts::text(
        QStringLiteral(
            "Le mot de passe n’est jamais enregistré par KORIVANO : PostgreSQL le lit dans le fichier "
            "%1 de l’utilisateur de cet ordinateur, sur une ligne "
            "serveur:port:base:utilisateur:mot de passe. Ce fichier doit être lisible par lui seul "
            "(chmod 600).")
            .arg(passwordFile()),
        this);
    password->setTextFormat(Qt::PlainText); // a folder name is never markup
    password->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(password);

    layout->addSpacing(4);
    layout->addWidget(panelParts::subTitle(QStringLiteral("Base utilisée par ce poste"), this));
    auto* choiceRow = new QHBoxLayout;
    choiceRow->setSpacing(24);
    m_local = new QRadioButton(QStringLiteral("Base locale (ce poste)"), this);
    m_local->setObjectName(QStringLiteral("useLocalDatabase"));
    m_shared = new QRadioButton(QStringLiteral("Base partagée"), this);
    m_shared->setObjectName(QStringLiteral("useSharedDatabase"));
    // The button group makes the two choices exclusive, and display() checks one of them, so
    // exactly one is checked after construction.
    auto* choice = new QButtonGroup(this);
    choice->addButton(m_local);
    choice->addButton(m_shared);
    choiceRow->addWidget(m_local);
    choiceRow->addWidget(m_shared);
    choiceRow->addStretch(1);
    layout->addLayout(choiceRow);
    layout->addWidget(panelParts::text(kChoiceNote, this));

    // The owner's role, used here only: its password is typed each time and kept nowhere.
    layout->addSpacing(4);
    layout->addWidget(panelParts::subTitle(QStringLiteral("Préparation par le propriétaire"), this));
    layout->addWidget(panelParts::text(
        QStringLiteral(
            "Une fois, puis après chaque mise à jour de KORIVANO : crée ou met à jour les tables avec le "
            "rôle propriétaire de la base, et donne au rôle des caisses (l’utilisateur ci-dessus) le "
            "droit d’enregistrer, sans pouvoir supprimer de table ni effacer le journal."),
        this));
    auto* ownerRow = new QHBoxLayout;
    ownerRow->setSpacing(12);
    m_ownerRole = new QLineEdit(this);
    m_ownerRole->setObjectName(QStringLiteral("shared_ownerRole"));
    m_ownerRole->setPlaceholderText(QStringLiteral("rôle propriétaire"));
    m_ownerPassword = new QLineEdit(this);
    m_ownerPassword->setObjectName(QStringLiteral("shared_ownerPassword"));
    m_ownerPassword->setEchoMode(QLineEdit::Password);
    m_ownerPassword->setPlaceholderText(QStringLiteral("mot de passe du rôle propriétaire"));
    QPushButton* prepareButton =
        panelParts::button(QStringLiteral("Préparer la base partagée"),
                           QStringLiteral("prepareSharedDatabase"), this, "secondary");
    ownerRow->addWidget(m_ownerRole, 1);
    ownerRow->addWidget(m_ownerPassword, 1);
    ownerRow->addWidget(prepareButton);
    layout->addLayout(ownerRow);
    connect(prepareButton, &QPushButton::clicked, this, &SharedDatabaseCard::prepare);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    QPushButton* saveButton =
        panelParts::button(QStringLiteral("Enregistrer"), QStringLiteral("saveSharedDatabase"), this);
    QPushButton* test = panelParts::button(QStringLiteral("Tester la connexion"),
                                           QStringLiteral("testSharedDatabase"), this, "secondary");
    QPushButton* copy = panelParts::button(QStringLiteral("Copier les données locales vers la base partagée"),
                                           QStringLiteral("copyToSharedDatabase"), this, "secondary");
    for (QPushButton* b : {saveButton, test, copy})
        buttons->addWidget(b);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("sharedStatus"));
    m_status->setWordWrap(true);
    m_status->hide();
    layout->addWidget(m_status);

    connect(saveButton, &QPushButton::clicked, this, &SharedDatabaseCard::save);
    connect(test, &QPushButton::clicked, this, &SharedDatabaseCard::testConnection);
    connect(copy, &QPushButton::clicked, this, &SharedDatabaseCard::copyLocalData);
    display(load());
}

// Actions passed to the constructor (tests give fakes) take precedence. Otherwise the card uses
// the application's actions, which stay empty until setSharedDatabaseActions is called.
const SharedDatabaseActions& SharedDatabaseCard::actions() const {
    return m_actions ? *m_actions : sharedDatabaseActions();
}

void SharedDatabaseCard::display(const SharedDatabase& db) {
    const auto edit = [this](const char* name) {
        return static_cast<QLineEdit*>(m_fields.value(QLatin1String(name)));
    };
    edit(kHost)->setText(db.host);
    // A port of 0 or less shows as an empty field, and typed() reads an empty field back as 0, so
    // an unset port survives a round trip.
    edit(kPort)->setText(db.port > 0 ? QString::number(db.port) : QString());
    edit(kDatabase)->setText(db.database);
    edit(kUser)->setText(db.user);
    edit(kCertificate)->setText(db.certificate);
    (db.used ? m_shared : m_local)->setChecked(true);
}

// Only host, port and certificate are trimmed; database and user are kept exactly as typed. For
// the port, " 5432 " gives 5432, while "" or text that is not a number gives 0.
SharedDatabase SharedDatabaseCard::typed() const {
    const auto text = [this](const char* name) {
        return static_cast<QLineEdit*>(m_fields.value(QLatin1String(name)))->text();
    };
    SharedDatabase db;
    db.used = m_shared->isChecked();
    db.host = text(kHost).trimmed();
    bool number = false;
    const int port = text(kPort).trimmed().toInt(&number);
    db.port = number ? port : 0;
    db.database = text(kDatabase);
    db.user = text(kUser);
    db.certificate = text(kCertificate).trimmed();
    return db;
}

// All marks are cleared first, so only the current problem is highlighted. When the problem names
// a field that is not in m_fields, only its message is shown.
std::optional<SharedDatabase> SharedDatabaseCard::checked() {
    for (QWidget* field : m_fields)
        panelParts::markInvalid(field, false);
    const SharedDatabase db = typed();
    if (const auto problem = validate(db)) {
        if (QWidget* field = m_fields.value(problem->field)) {
            panelParts::markInvalid(field, true);
            field->setFocus();
        }
        setStatus(problem->message, false);
        return std::nullopt;
    }
    return db;
}

// Empty text hides the label. Changing the "ok" property alone does not restyle a widget, so
// unpolish and polish re-apply the style sheet rules that depend on it.
void SharedDatabaseCard::setStatus(const QString& text, bool ok) {
    m_status->setText(text);
    m_status->setVisible(!text.isEmpty());
    m_status->setProperty("ok", ok);
    m_status->style()->unpolish(m_status);
    m_status->style()->polish(m_status);
}

bool SharedDatabaseCard::save() {
    if (!m_context.accounts.isOwner()) {
        setStatus(QStringLiteral("Accès réservé au propriétaire."), false);
        return false;
    }
    SharedDatabase db = typed();
    // The local database needs no server: its fields are kept as typed when
    // they are left empty, but a half-typed connection is not kept as valid.
    const bool blank = db.host.isEmpty() && db.user.trimmed().isEmpty();
    if (db.used || !blank) {
        const auto ok = checked();
        if (!ok)
            return false;
        // From here on db is the validated description, not the raw reading.
        db = *ok;
    }
    if (!sharedDatabase::save(db)) {
        setStatus(QStringLiteral("Le choix de la base n’a pas pu être enregistré sur cet ordinateur."),
                  false);
        return false;
    }
    setStatus(QStringLiteral("Choix enregistré. ") + kChoiceNote, true);
    return true;
}

// The description as typed is tested, whether or not it was saved; an invalid one stops at
// checked() with its field marked.
void SharedDatabaseCard::testConnection() {
    const auto db = checked();
    if (!db)
        return;
    if (!actions().test) {
        setStatus(sharedCopy::unavailable, false);
        return;
    }
    SharedTestOutcome outcome;
    {
        WaitCursor wait;
        outcome = actions().test(*db);
    }
    if (outcome.ok)
        setStatus(QStringLiteral("Connexion réussie à %1 : %2").arg(describe(*db), outcome.text), true);
    else
        setStatus(QStringLiteral("Connexion impossible : %1").arg(outcome.text), false);
}

void SharedDatabaseCard::chooseCertificate() {
    const auto chosen = m_context.host.openDialog(
        {QStringLiteral("Certificat du serveur"),
         false,
         {{QStringLiteral("Certificat"), {QStringLiteral("crt"), QStringLiteral("pem")}},
          {QStringLiteral("Tous les fichiers"), {QStringLiteral("*")}}}});
    // An error from the host's dialog is shown as it is. A cancel (no path and no error) leaves
    // the field and status untouched.
    if (chosen.error) {
        setStatus(*chosen.error, false);
        return;
    }
    if (!chosen.path)
        return;
    auto* field = static_cast<QLineEdit*>(m_fields.value(QLatin1String(kCertificate)));
    field->setText(*chosen.path);
    panelParts::markInvalid(field, false);
    setStatus(QString(), true);
}

// Checks ownership, then the connection fields, then the role, and only then calls the prepare
// action with the typed password.
void SharedDatabaseCard::prepare() {
    if (!m_context.accounts.isOwner()) {
        setStatus(QStringLiteral("Accès réservé au propriétaire."), false);
        return;
    }
    const auto db = checked();
    if (!db)
        return;
    const QString role = m_ownerRole->text().trimmed();
    // Taken out of the field at once: it is needed for this one connection only.
    const QString password = m_ownerPassword->text();
    // The field is cleared before the role check, so every return below leaves it empty, even a
    // refused attempt.
    m_ownerPassword->clear();
    // A role that is empty after trimming, or that contains a NUL character, is refused before any
    // connection is tried.
    if (role.isEmpty() || role.contains(QChar(0))) {
        panelParts::markInvalid(m_ownerRole, true);
        m_ownerRole->setFocus();
        setStatus(QStringLiteral("Indiquez le rôle propriétaire de la base."), false);
        return;
    }
    panelParts::markInvalid(m_ownerRole, false);
    if (!actions().prepare) {
        setStatus(sharedCopy::unavailable, false);
        return;
    }
    QString problem;
    {
        WaitCursor wait;
        // The action answers with an empty string on success, otherwise with the reason, which is
        // shown after "Préparation impossible".
        problem = actions().prepare(*db, role, password);
    }
    if (problem.isEmpty())
        setStatus(
            QStringLiteral("Base partagée préparée. Le rôle des caisses « %1 » peut enregistrer les ventes, "
                           "sans pouvoir supprimer de table ni modifier le journal.")
                .arg(db->user),
            true);
    else
        setStatus(QStringLiteral("Préparation impossible : %1").arg(problem), false);
}

// The copy reports through dialogs rather than the status line, so the line is cleared first. It
// targets the typed description even when unsaved, and ownership is checked inside
// copyToSharedDatabase.
void SharedDatabaseCard::copyLocalData() {
    const auto db = checked();
    if (!db)
        return;
    setStatus(QString(), true);
    copyToSharedDatabase(m_context, *db, actions());
}

} // namespace korivano
