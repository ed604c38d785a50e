/*
 * Keeps the cyber machines read from the store, in pcNumber order, with one bill per machine at
 * the same index. The bills are recomputed from the clock on each tick, on each pricing change and
 * after each reload. An ObservedQuery on the machines table reruns reload. Each card action finds
 * the machine in the loaded list, checks its state and then writes through write(), which logs and
 * reports store errors. Cash-in re-reads the machine inside one store transaction and stores the
 * receipt together with the machine's reset, under a write identity kept per machine until it is
 * stored.
 */
#include "modules/cyber/logic/CyberPost.h"

#include "core/DialogService.h"
#include "core/Format.h"
#include "host/Clock.h"
#include "host/DiagnosticLog.h"
#include "modules/common/logic/SearchText.h"
#include "modules/cyber/logic/CyberPricing.h"
#include "store/Keys.h"
#include "store/ObservedQuery.h"
#include "store/Store.h"

namespace korivano {

namespace {
// Uses replace rather than arg(), so every {pc} is swapped and a '%' in the PC number stays as
// typed.
QString withPc(QString text, const QString& pc) {
    return text.replace(QStringLiteral("{pc}"), pc);
}
} // namespace

CyberPost::CyberPost(const AppContext& context, CyberPricing& pricing, QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_pricing(pricing) {
    // A new price changes every amount shown at once, without waiting for the next tick.
    connect(&m_pricing, &CyberPricing::changed, this, &CyberPost::tick);
    // Parented to this object, so the query lives exactly as long as the post.
    new ObservedQuery(
        m_context.store, {QLatin1String(table::kCyberMachines)}, [this] { reload(); }, this);
}

void CyberPost::reload() {
    // On a read error, the machines read before the error are kept, and the bills are still
    // recomputed over them.
    m_machines.clear();
    try {
        for (const Record& r : m_context.store.orderedBy(table::kCyberMachines, key::kPcNumber))
            m_machines.push_back(CyberMachine::fromJson(r));
    } catch (const StoreError& e) {
        diagnosticLog::write(QStringLiteral("Lecture des machines cyber impossible : ") +
                             QString::fromUtf8(e.what()));
    }
    recompute(m_context.clock.now().toMSecsSinceEpoch());
    Q_EMIT machinesChanged();
    // ticked follows machinesChanged, so bills() already matches the new machines() when the views
    // read it.
    Q_EMIT ticked();
}

void CyberPost::recompute(qint64 nowMs) {
    // Resizing keeps bills() the same length as machines(), so index i in one matches index i in
    // the other.
    m_bills.resize(m_machines.size());
    const CyberSettings& pricing = m_pricing.pricing();
    for (size_t i = 0; i < m_machines.size(); ++i)
        m_bills[i] = cyberBill(m_machines[i], nowMs, pricing);
}

void CyberPost::tick() {
    recompute(m_context.clock.now().toMSecsSinceEpoch());
    Q_EMIT ticked();
}

// Linear search over the loaded list. The pointer is valid only until the next reload(), which
// clears m_machines.
const CyberMachine* CyberPost::machine(qint64 id) const {
    for (const CyberMachine& m : m_machines)
        if (m.id == id)
            return &m;
    return nullptr;
}

bool CyberPost::write(const QString& what, const std::function<void()>& body) {
    try {
        body();
        return true;
    } catch (const AlreadyStored&) {
        throw; // the caller's: nothing failed
    } catch (const StoreError& e) {
        diagnosticLog::write(what + QStringLiteral(" : ") + QString::fromUtf8(e.what()));
        m_context.dialogs.showMessage(storeWriteFailed(e));
        return false;
    }
}

// Shared by cash-in and reset. The machine goes back to a stopped state with no time kept and an
// empty start, which readInstant treats as no start.
Json CyberPost::idleFields(const QString& now) const {
    return Json{{key::kIsRunning, false},
                {key::kStartedAt, ""},
                {key::kElapsedSeconds, 0},
                {key::kUpdatedAt, toJson(now)}};
}

bool CyberPost::addMachine() {
    const QString number = newPcNumber.trimmed();
    if (number.isEmpty()) {
        m_context.dialogs.showMessage(QStringLiteral("Veuillez saisir le numéro du PC."));
        return false;
    }
    // Duplicates are compared after trimming and lowercasing, so " pc1" and "PC1" clash. The check
    // covers only the machines loaded so far.
    const QString wanted = number.toLower();
    for (const CyberMachine& m : m_machines) {
        if (m.pcNumber.trimmed().toLower() == wanted) {
            m_context.dialogs.showMessage(QStringLiteral("Ce numéro de PC existe déjà."));
            return false;
        }
    }
    const QString now = toIsoUtc(m_context.clock.now());
    // A machine that never ran has no startedAt.
    const Record record{{key::kPcNumber, toJson(number)},
                        {key::kIsRunning, false},
                        {key::kElapsedSeconds, 0},
                        {key::kCreatedAt, toJson(now)},
                        {key::kUpdatedAt, toJson(now)}};
    if (!write(QStringLiteral("Ajout du PC impossible"),
               [&] { m_context.store.add(table::kCyberMachines, record); }))
        return false;
    // The form is cleared only after the record is stored; on failure the typed number stays for
    // another try.
    newPcNumber.clear();
    Q_EMIT machinesChanged();
    m_context.dialogs.showMessage(
        QStringLiteral("Nouveau PC ajouté avec succès. Le chronomètre de cette machine est prêt."));
    return true;
}

bool CyberPost::startMachine(qint64 id) {
    const CyberMachine* m = machine(id);
    // A second start would move the stored start and lose the running period.
    if (!m || m->isRunning)
        return false;
    // Copied before any write, so the message does not depend on m_machines afterwards.
    const QString pc = m->pcNumber;
    // With no stored pricing, or a price of 0, nothing is written.
    if (!m_pricing.canStart()) {
        m_context.dialogs.showMessage(
            QStringLiteral("Veuillez d’abord définir le montant par minute dans la section Tarif cyber."));
        return false;
    }
    const QString now = toIsoUtc(m_context.clock.now());
    const Json fields{
        {key::kIsRunning, true}, {key::kStartedAt, toJson(now)}, {key::kUpdatedAt, toJson(now)}};
    // Only the running flag, start and updatedAt change; the elapsed seconds of earlier periods
    // stay in the record.
    if (!write(QStringLiteral("Démarrage du PC impossible"),
               [&] { m_context.store.update(table::kCyberMachines, Json(id), fields); }))
        return false;
    m_context.dialogs.showMessage(withPc(QStringLiteral("Connexion démarrée avec succès pour {pc}."), pc));
    return true;
}

bool CyberPost::stopMachine(qint64 id) {
    const CyberMachine* m = machine(id);
    if (!m || !m->isRunning)
        return false;
    const QString pc = m->pcNumber;
    const QDateTime now = m_context.clock.now();
    // Folds the running period into the stored total, using the same instant as updatedAt. With
    // 120 seconds stored and a start 90 seconds back, 210 is stored.
    const Json fields{{key::kElapsedSeconds, computeElapsedSeconds(*m, now.toMSecsSinceEpoch())},
                      {key::kIsRunning, false},
                      {key::kStartedAt, ""},
                      {key::kUpdatedAt, toJson(toIsoUtc(now))}};
    if (!write(QStringLiteral("Arrêt du chronomètre impossible"),
               [&] { m_context.store.update(table::kCyberMachines, Json(id), fields); }))
        return false;
    m_context.dialogs.showMessage(
        withPc(QStringLiteral("Chronomètre arrêté pour {pc}. Le montant reste affiché "
                              "jusqu’à encaissement ou réinitialisation."),
               pc));
    return true;
}

bool CyberPost::cashInMachine(qint64 id) {
    const CyberMachine* m = machine(id);
    if (!m)
        return false;
    // A copy: reload() clears m_machines, and the fields as billed are needed later for the
    // comparison inside the transaction.
    const CyberMachine machine = *m;
    const QString& pc = machine.pcNumber;
    // E, M and A are those of the click: the time spent confirming is not billed.
    const CyberSettings pricing = m_pricing.pricing();
    const CyberBill bill = cyberBill(machine, m_context.clock.now().toMSecsSinceEpoch(), pricing);
    // With 0 seconds there are 0 minutes. With a price of 0 there is no amount. Either way nothing
    // is asked or stored.
    if (bill.amount <= 0 || bill.minutes <= 0) {
        m_context.dialogs.showMessage(QStringLiteral("Aucune durée de connexion à encaisser pour ce PC."));
        return false;
    }
    const QString duration = formatDuration(static_cast<double>(bill.seconds));
    const QString s = pluralS(bill.minutes);
    QStringList question{
        withPc(QStringLiteral("Confirmer l’encaissement cyber pour {pc} ?"), pc), QString(),
        QStringLiteral("Durée : %1 (%2 minute%3 facturée%3)").arg(duration).arg(bill.minutes).arg(s),
        QStringLiteral("Tarif : %1 / minute").arg(formatMoney(pricing.pricePerMinute))};
    if (bill.minimumApplied)
        question << QStringLiteral("Montant minimal appliqué : %1").arg(formatMoney(pricing.minimumAmount));
    question << QStringLiteral("Total : %1").arg(formatMoney(bill.amount));
    // A refusal stores nothing, and any identity already kept for this PC stays.
    if (!m_context.dialogs.askConfirmation(question.join(QLatin1Char('\n'))))
        return false;

    const QString now = toIsoUtc(m_context.clock.now());
    Transaction receipt;
    receipt.type = QStringLiteral("cyber");
    // Concatenated, not arg(): a "%1" typed in a PC number stays as typed.
    receipt.description = QStringLiteral("Connexion cyber ") + pc + QStringLiteral(" - ") + duration +
                          QStringLiteral(" (") + QString::number(bill.minutes) + QStringLiteral(" minute") +
                          s + QLatin1Char(')');
    receipt.amount = bill.amount;
    receipt.date = now;
    receipt.customerName = pc;
    receipt.category = QStringLiteral("CYBER");
    // With the minimum applied there is one line of quantity 1 at the full amount. Otherwise the
    // line is minutes × price per minute, for example 7 × 100 for a total of 700.
    if (bill.minimumApplied)
        receipt.lines.push_back({QStringLiteral("Connexion ") + pc + QStringLiteral(" (") + duration +
                                     QStringLiteral(" - minimum appliqué)"),
                                 1, bill.amount});
    else
        receipt.lines.push_back(
            {QStringLiteral("Connexion ") + pc, static_cast<double>(bill.minutes), pricing.pricePerMinute});
    // The receipt and the machine's reset are stored together: a receipt left
    // beside a machine still showing its time would be cashed in a second time.
    // Another counter sharing the database may have cashed, stopped or resumed
    // this PC since the click: the machine is read again inside the group
    // (which keeps it from the others until the end) and cashed only if it is
    // still as billed.
    struct CashedElsewhere {};
    bool stored = false;
    // Sent again under the same identity after a lost answer, found stored rather than cashed twice.
    const WriteId& identity = m_pendingCashIns.try_emplace(id, WriteId::make()).first->second;
    try {
        stored = write(QStringLiteral("Encaissement cyber impossible"), [&] {
            m_context.store.transaction(
                [&] {
                    // Read inside the transaction so the comparison below sees the stored state at
                    // the moment of writing.
                    const std::optional<Record> fresh = m_context.store.get(table::kCyberMachines, Json(id));
                    if (!fresh)
                        throw StoreError("the machine was deleted meanwhile");
                    const CyberMachine current = CyberMachine::fromJson(*fresh);
                    // All three stopwatch fields must match the copy as billed; any change since
                    // the click aborts the group before anything is added.
                    if (current.isRunning != machine.isRunning || current.startedAt != machine.startedAt ||
                        current.elapsedSeconds != machine.elapsedSeconds)
                        throw CashedElsewhere{};
                    // The receipt is added before the reset, within the same transaction.
                    m_context.store.add(table::kTransactions, receipt.toJson());
                    m_context.store.update(table::kCyberMachines, Json(id), idleFields(now));
                },
                identity);
        });
    } catch (const AlreadyStored&) {
        m_pendingCashIns.erase(id);
        m_context.dialogs.showMessage(
            withPc(QStringLiteral("L’encaissement de {pc} a bien été enregistré."), pc));
        return true;
    } catch (const CashedElsewhere&) {
        // Reloads so the cards show the machine as it now stands.
        reload();
        m_context.dialogs.showMessage(withPc(
            QStringLiteral("{pc} a déjà été encaissé ou arrêté sur un autre poste. Rien n’a été enregistré."),
            pc));
        return false;
    }
    // A StoreError has already been logged and shown by write(). The identity is kept for the next
    // attempt.
    if (!stored)
        return false;
    m_pendingCashIns.erase(id);
    m_context.dialogs.showMessage(withPc(QStringLiteral("Connexion encaissée avec succès pour {pc}."), pc) +
                                  QStringLiteral("\nMontant total : ") + formatMoney(bill.amount));
    return true;
}

bool CyberPost::resetMachine(qint64 id) {
    const CyberMachine* m = machine(id);
    if (!m)
        return false;
    const QString pc = m->pcNumber;
    if (!m_context.dialogs.askConfirmation(
            withPc(QStringLiteral("Réinitialiser le chronomètre de {pc} sans encaisser ?"), pc)))
        return false;
    // The reset discards the time without any receipt, so the confirmation is asked first.
    const Json fields = idleFields(toIsoUtc(m_context.clock.now()));
    if (!write(QStringLiteral("Réinitialisation du chronomètre impossible"),
               [&] { m_context.store.update(table::kCyberMachines, Json(id), fields); }))
        return false;
    m_context.dialogs.showMessage(
        withPc(QStringLiteral("Chronomètre de {pc} réinitialisé avec succès."), pc));
    return true;
}

bool CyberPost::deleteMachine(qint64 id) {
    const CyberMachine* m = machine(id);
    if (!m)
        return false;
    const QString pc = m->pcNumber;
    // A running machine is refused before any confirmation is asked.
    if (m->isRunning) {
        m_context.dialogs.showMessage(
            QStringLiteral("Impossible de supprimer un PC dont le chronomètre est en cours. "
                           "Arrêtez ou encaissez d’abord la connexion."));
        return false;
    }
    if (!m_context.dialogs.askConfirmation(
            withPc(QStringLiteral("Supprimer définitivement {pc} de la liste des machines ?"), pc)))
        return false;
    if (!write(QStringLiteral("Suppression du PC impossible"),
               [&] { m_context.store.remove(table::kCyberMachines, Json(id)); }))
        return false;
    m_context.dialogs.showMessage(withPc(QStringLiteral("{pc} supprimé avec succès."), pc));
    return true;
}

} // namespace korivano
