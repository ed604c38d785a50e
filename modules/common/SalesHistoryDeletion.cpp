/*
 * Deletes the ticked sales of a history in one removeMany on the transactions table, after a
 * confirmation, and reports through the context's dialogs.
 */
#include "modules/common/SalesHistoryDeletion.h"

#include "core/AppContext.h"
#include "core/DialogService.h"
#include "host/DiagnosticLog.h"
#include "modules/common/logic/SalesHistory.h"
#include "modules/common/logic/SearchText.h"
#include "store/Keys.h"
#include "store/Store.h"

#include <vector>

namespace korivano {

void deleteTickedSales(SalesHistory& history) {
    const AppContext& context = history.context();
    const SalesHistoryTexts& texts = history.texts();
    // With nothing ticked, only the noneTicked message shows; no question is asked.
    if (history.tickedIds().isEmpty()) {
        context.dialogs.showMessage(texts.noneTicked);
        return;
    }
    QString question = texts.deleteQuestion;
    // For example, three ticked rows turn "{count}" into "3".
    question.replace(QStringLiteral("{count}"), QString::number(history.tickedIds().size()));
    if (!context.dialogs.askConfirmation(question))
        return;
    std::vector<Json> keys;
    for (qint64 id : history.tickedIds())
        keys.emplace_back(id);
    // On a store error, the failure is logged and shown, and the ticks stay as they were.
    try {
        context.store.removeMany(table::kTransactions, keys);
    } catch (const StoreError& e) {
        diagnosticLog::write(QStringLiteral("Suppression de ventes impossible : ") +
                             QString::fromUtf8(e.what()));
        context.dialogs.showMessage(storeWriteFailed(e));
        return;
    }
    // Ticks are cleared only after the write succeeds.
    history.clearTicks();
    context.dialogs.showMessage(texts.deleted);
}

} // namespace korivano
