/*
 * Builds one PC card out of labels and buttons, and relays each button's click as a signal that
 * carries the card's machine id. display() is meant to be called on every tick with the machine,
 * its bill and the price. It writes a label only when its text differs, and it re-polishes the
 * frame and the badge only when the running state flips. The stopwatch and minutes labels keep a
 * fixed size, so the layout is not worked out again each second.
 */
#include "modules/cyber/CyberMachineCard.h"

#include "core/Format.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace korivano {

namespace {

QLabel* label(const QString& text, const QString& objectName, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(objectName);
    return l;
}

// Leaves the label alone when the text is the same, so an unchanged value causes no repaint.
void setIfChanged(QLabel* label, const QString& text) {
    if (label->text() != text)
        label->setText(text);
}

// The texts that change every second keep their label's size: a label of fixed
// size does not make the card's layout, and the panel's, work themselves out
// again at each change. Its height is taken once the style gives it its font.
void setSteadyText(QLabel* label, const QString& text) {
    if (label->text() == text)
        return;
    // Equal minimum and maximum heights mean an earlier call already fixed the height. Only the
    // first call polishes the label, so its size hint uses the font the style sheet gives it.
    const bool fitted = label->minimumHeight() == label->maximumHeight();
    if (!fitted)
        label->ensurePolished();
    label->setText(text);
    if (!fitted)
        label->setFixedHeight(label->sizeHint().height());
}

// Setting a dynamic property does not make the style apply again; an unpolish and polish of the
// widget makes rules keyed on "running" take effect.
void repolish(QWidget* w) {
    w->style()->unpolish(w);
    w->style()->polish(w);
}

} // namespace

CyberMachineCard::CyberMachineCard(qint64 id, QWidget* parent)
    : QFrame(parent)
    , m_id(id) {
    setObjectName(QStringLiteral("machineCard"));
    setProperty("machineId", id);
    setFixedWidth(250); // the panel shares its width among the cards of a row
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(6);

    auto* head = new QHBoxLayout;
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    names->addWidget(label(QStringLiteral("Numéro du PC"), QStringLiteral("machineCaption"), this));
    m_number = label(QString(), QStringLiteral("machineNumber"), this);
    m_number->setTextFormat(Qt::PlainText); // a number is shown as typed, never as markup
    names->addWidget(m_number);
    head->addLayout(names, 1);
    m_badge = label(QString(), QStringLiteral("machineBadge"), this);
    head->addWidget(m_badge, 0, Qt::AlignTop);
    layout->addLayout(head);

    constexpr int kSteadyWidth = 200; // "100:00:00" and "9999 minutes facturées" fit
    m_elapsed = label(QString(), QStringLiteral("machineElapsed"), this);
    m_elapsed->setAlignment(Qt::AlignCenter);
    m_elapsed->setFixedWidth(kSteadyWidth);
    layout->addWidget(m_elapsed, 0, Qt::AlignHCenter);
    m_minutes = label(QString(), QStringLiteral("machineMinutes"), this);
    m_minutes->setAlignment(Qt::AlignCenter);
    m_minutes->setFixedWidth(kSteadyWidth);
    layout->addWidget(m_minutes, 0, Qt::AlignHCenter);

    auto* figures = new QGridLayout;
    figures->setHorizontalSpacing(8);
    figures->setVerticalSpacing(4);
    figures->addWidget(label(QStringLiteral("Montant/minute"), QStringLiteral("machineFigureLabel"), this), 0,
                       0);
    m_price = label(QString(), QStringLiteral("machinePrice"), this);
    figures->addWidget(m_price, 0, 1, Qt::AlignRight);
    figures->addWidget(label(QStringLiteral("Montant total"), QStringLiteral("machineFigureLabel"), this), 1,
                       0);
    m_amount = label(QString(), QStringLiteral("machineAmount"), this);
    figures->addWidget(m_amount, 1, 1, Qt::AlignRight);
    layout->addLayout(figures);

    // The note keeps its room when hidden: a card never changes height as the minimum starts or stops
    // applying.
    m_minimumNote =
        label(QStringLiteral("Montant minimal appliqué."), QStringLiteral("machineMinimumNote"), this);
    // The note is hidden here and shown by display() only while the bill's minimum applies.
    QSizePolicy keep = m_minimumNote->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_minimumNote->setSizePolicy(keep);
    m_minimumNote->hide();
    layout->addWidget(m_minimumNote);

    auto* buttons = new QGridLayout;
    buttons->setSpacing(6);
    m_start = button(QStringLiteral("Démarrer"), QStringLiteral("startMachine"), "start");
    m_stop = button(QStringLiteral("Stop"), QStringLiteral("stopMachine"), "stop");
    auto* cashIn = button(QStringLiteral("Encaisser"), QStringLiteral("cashInMachine"), "cashIn");
    auto* reset = button(QStringLiteral("Reset"), QStringLiteral("resetMachine"), "reset");
    auto* remove = button(QStringLiteral("Suppr."), QStringLiteral("deleteMachine"), "delete");
    buttons->addWidget(m_start, 0, 0);
    // Start and Stop share the cell at row 0, column 0; display() keeps exactly one of them
    // visible, so the grid shows one button there.
    buttons->addWidget(m_stop, 0, 0);
    buttons->addWidget(cashIn, 0, 1);
    buttons->addWidget(reset, 1, 0);
    buttons->addWidget(remove, 1, 1);
    layout->addLayout(buttons);

    connect(m_start, &QPushButton::clicked, this, [this] { Q_EMIT startClicked(m_id); });
    connect(m_stop, &QPushButton::clicked, this, [this] { Q_EMIT stopClicked(m_id); });
    connect(cashIn, &QPushButton::clicked, this, [this] { Q_EMIT cashInClicked(m_id); });
    connect(reset, &QPushButton::clicked, this, [this] { Q_EMIT resetClicked(m_id); });
    connect(remove, &QPushButton::clicked, this, [this] { Q_EMIT deleteClicked(m_id); });
}

