/*
 * Gathers the steps the sale screens share: naming the sale's customer, reserving an invoice
 * number, storing the sale's writes as one group, issuing the invoice and the closing message. The
 * invoice number and the write identity both live in PendingSale, so a retried sale reuses them
 * and is never stored twice. Store failures are logged and shown here, and each step returns only
 * what the caller needs to go on or stop.
 */
#include "modules/common/logic/SaleRecording.h"

#include "core/DialogService.h"
#include "core/Format.h"
#include "documents/Invoice.h"
#include "documents/PrintFlow.h"
#include "host/DiagnosticLog.h"
#include "modules/common/logic/SearchText.h"
#include "store/Keys.h"
#include "store/Store.h"

namespace korivano::saleRecording {

void setCustomer(Transaction& sale, const std::optional<Customer>& customer) {
    if (customer) {
        sale.customerId = customer->id;
        sale.customerName = customerLabel(customer);
    } else {
        // Without a customer only the name is set; customerId is left as it was.
        sale.customerName = QStringLiteral("Client comptoir");
    }
}

QString saleWriteFailed(const std::exception& error) {
    // An in-doubt commit is told apart first, then a lock held by another counter; any other error
    // gets the generic store message.
    if (dynamic_cast<const CommitInDoubt*>(&error))
        return kSaleInDoubt;
    if (const auto* storeError = dynamic_cast<const StoreError*>(&error);
        storeError && storeError->isLockRefused())
        return kSaleHeldElsewhere;
    return storeWriteFailed(error);
}

std::optional<QString> claimInvoiceNumber(const AppContext& context, PendingSale& pending,
                                          const QString& prefix) {
    // A number claimed at an earlier attempt is kept, so a retry never reserves a second one.
    if (pending.invoiceNumber)
        return pending.invoiceNumber;
    try {
        pending.invoiceNumber = makeInvoiceNumber(prefix, context.clock, context.store);
        return pending.invoiceNumber;
    } catch (const StoreError& e) {
        diagnosticLog::write(QStringLiteral("Numéro de facture impossible à réserver : ") +
                             QString::fromUtf8(e.what()));
        context.dialogs.showMessage(storeWriteFailed(e));
        return std::nullopt;
    }
}

SaleOutcome storeGroup(const AppContext& context, const PendingSale& pending, const QString& what,
                       const std::function<void()>& body) {
    try {
        // The pending sale's identity lets the store recognise a group it already committed, which
        // comes back as AlreadyStored.
        context.store.transaction(body, pending.id);
        return SaleOutcome::Stored;
    } catch (const AlreadyStored& e) {
        diagnosticLog::write(what + QStringLiteral(" : déjà enregistrée par l’essai précédent (") +
                             QString::fromUtf8(e.what()) + QLatin1Char(')'));
        return SaleOutcome::AlreadyStored;
    } catch (const StoreError& e) {
        diagnosticLog::write(what + QStringLiteral(" impossible : ") + QString::fromUtf8(e.what()));
        context.dialogs.showMessage(saleWriteFailed(e));
        return SaleOutcome::Refused;
    }
}

SaleOutcome store(const AppContext& context, const PendingSale& pending, const Transaction& sale) {
    return storeGroup(context, pending, QStringLiteral("Enregistrement de la vente"),
                      [&] { context.store.add(table::kTransactions, sale.toJson()); });
}

std::optional<QString> issueInvoice(const AppContext& context, const Transaction& sale,
                                    const std::optional<Customer>& customer) {
    const InvoiceRequest request{*sale.invoiceNumber, customer, sale.lines};
    // Without print-after-sale the PDF is generated and saved; otherwise it is built in memory and
    // printed, and a failed build is logged, told and returns none.
    if (!localConfig::printSettings().printAfterSale)
        return generateInvoicePdf(context.store, context.host, context.dialogs, context.clock, request);
    QByteArray pdf;
    try {
        pdf = buildInvoicePdf(context.store, request, context.clock);
    } catch (const std::exception& e) {
        diagnosticLog::write(QStringLiteral("Invoice %1 could not be built: %2")
                                 .arg(request.invoiceNumber, QString::fromUtf8(e.what())));
        context.dialogs.showMessage(invoiceMessages::buildFailed);
        return std::nullopt;
    }
    return printInvoicePdf(context.host, context.dialogs, pdf, request.invoiceNumber, true);
}

void tellDone(const AppContext& context, bool withInvoice, const std::optional<QString>& saved,
              const QString& withInvoiceText, const QString& withoutInvoiceText) {
    if (!withInvoice) {
        context.dialogs.showMessage(withoutInvoiceText);
        return;
    }
    QString text = withInvoiceText;
    // With no saved file, for example a cancelled dialog, the invoice text is shown alone.
    if (saved)
        text += QLatin1Char('\n') + *saved;
    context.dialogs.showMessage(text);
}

} // namespace korivano::saleRecording
