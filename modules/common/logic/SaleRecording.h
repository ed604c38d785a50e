#pragma once

#include "core/AppContext.h"
#include "store/Records.h"
#include "store/WriteGroup.h"

#include <QString>

#include <functional>
#include <optional>

namespace korivano::saleRecording {

// The sale's customer: the one chosen, or the counter customer.
void setCustomer(Transaction& sale, const std::optional<Customer>& customer);

// What a sale being prepared keeps from one attempt to the next, until it is
// stored: the identity of its write group and the invoice number it claimed. A
// sale whose answer was lost with the link is sent again under the same
// identity, so that it is found stored instead of stored twice, and keeps its
// number. A new basket after a stored sale starts a new PendingSale.
struct PendingSale {
    WriteId id = WriteId::make();
    std::optional<QString> invoiceNumber;
};

// Told when a sale sent again was found stored by its earlier attempt.
inline const QString kSaleAlreadyStored = QStringLiteral("La vente a bien été enregistrée.");
// Told when the link went before the answer to the sale's commit.
inline const QString kSaleInDoubt =
    QStringLiteral("La connexion à la base partagée a été perdue avant la confirmation de la vente : elle a "
                   "peut-être été enregistrée. Quand la connexion sera rétablie, validez de nouveau : "
                   "KORIVANO vérifiera si elle l’a été, sans jamais l’enregistrer deux fois.");
// Told when another counter held a product (or a PC, a film) of the sale too long.
inline const QString kSaleHeldElsewhere =
    QStringLiteral("Un autre poste est en train d’enregistrer une opération sur un article de cette vente. "
                   "La vente n’a pas été enregistrée : réessayez dans un instant.");

// The message of a sale's failed write (see storeWriteFailed()).
QString saleWriteFailed(const std::exception& error);

// The invoice number of the pending sale: the one it claimed at an earlier
// attempt, or one claimed now with prefix. None when it cannot be claimed (the
// shared database is out of reach): logged and told, and the basket stays.
std::optional<QString> claimInvoiceNumber(const AppContext& context, PendingSale& pending,
                                          const QString& prefix);

enum class SaleOutcome { Stored, AlreadyStored, Refused };
// Runs body, the sale's writes, as one group under the pending sale's
// identity. A failed write is logged after what and told (saleWriteFailed).
SaleOutcome storeGroup(const AppContext& context, const PendingSale& pending, const QString& what,
                       const std::function<void()>& body);
// Stores a sale alone (storeGroup()).
SaleOutcome store(const AppContext& context, const PendingSale& pending, const Transaction& sale);

// The invoice PDF of a stored sale that asked for one: the saved file's path or
// name, none when the dialog was cancelled or the file could not be written.
std::optional<QString> issueInvoice(const AppContext& context, const Transaction& sale,
                                    const std::optional<Customer>& customer);

// The message that ends a sale: the one with an invoice carries the saved
// file on a line of its own.
void tellDone(const AppContext& context, bool withInvoice, const std::optional<QString>& saved,
              const QString& withInvoiceText, const QString& withoutInvoiceText);

} // namespace korivano::saleRecording
