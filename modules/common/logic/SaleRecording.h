#pragma once

#include "core/AppContext.h"
#include "store/Records.h"

#include <QString>

#include <optional>

namespace korivano::saleRecording {

// The sale's customer: the one chosen, or the counter customer.
void setCustomer(Transaction& sale, const std::optional<Customer>& customer);

// Stores a sale alone; a failed write is logged and told with the store's message.
bool store(const AppContext& context, const Transaction& sale);

// The invoice PDF of a stored sale that asked for one: the saved file's path or
// name, none when the dialog was cancelled or the file could not be written.
std::optional<QString> issueInvoice(const AppContext& context, const Transaction& sale,
                                    const std::optional<Customer>& customer);

// The message that ends a sale: the one with an invoice carries the saved
// file on a line of its own.
void tellDone(const AppContext& context, bool withInvoice, const std::optional<QString>& saved,
              const QString& withInvoiceText, const QString& withoutInvoiceText);

} // namespace korivano::saleRecording
