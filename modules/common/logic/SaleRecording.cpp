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
        sale.customerName = QStringLiteral("Client comptoir");
    }
}

bool store(const AppContext& context, const Transaction& sale) {
    try {
        context.store.add(table::kTransactions, sale.toJson());
        return true;
    } catch (const StoreError& e) {
        diagnosticLog::write(QStringLiteral("Enregistrement de la vente impossible : ") +
                             QString::fromUtf8(e.what()));
        context.dialogs.showMessage(storeWriteFailed(e));
        return false;
    }
}

std::optional<QString> issueInvoice(const AppContext& context, const Transaction& sale,
                                    const std::optional<Customer>& customer) {
    const InvoiceRequest request{*sale.invoiceNumber, customer, sale.lines};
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
    if (saved)
        text += QLatin1Char('\n') + *saved;
    context.dialogs.showMessage(text);
}

} // namespace korivano::saleRecording
