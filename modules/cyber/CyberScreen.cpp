/*
 * Assembles the cyber screen from the add-machine form, the owner-only pricing form, the machines
 * panel and the sales history. All of them share the CyberPricing, CyberPost and SalesHistory
 * objects created here, with the screen as their parent. A one-second timer started in the
 * constructor drives CyberPost::tick. The add form copies each edit into CyberPost::newPcNumber,
 * and after a successful addMachine it shows that field's value again.
 */
#include "modules/cyber/CyberScreen.h"

#include "core/Accounts.h"
#include "modules/common/PanelParts.h"
#include "modules/common/SalesHistoryWidget.h"
#include "modules/common/logic/SalesHistory.h"
#include "modules/cyber/CyberMachinesPanel.h"
#include "modules/cyber/CyberPricingWidget.h"
#include "modules/cyber/logic/CyberPost.h"
#include "modules/cyber/logic/CyberPricing.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace korivano {

const QString CyberScreen::moduleId = QStringLiteral("cyber");

namespace {

SalesHistoryTexts historyTexts() {
    SalesHistoryTexts texts{QStringLiteral("Historique des encaissements cyber"),
                            QStringLiteral("Les recettes cyber sont aussi regroupées dans Comptabilité."),
                            QString(), // no search field
                            QStringLiteral("Aucun encaissement cyber enregistré."),
                            QStringLiteral("Veuillez cocher au moins un encaissement cyber à supprimer."),
                            QStringLiteral("Supprimer {count} encaissement(s) cyber de l’historique ?"),
                            QStringLiteral("Historique cyber sélectionné supprimé avec succès.")};
    // The history's customer column shows the PC, and "-" when a receipt has none.
    texts.customerHeading = QStringLiteral("PC");
    texts.noCustomer = QStringLiteral("-");
    return texts;
}

} // namespace

CyberScreen::CyberScreen(const AppContext& context, QWidget* parent)
    : QWidget(parent)
    , m_pricing(new CyberPricing(context, this))
    , m_post(new CyberPost(context, *m_pricing, this))
    , m_history(new SalesHistory(context, QStringLiteral("cyber"), historyTexts(), this))
    , m_timer(new QTimer(this))
    , m_body(this, QStringLiteral("cyberScreen"), 18) {
    QWidget* body = m_body.widget();
    QVBoxLayout* layout = m_body.layout();

    auto* forms = new QHBoxLayout;
    forms->setSpacing(18);
    forms->addWidget(buildAddForm(body), 1, Qt::AlignTop);
    // The pricing is the owner's; a cashier's form takes the whole width.
    if (context.accounts.isOwner())
        forms->addWidget(new CyberPricingWidget(*m_pricing, body), 1, Qt::AlignTop);
    layout->addLayout(forms);
    layout->addWidget(new CyberMachinesPanel(*m_post, *m_pricing, body));
    layout->addWidget(new SalesHistoryWidget(*m_history, body));
    layout->addStretch(1);

    // The count itself rests on the stored starts: the timer only shows it moving.
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, m_post, &CyberPost::tick);
    m_timer->start();
}

QWidget* CyberScreen::buildAddForm(QWidget* parent) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("cyberAddPanel"));
    QFrame* card = nullptr;
    QVBoxLayout* layout = panelParts::fillWithCard(panel, card);
    layout->addWidget(panelParts::title(QStringLiteral("Ajouter une machine"), card));
    layout->addWidget(panelParts::text(QStringLiteral("Saisissez les numéros des PC à l’avance."), card));
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    m_pcNumber = new QLineEdit(card);
    m_pcNumber->setObjectName(QStringLiteral("newPcNumber"));
    m_pcNumber->setPlaceholderText(QStringLiteral("Ex : PC 01"));
    row->addWidget(m_pcNumber, 1);
    auto* add = new QPushButton(QStringLiteral("Ajouter le PC"), card);
    add->setObjectName(QStringLiteral("addMachine"));
    add->setProperty("accent", true);
    add->setCursor(Qt::PointingHandCursor);
    row->addWidget(add);
    layout->addLayout(row);
    layout->addStretch(1);

    connect(m_pcNumber, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_post->newPcNumber = text; });
    const auto submit = [this] {
        // On success the field shows whatever addMachine left in newPcNumber; on failure the typed
        // text stays as it was.
        if (m_post->addMachine())
            m_pcNumber->setText(m_post->newPcNumber);
    };
    // Enter in the field and the button both run the same submit.
    connect(m_pcNumber, &QLineEdit::returnPressed, this, submit);
    connect(add, &QPushButton::clicked, this, submit);
    return panel;
}

} // namespace korivano