// Each button carries the card's machine id and its action kind as properties, next to its object
// name, for the style sheet and lookups.
QPushButton* CyberMachineCard::button(const QString& text, const QString& objectName, const char* kind) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(objectName);
    b->setProperty("machineButton", true);
    b->setProperty("machineAction", QString::fromLatin1(kind));
    b->setProperty("machineId", m_id);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

void CyberMachineCard::display(const CyberMachine& machine, const CyberBill& bill, double pricePerMinute) {
    setIfChanged(m_number, machine.pcNumber);
    // m_running starts at -1, so the first display() always sets the badge and buttons. After
    // that, the bool cast to 0 or 1 is compared, and this block runs only when the machine starts
    // or stops.
    if (m_running != static_cast<int>(machine.isRunning)) {
        m_running = machine.isRunning;
        m_badge->setText(machine.isRunning ? QStringLiteral("EN COURS") : QStringLiteral("EN ATTENTE"));
        // The same "running" property goes on the frame and the badge, then both are re-polished
        // for it.
        setProperty("running", machine.isRunning);
        m_badge->setProperty("running", machine.isRunning);
        repolish(this);
        repolish(m_badge);
        m_start->setVisible(!machine.isRunning);
        m_stop->setVisible(machine.isRunning);
    }
    setSteadyText(m_elapsed, formatDuration(static_cast<double>(bill.seconds)));
    // The one suffix from pluralS goes after both "minute" and "facturée", so both words agree
    // with bill.minutes.
    const QString s = pluralS(bill.minutes);
    setSteadyText(m_minutes, QString::number(bill.minutes) + QStringLiteral(" minute") + s +
                                 QStringLiteral(" facturée") + s);
    setIfChanged(m_price, formatMoney(pricePerMinute));
    setIfChanged(m_amount, formatMoney(bill.amount));
    // isVisibleTo(this) reads the note's own shown state even while the card itself is hidden, so
    // setVisible runs only when minimumApplied flips.
    if (m_minimumNote->isVisibleTo(this) != bill.minimumApplied)
        m_minimumNote->setVisible(bill.minimumApplied);
}

} // namespace korivano
