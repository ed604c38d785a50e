#include "settings/SharedDatabaseCard.h"

#include "core/Accounts.h"
#include "core/DialogService.h"
#include "modules/common/PanelParts.h"
#include "settings/SharedCopy.h"
#include "settings/WaitCursor.h"

#include <QButtonGroup>
#include <QComboBox>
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

const QString kChoiceNote = QStringLiteral("Le choix prend effet au prochain démarrage de KORIVANO.");

} // namespace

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
    const auto addField = [&](const char* name, const QString& label, int row, int column) {
        auto* box = new QWidget(this);
        auto* col = new QVBoxLayout(box);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(4);
        QLabel* caption = panelParts::caption(label, box);
        col->addWidget(caption);
        QWidget* field = nullptr;
        if (QLatin1String(name) == QLatin1String(kSslMode)) {
            m_sslMode = new QComboBox(box);
            for (const QString& mode : sslModes)
                m_sslMode->addItem(
                    mode == QLatin1String("prefer") ? mode + QStringLiteral(" (par défaut)") : mode, mode);
            field = m_sslMode;
        } else {
            auto* edit = new QLineEdit(box);
            connect(edit, &QLineEdit::textEdited, this, [this, edit] {
                panelParts::markInvalid(edit, false);
                setStatus(QString(), true);
            });
            field = edit;
        }
        field->setObjectName(QStringLiteral("shared_") + QLatin1String(name));
        caption->setBuddy(field);
        col->addWidget(field);
        m_fields.insert(QLatin1String(name), field);
        grid->addWidget(box, row, column);
    };
    addField(kHost, QStringLiteral("Serveur"), 0, 0);
    addField(kPort, QStringLiteral("Port"), 0, 1);
    addField(kDatabase, QStringLiteral("Base de données"), 1, 0);
    addField(kUser, QStringLiteral("Utilisateur PostgreSQL"), 1, 1);
    addField(kSslMode, QStringLiteral("Chiffrement (sslmode)"), 2, 0);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    panelParts::acceptNumbersOnly(static_cast<QLineEdit*>(m_fields.value(QLatin1String(kPort))));
    static_cast<QLineEdit*>(m_fields.value(QLatin1String(kHost)))
        ->setPlaceholderText(QStringLiteral("nom ou adresse du serveur"));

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
    auto* choice = new QButtonGroup(this);
    choice->addButton(m_local);
    choice->addButton(m_shared);
    choiceRow->addWidget(m_local);
    choiceRow->addWidget(m_shared);
    choiceRow->addStretch(1);
    layout->addLayout(choiceRow);
    layout->addWidget(panelParts::text(kChoiceNote, this));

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

const SharedDatabaseActions& SharedDatabaseCard::actions() const {
    return m_actions ? *m_actions : sharedDatabaseActions();
}

void SharedDatabaseCard::display(const SharedDatabase& db) {
    const auto edit = [this](const char* name) {
        return static_cast<QLineEdit*>(m_fields.value(QLatin1String(name)));
    };
    edit(kHost)->setText(db.host);
    edit(kPort)->setText(db.port > 0 ? QString::number(db.port) : QString());
    edit(kDatabase)->setText(db.database);
    edit(kUser)->setText(db.user);
    int at = m_sslMode->findData(db.sslmode);
    if (at < 0)
        at = m_sslMode->findData(QStringLiteral("prefer"));
    m_sslMode->setCurrentIndex(at);
    (db.used ? m_shared : m_local)->setChecked(true);
}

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
    db.sslmode = m_sslMode->currentData().toString();
    return db;
}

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

void SharedDatabaseCard::testConnection() {
    const auto db = checked();
    if (!db)
        return;
    if (!actions().test) {
        setStatus(sharedCopy::unavailable, false);
        return;
    }
    QString problem;
    {
        WaitCursor wait;
        problem = actions().test(*db);
    }
    if (problem.isEmpty())
        setStatus(QStringLiteral("Connexion réussie à %1.").arg(describe(*db)), true);
    else
        setStatus(QStringLiteral("Connexion impossible : %1").arg(problem), false);
}

void SharedDatabaseCard::copyLocalData() {
    const auto db = checked();
    if (!db)
        return;
    setStatus(QString(), true);
    copyToSharedDatabase(m_context, *db, actions());
}

} // namespace korivano
