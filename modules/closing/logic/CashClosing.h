#pragma once

#include "store/Json.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace korivano {

class Store;
struct JournalUser;

// The receipts of one module over a closing's period, under the title the
// accounting breakdown gives it.
struct ModuleReceipts {
    QString title;
    qint64 count = 0;
    double amount = 0;
};

// What the drawer should hold at a closing: everything since the previous
// closing, whatever its day (the first closing ever: since the first record).
// The period is the half-open [since, until): a sale stamped in a closing's own
// millisecond belongs to the next closing, never to two nor to none.
struct ClosingFigures {
    QDate day; // the local day of until
    QDateTime
        since; // the previous closing's instant; the first closing: the first receipt's (until without one)
    QDateTime until; // the instant of the closing
    bool firstClosing = false;
    std::vector<ModuleReceipts> receipts; // in order of each title's first sale of the period
    qint64 operationCount = 0;
    double receiptsTotal = 0;
    double expensesTotal = 0; // the expenses entered since the previous closing
    // The highest expense key this closing accounts for: the next one counts those above it.
    qint64 expensesThrough = 0;
    // Read from a closing made before the period ran from closing to closing:
    // its expensesThrough was the last of its day's expenses only.
    bool expensesOfItsDayOnly = false;
    qint64 deletedSalesCount = 0; // sales deleted during the period (journal of operations)
    double deletedSalesAmount = 0;
    qint64 withdrawalCount = 0; // cash taken out of the drawer during the period
    double withdrawalsTotal = 0;
    double openingFloat = 0;   // carried, or proposed for the user to confirm
    bool floatCarried = false; // true after a closing of the same day: the float is its counted cash

    double net() const { return receiptsTotal - expensesTotal; }
    // Every expense is taken to be paid from the drawer, and every withdrawal taken from it.
    double expectedCash() const { return openingFloat + receiptsTotal - expensesTotal - withdrawalsTotal; }
};

// A stored closing: its figures as they were, the cash counted and who closed.
struct Closing {
    qint64 id = 0;
    QDateTime closedAt;
    qint64 userId = 0;
    QString userName;
    ClosingFigures figures;
    double countedCash = 0;
    double difference = 0; // counted − expected
    QString comment;

    Json toJson() const; // without the key
    static Closing fromJson(const Json& record);
};

namespace closingTexts {
inline const QString title = QStringLiteral("Clôture de caisse");
inline const QString confirm = QStringLiteral("Clôturer la journée ?\n\nLa clôture sera enregistrée avec "
                                              "les espèces comptées et ne pourra plus être modifiée.");
inline const QString done = QStringLiteral("Clôture de caisse enregistrée avec succès.");
inline const QString failed =
    QStringLiteral("La clôture n’a pas pu être enregistrée. Vos données n’ont pas été modifiées.");
inline const QString badAmount = QStringLiteral("Veuillez saisir un montant valide (0 ou plus).");
inline const QString withdrawalIncomplete =
    QStringLiteral("Veuillez saisir le montant du retrait (plus de 0) et son motif.");
inline const QString withdrawalDone = QStringLiteral("Retrait enregistré avec succès.");
inline const QString withdrawalFailed =
    QStringLiteral("Le retrait n’a pas pu être enregistré. Vos données n’ont pas été modifiées.");
} // namespace closingTexts

// Cash taken out of the drawer between two closings ("Retrait"), with its reason.
struct Withdrawal {
    qint64 id = 0;
    QDateTime at;
    double amount = 0;
    QString reason;
    qint64 userId = 0;
    QString userName;

    Json toJson() const; // without the key
};

// The figures of a closing made at now. Throws StoreError.
ClosingFigures computeClosingFigures(Store& store, const QDateTime& now);
// Stores the closing, made at figures.until, and its journal entry together;
// gives it with its key. Throws StoreError, and then nothing is stored.
Closing recordClosing(Store& store, const ClosingFigures& figures, double countedCash, const QString& comment,
                      const JournalUser& user);
// Stores a withdrawal and its journal entry together; gives it with its key.
// The amount is above 0 and the reason not blank (checked by the caller).
// Throws StoreError, and then nothing is stored.
Withdrawal recordWithdrawal(Store& store, double amount, const QString& reason, const JournalUser& user,
                            const QDateTime& now);
// Where the period starts, as the screen and the ticket say it: "depuis le
// 18/12/2026 à 19:42", or for the first closing ever without any receipt
// "depuis le premier enregistrement".
QString closingPeriodText(const ClosingFigures& figures);
// A closing difference as the screens and the ticket show it: "+" before an excess.
QString formatSignedMoney(double difference);
// Every closing, newest first. Throws StoreError.
std::vector<Closing> allClosings(Store& store);
// A typed amount: a number of 0 or more, blanks and spaces between digits
// allowed; nothing otherwise.
std::optional<double> parseCashAmount(const QString& text);

} // namespace korivano
