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

// What the drawer should hold at a closing: the current local day since its last
// closing (or since the day began).
struct ClosingFigures {
    QDate day;
    QDateTime since;                      // the last closing of the day, or the start of the day
    std::vector<ModuleReceipts> receipts; // in order of each title's first sale of the period
    qint64 operationCount = 0;
    double receiptsTotal = 0;
    double expensesTotal = 0;  // the day's expenses not yet in a closing of the day
    qint64 lastExpenseId = 0;  // the newest of them, so that the next closing of the day skips them
    double openingFloat = 0;   // carried, or proposed for the user to confirm
    bool floatCarried = false; // true after a closing of the same day: the float is its counted cash

    double net() const { return receiptsTotal - expensesTotal; }
    // Every expense is taken to be paid from the drawer.
    double expectedCash() const { return openingFloat + receiptsTotal - expensesTotal; }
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
} // namespace closingTexts

// The figures at now. Throws StoreError.
ClosingFigures computeClosingFigures(Store& store, const QDateTime& now);
// Stores the closing and its journal entry together; gives it with its key.
// Throws StoreError, and then nothing is stored.
Closing recordClosing(Store& store, const ClosingFigures& figures, double countedCash, const QString& comment,
                      const JournalUser& user, const QDateTime& now);
// Every closing, newest first. Throws StoreError.
std::vector<Closing> allClosings(Store& store);
// A typed amount: a number of 0 or more, blanks and spaces between digits
// allowed; nothing otherwise.
std::optional<double> parseCashAmount(const QString& text);

} // namespace korivano
