/*
 * Exercises the cyber post (per-PC stopwatches, bills and cash-in) and its pricing form over a
 * fixture store, a fixed clock and scripted dialogs, checking both what the objects expose and the
 * rows they leave in the store. The Post helper builds the pricing before the post that reads it,
 * then looks machines and bills up by id. The free helpers write a pricing record, dump single
 * records and whole tables for before/after comparisons, and make chosen writes abort through a
 * trigger. SlowDialogs advances the clock while a confirmation is open, so tests can tell the
 * billed time from the recorded time.
 */
#include "support/ScreenFixture.h"

#include "core/Format.h"
#include "modules/common/logic/SearchText.h"
#include "modules/cyber/logic/CyberPost.h"
#include "modules/cyber/logic/CyberPricing.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace korivano;

namespace {

// The cyber post of one screen: its pricing and machines over the fixture's store.
struct Post {
    // Must stay declared before post: members are built in declaration order and post takes this
    // pricing in its constructor, so swapping the two lines would hand post an object not yet
    // constructed.
    CyberPricing pricing;
    CyberPost post;
    explicit Post(const AppContext& context)
        : pricing(context)
        , post(context, pricing) {}

    // Returns the new machine's id, or 0 when addMachine refuses the number. The lookup compares
    // against the trimmed input because the stored number is trimmed, as addingMachines shows with
    // "  PC 01 " stored as "PC 01"; refusal tests compare the result with 0.
    qint64 add(const QString& number) {
        post.newPcNumber = number;
        if (!post.addMachine())
            return 0;
        for (const CyberMachine& m : post.machines())
            if (m.pcNumber == number.trimmed())
                return *m.id;
        return 0;
    }
    // Ends the whole test run through qFatal when no machine has this id, so callers only ask for
    // ids that exist.
    const CyberMachine& machine(qint64 id) const {
        for (const CyberMachine& m : post.machines())
            if (m.id == id)
                return m;
        qFatal("no machine %lld", id);
    }
    // Relies on bills() being in the same order as machines(): the bill at the matching machine's
    // index is returned. An unknown id yields a default CyberBill rather than failing.
    CyberBill bill(qint64 id) const {
        for (size_t i = 0; i < post.machines().size(); ++i)
            if (post.machines()[i].id == id)
                return post.bills()[i];
        return {};
    }
};

// Machine numbers in the order machines() returns them, used to check the sort.
QStringList numbers(const CyberPost& post) {
    QStringList out;
    for (const CyberMachine& m : post.machines())
        out << m.pcNumber;
    return out;
}

// Replaces the single pricing record, id 1; the record written here carries no updatedAt, unlike
// one saved through the form.
void setPricing(Store& store, double perMinute, double minimum) {
    store.put("cyberSettings", Json{{"id", 1}, {"pricePerMinute", perMinute}, {"minimumAmount", minimum}});
}

// Renders a record as its JSON text, or "none" when the store has no such row, so an absent row
// still compares as a string.
QString dump(const std::optional<Record>& r) {
    return r ? QString::fromStdString(r->dump()) : QStringLiteral("none");
}

// Snapshot of every row in the three tables the post and pricing write, table by table; two equal
// snapshots mean an action changed nothing there.
QString tables(Store& store) {
    QString out;
    for (const char* table : {"transactions", "cyberMachines", "cyberSettings"})
        for (const Record& r : store.all(table))
            out += QString::fromStdString(r.dump()) + QLatin1Char('\n');
    return out;
}

// Makes every write of one kind to a table fail, as a full disk would.
void failWrites(Store& store, const char* table, const char* operation) {
    store.db().exec(std::string("CREATE TRIGGER fail_") + operation + " BEFORE " + operation + " ON \"" +
                    table + "\" BEGIN SELECT RAISE(ABORT, 'disk full'); END");
}

// Dialogs during which time passes, as when the cashier reads the confirmation.
class SlowDialogs final : public DialogService {
public:
    // ms is added to the clock on each confirmation request, before the inner scripted dialogs
    // answer it; plain messages pass straight through without moving time.
    SlowDialogs(test::ScriptedDialogs& inner, test::FixedClock& clock, qint64 ms)
        : m_inner(inner)
        , m_clock(clock)
        , m_ms(ms) {}
    void showMessage(const QString& message, const QString& title) override {
        m_inner.showMessage(message, title);
    }
    bool askConfirmation(const QString& message, const QString& title) override {
        m_clock.advance(m_ms);
        return m_inner.askConfirmation(message, title);
    }

private:
    test::ScriptedDialogs& m_inner;
    test::FixedClock& m_clock;
    qint64 m_ms;
};

} // namespace

// The cyber post's actions driven with the fake clock.
class TestCyberPost : public QObject {
    Q_OBJECT private Q_SLOTS : void addingMachines() {
        // Blank input is refused with a message and left in the field, while a successful add
        // trims the number, clears the field and stores a row with id 1.
        test::ScreenFixture f(roles::cashier);
        Post p(f.context);
        QCOMPARE(p.add("   "), 0);
        QCOMPARE(f.dialogs.lastText(), QStringLiteral("Veuillez saisir le numéro du PC."));
        QCOMPARE(p.post.newPcNumber, QStringLiteral("   "));

        const qint64 id = p.add("  PC 01 ");
        QVERIFY(id);
        QCOMPARE(f.dialogs.lastText(),
                 QStringLiteral("Nouveau PC ajouté avec succès. Le chronomètre de cette machine est prêt."));
        QVERIFY(p.post.newPcNumber.isEmpty());
        // A machine that never ran has no startedAt.
        QCOMPARE(dump(f.store->get("cyberMachines", id)),
                 QStringLiteral(
                     R"J({"id":1,"pcNumber":"PC 01","isRunning":false,"elapsedSeconds":0,)J"
                     R"J("createdAt":"2024-05-01T08:30:15.000Z","updatedAt":"2024-05-01T08:30:15.000Z"})J"));

        // Each twin differs from "PC 01" only in letter case or surrounding spaces, and each is
        // refused, so the duplicate check trims and ignores case.
        for (const char* twin : {"pc 01", " PC 01", "Pc 01  "}) {
            f.dialogs.clear();
            QCOMPARE(p.add(twin), 0);
            QCOMPARE(f.dialogs.lastText(), QStringLiteral("Ce numéro de PC existe déjà."));
        }
        QCOMPARE(f.store->count("cyberMachines"), 1);

        // Character codes order the cards: PC 10 before PC 2, capitals before small letters, accents after z.
        for (const char* n : {"PC 2", "pc 3", "PC é", "PC 10", "PC z"})
            p.add(QString::fromUtf8(n));
        QCOMPARE(numbers(p.post), (QStringList{"PC 01", "PC 10", "PC 2", "PC z", "PC é", "pc 3"}));
    }

    void stopAndResume() {
        test::ScreenFixture f(roles::cashier);
        Post p(f.context);
        const qint64 id = p.add("PC 01");
        // startedAt is stamped with the clock's current time; the fixture clock starts at 08:30:15
        // UTC.
        QVERIFY(p.post.startMachine(id));
        QCOMPARE(f.dialogs.lastText(), QStringLiteral("Connexion démarrée avec succès pour PC 01."));
        QVERIFY(p.machine(id).isRunning);
        QCOMPARE(p.machine(id).startedAt, QStringLiteral("2024-05-01T08:30:15.000Z"));
        // A second start would lose the running period.
        f.clock.advance(10'000);
        QVERIFY(!p.post.startMachine(id));
        QCOMPARE(p.machine(id).startedAt, QStringLiteral("2024-05-01T08:30:15.000Z"));

        f.clock.advance(20'500);
        // Stopping after 10,000 + 20,500 = 30,500 ms stores elapsedSeconds 30: the partial second
        // is dropped, startedAt is emptied and updatedAt keeps the millisecond stamp 08:30:45.500.
        QVERIFY(p.post.stopMachine(id));
        QCOMPARE(f.dialogs.lastText(),
                 QStringLiteral("Chronomètre arrêté pour PC 01. Le montant reste affiché "
                                "jusqu’à encaissement ou réinitialisation."));
        QCOMPARE(dump(f.store->get("cyberMachines", id)),
                 QStringLiteral(
                     R"J({"id":1,"pcNumber":"PC 01","isRunning":false,"elapsedSeconds":30,)J"
                     R"J("createdAt":"2024-05-01T08:30:15.000Z","updatedAt":"2024-05-01T08:30:45.500Z",)J"
                     R"J("startedAt":""})J"));
        // A second stop on an idle machine is refused.
        QVERIFY(!p.post.stopMachine(id));

        // Stopped time does not count; the second period adds to the first.
        f.clock.advance(3'600'000);
        // tick() recomputes the bills from the clock; an hour of idle time leaves the 30 stored
        // seconds as they were.
        p.post.tick();
        QCOMPARE(p.bill(id).seconds, qint64(30));
        QVERIFY(p.post.startMachine(id));
        f.clock.advance(30'000);
        p.post.tick();
        // 30 stored + 30 running = 60 s, exactly one minute, so one minute is billed; cashingIn
        // shows that any extra second starts another minute.
        QCOMPARE(p.bill(id).seconds, qint64(60));
        QCOMPARE(formatDuration(60), QStringLiteral("01:00"));
        QCOMPARE(p.bill(id).minutes, qint64(1));
        QVERIFY(p.post.stopMachine(id));
        QCOMPARE(p.machine(id).elapsedSeconds, qint64(60));
        QVERIFY(!f.dialogs.unexpected());
    }

    // Rows: whether the pricing record exists and, when it does, the price per minute written to
    // it.
    void startNeedsAPrice_data() {
        QTest::addColumn<bool>("record");
        QTest::addColumn<double>("perMinute");
        QTest::newRow("no pricing record") << false << 0.0;
        QTest::newRow("price 0") << true << 0.0;
        QTest::newRow("negative price") << true << -50.0;
    }
    void startNeedsAPrice() {
        QFETCH(bool, record);
        QFETCH(double, perMinute);
        test::ScreenFixture f;
        Post p(f.context);
        const qint64 id = p.add("PC 01");
        // Ten minutes are written straight into the row, so the machine has time to bill without
        // ever being started.
        f.store->update("cyberMachines", Json(id), Json{{"elapsedSeconds", 600}});
        if (record)
            setPricing(*f.store, perMinute, 0);
        else
            f.store->remove("cyberSettings", Json(1));
        // Whether the record is missing, at 0 or negative, the start is refused with the same
        // message and the machine stays idle.
        QVERIFY(!p.post.startMachine(id));
        QCOMPARE(
            f.dialogs.lastText(),
            QStringLiteral("Veuillez d’abord définir le montant par minute dans la section Tarif cyber."));
        QVERIFY(!p.machine(id).isRunning);
        // Nothing to cash in either: ten minutes at no price come to 0.
        QCOMPARE(p.bill(id).amount, 0.0);
        // With a zero amount cash-in is refused and no transaction row is written.
        QVERIFY(!p.post.cashInMachine(id));
        QCOMPARE(f.dialogs.lastText(), QStringLiteral("Aucune durée de connexion à encaisser pour ce PC."));
        QCOMPARE(f.store->count("transactions"), 0);
    }

    // Rows: seconds run at 100 Ar per minute, the minimum, then the expected question, stored
    // receipt and success text. Worked: 1 s bills 1 minute = 100; 59 s bills 1 minute = 100,
    // raised to the 500 minimum with a line labelled so; 601 s is 10:01, so 11 minutes = 1,100,
    // above the minimum and shown as "1.100".
    void cashingIn_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("receipt");
        QTest::addColumn<QString>("done");
        QTest::newRow("one second")
            << 1 << 0.0
            << "Confirmer l’encaissement cyber pour PC 01 ?\n\n"
               "Durée : 00:01 (1 minute facturée)\nTarif : 100 Ar / minute\nTotal : 100 Ar"
            << R"J({"id":1,"type":"cyber","description":"Connexion cyber PC 01 - 00:01 (1 minute)",)J"
               R"J("amount":100,"date":"2024-05-01T08:30:16.000Z","customerName":"PC 01",)J"
               R"J("category":"CYBER","lines":[{"label":"Connexion PC 01","quantity":1,"unitPrice":100}]})J"
            << "Connexion encaissée avec succès pour PC 01.\nMontant total : 100 Ar";
        QTest::newRow("minimum applied")
            << 59 << 500.0
            << "Confirmer l’encaissement cyber pour PC 01 ?\n\nDurée : 00:59 (1 minute facturée)\n"
               "Tarif : 100 Ar / minute\nMontant minimal appliqué : 500 Ar\nTotal : 500 Ar"
            << R"J({"id":1,"type":"cyber","description":"Connexion cyber PC 01 - 00:59 (1 minute)",)J"
               R"J("amount":500,"date":"2024-05-01T08:31:14.000Z","customerName":"PC 01","category":"CYBER",)J"
               R"J("lines":[{"label":"Connexion PC 01 (00:59 - minimum appliqué)","quantity":1,"unitPrice":500}]})J"
            << "Connexion encaissée avec succès pour PC 01.\nMontant total : 500 Ar";
        QTest::newRow("minimum passed")
            << 601 << 500.0
            << "Confirmer l’encaissement cyber pour PC 01 ?\n\nDurée : 10:01 (11 minutes facturées)\n"
               "Tarif : 100 Ar / minute\nTotal : 1.100 Ar"
            << R"J({"id":1,"type":"cyber","description":"Connexion cyber PC 01 - 10:01 (11 minutes)",)J"
               R"J("amount":1100,"date":"2024-05-01T08:40:16.000Z","customerName":"PC 01","category":"CYBER",)J"
               R"J("lines":[{"label":"Connexion PC 01","quantity":11,"unitPrice":100}]})J"
            << "Connexion encaissée avec succès pour PC 01.\nMontant total : 1.100 Ar";
    }
    void cashingIn() {
        QFETCH(int, seconds);
        QFETCH(double, minimum);
        QFETCH(QString, question);
        QFETCH(QString, receipt);
        QFETCH(QString, done);
        test::ScreenFixture f(roles::cashier);
        setPricing(*f.store, 100, minimum);
        Post p(f.context);
        const qint64 id = p.add("PC 01");
        // The receipt date equals the clock at cash-in: 08:30:15 plus the run time, e.g. 08:31:14
        // after 59 s.
        p.post.startMachine(id);
        f.clock.advance(seconds * 1000LL);
        f.dialogs.clear();
        // Scripts a yes for the confirmation cashInMachine asks before writing.
        f.dialogs.answer(true);
        QVERIFY(p.post.cashInMachine(id));
        // Exactly two dialogs: the question, asked as a confirmation, then the success message.
        QCOMPARE(f.dialogs.texts(), (QStringList{question, done}));
        QCOMPARE(f.dialogs.requests().front().mode, test::ScriptedDialogs::Request::Confirmation);
        QCOMPARE(dump(f.store->get("transactions", 1)), receipt);
        // After cash-in the machine is idle with no stored time, and updatedAt is the cash-in
        // time.
        const CyberMachine& m = p.machine(id);
        QVERIFY(!m.isRunning);
        QCOMPARE(m.startedAt, QString());
        QCOMPARE(m.elapsedSeconds, qint64(0));
        QCOMPARE(m.updatedAt, toIsoUtc(f.clock.now()));
        // Back to idle: nothing more to cash in.
        QVERIFY(!p.post.cashInMachine(id));
        QCOMPARE(f.dialogs.lastText(), QStringLiteral("Aucune durée de connexion à encaisser pour ce PC."));
    }

    // Two counters on one database: the second still shows the PC running when
    // the first has cashed it; its click must not cash the same session again.
    void aPcCashedOnAnotherCounterIsNotCashedAgain() {
        test::ScreenFixture f(roles::cashier);
        setPricing(*f.store, 100, 0);
        Post first(f.context);
        const qint64 id = first.add("PC 01");
        first.post.startMachine(id);
        f.clock.advance(600 * 1000LL);
        // A second Store opened on the same database file plays the other counter; it shares
        // dialogs, host, clock and accounts with the first.
        Store other(f.store.path());
        const AppContext otherContext{other, f.dialogs, f.host, f.clock, f.accounts};
        Post second(otherContext);
        QVERIFY(second.machine(id).isRunning);
        f.dialogs.clear();
        f.dialogs.answer(true);
        QVERIFY(first.post.cashInMachine(id));
        f.dialogs.clear();
        f.dialogs.answer(true);
        // The second counter still holds the machine as running, yet it refuses: the refusal rests
        // on the stored row rather than that stale view, and the receipt count stays at one.
        QVERIFY(!second.post.cashInMachine(id));
        QCOMPARE(f.dialogs.lastText(),
                 QStringLiteral(
                     "PC 01 a déjà été encaissé ou arrêté sur un autre poste. Rien n’a été enregistré."));
        QCOMPARE(f.store->count("transactions"), 1);
        QVERIFY(!second.machine(id).isRunning); // read again
    }

    void timeSpentConfirmingIsNotBilled() {
        test::ScreenFixture f;
        // Five minutes pass inside every confirmation.
        SlowDialogs slow(f.dialogs, f.clock, 5 * 60'000);
        const AppContext context{*f.store, slow, f.host, f.clock, f.accounts};
        Post p(context);
        const qint64 id = p.add("PC 07");
        p.post.startMachine(id);
        // 125 s = 02:05, billed as 3 minutes = 300 Ar at the fixture's 100 per minute; counting
        // the five confirming minutes would have made 425 s and 8 minutes.
        f.clock.advance(125'000);
        f.dialogs.answer(true);
        QVERIFY(p.post.cashInMachine(id));
        // Billing uses the time before the question, the date the time after it: 08:30:15 + 125 s
        // + 300 s = 08:37:20.
        const Transaction t = Transaction::fromJson(*f.store->get("transactions", 1));
        QCOMPARE(t.description, QStringLiteral("Connexion cyber PC 07 - 02:05 (3 minutes)"));
        QCOMPARE(t.amount, 300.0);
        // Recorded when confirmed.
        QCOMPARE(t.date, QStringLiteral("2024-05-01T08:37:20.000Z"));
    }

    void cancellingChangesNothing() {
        test::ScreenFixture f;
        Post p(f.context);
        const qint64 id = p.add("PC 01");
        p.post.startMachine(id);
        f.clock.advance(90'000);
        // Snapshot after 90 s of running, before two declined confirmations.
        const QString before = tables(*f.store);
        f.dialogs.answer(false);
        QVERIFY(!p.post.cashInMachine(id));
        f.dialogs.answer(false);
        QVERIFY(!p.post.resetMachine(id));
        QCOMPARE(tables(*f.store), before);
        // The stopwatch went on meanwhile.
        f.clock.advance(30'000);
        p.post.tick();
        // 90 s before plus 30 s after = 120 s: declining left the machine running.
        QCOMPARE(p.bill(id).seconds, qint64(120));
    }

    void cashInWithAMachineNamedLikeAPlaceholder() {
        test::ScreenFixture f;
        Post p(f.context);
        // A number holding "%1" and "<b>" must reach the receipt as written, not be replaced as a
        // placeholder; 61 s is 01:01, billed as 2 minutes.
        const qint64 id = p.add("PC %1 <b>");
        p.post.startMachine(id);
        f.clock.advance(61'000);
        f.dialogs.answer(true);
        QVERIFY(p.post.cashInMachine(id));
        const Transaction t = Transaction::fromJson(*f.store->get("transactions", 1));
        QCOMPARE(t.description, QStringLiteral("Connexion cyber PC %1 <b> - 01:01 (2 minutes)"));
        QCOMPARE(t.lines.front().label, QStringLiteral("Connexion PC %1 <b>"));
        QCOMPARE(t.customerName, QStringLiteral("PC %1 <b>"));
    }

    void resetAndDelete() {
        test::ScreenFixture f(roles::cashier);
        Post p(f.context);
        const qint64 id = p.add("PC 01");
        p.post.startMachine(id);
        f.clock.advance(45'000);

        // A running machine cannot be deleted: the refusal is a message and the row stays.
        QVERIFY(!p.post.deleteMachine(id));
        QCOMPARE(f.dialogs.lastText(),
                 QStringLiteral("Impossible de supprimer un PC dont le chronomètre est en cours. "
                                "Arrêtez ou encaissez d’abord la connexion."));
        QCOMPARE(f.store->count("cyberMachines"), 1);

        f.dialogs.answer(true);
        QVERIFY(p.post.resetMachine(id));
        // The last two texts are the reset question and its success message; no transaction is
        // written, so reset discards the time.
        QCOMPARE(f.dialogs.texts().mid(f.dialogs.texts().size() - 2),
                 (QStringList{"Réinitialiser le chronomètre de PC 01 sans encaisser ?",
                              "Chronomètre de PC 01 réinitialisé avec succès."}));
        QVERIFY(!p.machine(id).isRunning);
        QCOMPARE(p.machine(id).elapsedSeconds, qint64(0));
        QCOMPARE(p.machine(id).startedAt, QString());
        QCOMPARE(f.store->count("transactions"), 0);

        // A stopped machine can go, after its question.
        p.post.startMachine(id);
        f.clock.advance(5'000);
        p.post.stopMachine(id);
        // Declining the delete question keeps the row; confirming removes it and the machine list
        // empties.
        f.dialogs.answer(false);
        QVERIFY(!p.post.deleteMachine(id));
        QCOMPARE(f.dialogs.lastText(),
                 QStringLiteral("Supprimer définitivement PC 01 de la liste des machines ?"));
        QCOMPARE(f.store->count("cyberMachines"), 1);
        f.dialogs.answer(true);
        QVERIFY(p.post.deleteMachine(id));
        QCOMPARE(f.dialogs.lastText(), QStringLiteral("PC 01 supprimé avec succès."));
        QVERIFY(p.post.machines().empty());
        QVERIFY(!f.dialogs.unexpected());
    }

    // The receipt and the machine's reset are one write: a failure of either
    // leaves no receipt and the stopwatch as it was, ready to be cashed in again.
    void failedCashInLeavesNoReceipt_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("operation");
        // Rows: the table and statement kind made to fail, either the machine reset or the receipt
        // insert.
        QTest::newRow("machine reset fails") << "cyberMachines"
                                             << "UPDATE";
        QTest::newRow("receipt fails") << "transactions"
                                       << "INSERT";
    }
    void failedCashInLeavesNoReceipt() {
        QFETCH(QString, table);
        QFETCH(QString, operation);
        test::ScreenFixture f;
        Post p(f.context);
        const qint64 id = p.add("PC 01");
        p.post.startMachine(id);
        f.clock.advance(600'000);
        const QString before = tables(*f.store);
        // Writes fail only after 600 s of running, so cash-in has 10 minutes to bill.
        failWrites(*f.store, qPrintable(table), qPrintable(operation));
        f.dialogs.answer(true);
        QVERIFY(!p.post.cashInMachine(id));
        // Either failure shows the store-write message, leaves all three tables as they were and
        // the machine still running.
        QCOMPARE(f.dialogs.lastText(), kStoreWriteFailed);
        QCOMPARE(tables(*f.store), before);
        QCOMPARE(f.store->count("transactions"), 0);
        QVERIFY(p.machine(id).isRunning);

        // Dropping the trigger by its operation name restores writes; the clock has not moved, so
        // the retry bills the same 10 minutes = 1,000 Ar.
        f.store->db().exec("DROP TRIGGER fail_" + operation.toStdString());
        f.dialogs.answer(true);
        QVERIFY(p.post.cashInMachine(id));
        QCOMPARE(f.store->count("transactions"), 1);
        QCOMPARE(Transaction::fromJson(*f.store->get("transactions", 1)).amount, 1000.0);
    }

    // Rows pair each action with the table and statement kind its write needs.
    void failedWritesChangeNothing_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("operation");
        QTest::newRow("add") << "add"
                             << "cyberMachines"
                             << "INSERT";
        QTest::newRow("start") << "start"
                               << "cyberMachines"
                               << "UPDATE";
        QTest::newRow("stop") << "stop"
                              << "cyberMachines"
                              << "UPDATE";
        QTest::newRow("reset") << "reset"
                               << "cyberMachines"
                               << "UPDATE";
        QTest::newRow("delete") << "delete"
                                << "cyberMachines"
                                << "DELETE";
        QTest::newRow("pricing") << "pricing"
                                 << "cyberSettings"
                                 << "UPDATE";
    }
    void failedWritesChangeNothing() {
        QFETCH(QString, action);
        QFETCH(QString, table);
        QFETCH(QString, operation);
        test::ScreenFixture f;
        Post p(f.context);
        // PC 01 stays idle for start and delete, PC 02 runs for stop and reset, so each action
        // reaches its write instead of an earlier refusal.
        const qint64 idle = p.add("PC 01");
        const qint64 running = p.add("PC 02");
        p.post.startMachine(running);
        f.clock.advance(42'000);
        const QString before = tables(*f.store);
        failWrites(*f.store, qPrintable(table), qPrintable(operation));
        f.dialogs.clear();
        bool done = true;
        if (action == "add") {
            p.post.newPcNumber = "PC 03";
            done = p.post.addMachine();
            QCOMPARE(p.post.newPcNumber, QStringLiteral("PC 03"));
        } else if (action == "start") {
            done = p.post.startMachine(idle);
        } else if (action == "stop") {
            done = p.post.stopMachine(running);
        } else if (action == "reset") {
            // Reset and delete ask first; a yes is scripted so they go on to the failing write.
            f.dialogs.answer(true);
            done = p.post.resetMachine(running);
        } else if (action == "delete") {
            f.dialogs.answer(true);
            done = p.post.deleteMachine(idle);
        } else {
            // The form keeps its typed value after the failed save, as the add field does above.
            p.pricing.priceField = "250";
            done = p.pricing.saveCyberPricing();
            QCOMPARE(p.pricing.priceField, QStringLiteral("250"));
        }
        QVERIFY(!done);
        QCOMPARE(f.dialogs.lastText(), kStoreWriteFailed);
        // Whatever the action, a failed write returns false, shows the store-write message and
        // leaves every table as the snapshot had it.
        QCOMPARE(tables(*f.store), before);
    }

    // The tick reads the clock and writes nothing; the count rests on the stored start.
    void tickWritesNothing() {
        test::ScreenFixture f;
        Post p(f.context);
        const qint64 id = p.add("PC 01");
        p.post.startMachine(id);
        // changed counts store writes; ticks counts ticked emissions.
        QSignalSpy writes(&*f.store, &Store::changed);
        QSignalSpy ticks(&p.post, &CyberPost::ticked);
        for (int i = 1; i <= 5; ++i) {
            f.clock.advance(1000);
            p.post.tick();
            // Each tick, one second later, shows one more second though nothing is stored: the
            // count comes from the clock and the stored startedAt.
            QCOMPARE(p.bill(id).seconds, qint64(i));
        }
        QCOMPARE(ticks.count(), 5);
        QCOMPARE(writes.count(), 0);
        // Clock set back behind the start: the running period counts 0, never less.
        f.clock.advance(-3'600'000);
        p.post.tick();
        QCOMPARE(p.bill(id).seconds, qint64(0));
    }

    void pricingChangesShowAtOnce() {
        test::ScreenFixture f;
        Post p(f.context);
        const qint64 id = p.add("PC 01");
        // 59 stored seconds bill one minute at the default 100.
        f.store->update("cyberMachines", Json(id), Json{{"elapsedSeconds", 59}});
        QCOMPARE(p.bill(id).amount, 100.0);
        // The bill changes with no call on the post between the write and the read: the minimum of
        // 500 now overrides the 100.
        setPricing(*f.store, 100, 500);
        QCOMPARE(p.bill(id).amount, 500.0);
        QVERIFY(p.bill(id).minimumApplied);
    }

    void pricingForm_data() {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("minimum");
        QTest::addColumn<int>("refused"); // CyberPricing::Field
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("stored");
        const QString saved =
            QStringLiteral("Tarif cyber enregistré avec succès. Le montant par minute est "
                           "maintenant affiché automatiquement en haut de l’écran de calcul.");
        // Field values go into int columns so the rows can hold them; pricingForm compares them
        // back as int.
        const int none = int(CyberPricing::Field::None), price = int(CyberPricing::Field::Price),
                  minimum = int(CyberPricing::Field::Minimum);
        // Columns: price text, minimum text, the field refusedField names, the last dialog text,
        // and the stored record ("" when nothing may be written). Price is trimmed (" 80 " stores
        // 80), a blank or 0 minimum stores 0, and the save stamps updatedAt with the clock.
        QTest::newRow("price only")
            << "150"
            << "" << none << saved
            << R"J({"id":1,"pricePerMinute":150,"minimumAmount":0,"updatedAt":"2024-05-01T08:30:15.000Z"})J";
        QTest::newRow("with a minimum")
            << " 80 "
            << "400" << none << saved
            << R"J({"id":1,"pricePerMinute":80,"minimumAmount":400,"updatedAt":"2024-05-01T08:30:15.000Z"})J";
        QTest::newRow("blank minimum")
            << "80"
            << "   " << none << saved
            << R"J({"id":1,"pricePerMinute":80,"minimumAmount":0,"updatedAt":"2024-05-01T08:30:15.000Z"})J";
        QTest::newRow("minimum 0")
            << "80"
            << "0" << none << saved
            << R"J({"id":1,"pricePerMinute":80,"minimumAmount":0,"updatedAt":"2024-05-01T08:30:15.000Z"})J";
        // An empty price is not flagged by refusedField, yet save refuses it with a message;
        // prices at or below 0, decimal or non-numeric flag Price, and a negative or decimal
        // minimum flags Minimum, each with an empty last dialog text.
        QTest::newRow("empty price") << ""
                                     << "300" << none
                                     << "Veuillez saisir un montant par minute supérieur à zéro."
                                     << "";
        QTest::newRow("price 0") << "0"
                                 << "" << price << ""
                                 << "";
        QTest::newRow("negative price") << "-10"
                                        << "" << price << ""
                                        << "";
        QTest::newRow("decimal price") << "12.5"
                                       << "" << price << ""
                                       << "";
        QTest::newRow("price not a number") << "abc"
                                            << "" << price << ""
                                            << "";
        QTest::newRow("negative minimum") << "100"
                                          << "-1" << minimum << ""
                                          << "";
        QTest::newRow("decimal minimum") << "100"
                                         << "2.5" << minimum << ""
                                         << "";
    }
    void pricingForm() {
        QFETCH(QString, price);
        QFETCH(QString, minimum);
        QFETCH(int, refused);
        QFETCH(QString, message);
        QFETCH(QString, stored);
        test::ScreenFixture f;
        CyberPricing pricing(f.context);
        const QString before = dump(f.store->get("cyberSettings", 1));
        pricing.priceField = price;
        pricing.minimumField = minimum;
        QCOMPARE(int(pricing.refusedField()), refused);
        // The save succeeds exactly for rows that expect a stored record; otherwise the record
        // must match its state before the save.
        QCOMPARE(pricing.saveCyberPricing(), !stored.isEmpty());
        QCOMPARE(f.dialogs.lastText(), message);
        QCOMPARE(dump(f.store->get("cyberSettings", 1)), stored.isEmpty() ? before : stored);
    }

    void pricingIsTheOwners() {
        // A cashier's save is refused with a single access message and the pricing record stays as
        // it was.
        test::ScreenFixture f(roles::cashier);
        CyberPricing pricing(f.context);
        const QString before = dump(f.store->get("cyberSettings", 1));
        pricing.priceField = "500";
        QVERIFY(!pricing.saveCyberPricing());
        QCOMPARE(f.dialogs.texts(), QStringList{"Accès réservé au propriétaire."});
        QCOMPARE(dump(f.store->get("cyberSettings", 1)), before);
    }

    void formFollowsTheStoredRecord() {
        test::ScreenFixture f;
        CyberPricing pricing(f.context);
        // The form opens with the stored price 100 and an empty minimum.
        QCOMPARE(pricing.priceField, QStringLiteral("100"));
        QCOMPARE(pricing.minimumField, QString());
        pricing.priceField = "7";
        // Writing the record overwrites the unsaved "7" at once; removing it empties the price,
        // and without a price canStart is false.
        setPricing(*f.store, 120, 600);
        QCOMPARE(pricing.priceField, QStringLiteral("120"));
        QCOMPARE(pricing.minimumField, QStringLiteral("600"));
        f.store->remove("cyberSettings", Json(1));
        QCOMPARE(pricing.priceField, QString());
        QVERIFY(!pricing.canStart());
    }

    // Closing the program stops no stopwatch: a new start shows the time since the stored start.
    void runningPcsCountThroughARestart() {
        // The context is built by hand so the same store can be closed and reopened between two
        // posts.
        test::TempStore store;
        test::FixedClock clock;
        test::ScriptedDialogs dialogs;
        test::FakeHost host;
        seedDefaults(*store, clock.now(), clock.now());
        Accounts accounts(*store, clock, [](QString*) { return std::optional<InitialPasswords>(); });
        {
            const AppContext context{*store, dialogs, host, clock, accounts};
            Post p(context);
            p.post.startMachine(p.add("PC 01"));
            const qint64 paused = p.add("PC 02");
            p.post.startMachine(paused);
            clock.advance(20'000);
            p.post.stopMachine(paused);
        }
        // PC 01 has run 20 s + 2 h 5 s = 7,225 s, i.e. 02:00:25; billed minutes round up to 121,
        // at 100 Ar = 12,100.
        clock.advance(2 * 3'600'000 + 5'000);
        store.reopen();
        Accounts reopened(*store, clock, [](QString*) { return std::optional<InitialPasswords>(); });
        const AppContext context{*store, dialogs, host, clock, reopened};
        Post p(context);
        // bills()[0] is PC 01 and bills()[1] PC 02, following the machine order; PC 02 keeps its
        // stored 20 s.
        QCOMPARE(p.post.bills().size(), size_t(2));
        QCOMPARE(formatDuration(static_cast<double>(p.post.bills()[0].seconds)), QStringLiteral("02:00:25"));
        QCOMPARE(p.post.bills()[0].minutes, qint64(121));
        QCOMPARE(p.post.bills()[0].amount, 12100.0);
        QCOMPARE(p.post.bills()[1].seconds, qint64(20));
    }
};

// Runs the test class under a Qt application without a GUI.
QTEST_GUILESS_MAIN(TestCyberPost)
#include "tst_CyberPost.moc"
