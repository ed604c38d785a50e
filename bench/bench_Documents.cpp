// Building an A4 invoice of ten lines. The accounting report has its own
// benchmark (bench_AccountingReport), which links the accounting module.

#include "documents/Invoice.h"
#include "host/Clock.h"
#include "store/Records.h"

#include <benchmark/benchmark.h>

#include <QTimeZone>

using namespace korivano;

namespace {

const QDateTime kNow(QDate(2025, 12, 14), QTime(9, 5), QTimeZone::utc());

void BM_InvoiceA4_10Lines(benchmark::State& state) {
    Settings settings;
    settings.companyName = QStringLiteral("Multiservice Ambohijatovo");
    settings.address = QStringLiteral("Lot IVG 12 bis, Antananarivo 101");
    InvoiceRequest request;
    request.invoiceNumber = QStringLiteral("MS-20251214-090500");
    Customer customer;
    customer.name = QStringLiteral("Rakoto");
    request.customer = customer;
    for (int i = 0; i < 10; ++i)
        request.lines.push_back({QStringLiteral("Impression couleur A4 recto verso %1").arg(i), 3, 1500});
    size_t bytes = 0;
    for (auto _ : state) {
        const QByteArray pdf = buildInvoicePdf(settings, request, kNow);
        bytes = static_cast<size_t>(pdf.size());
        benchmark::DoNotOptimize(pdf.constData());
    }
    state.counters["pdf_kB"] = static_cast<double>(bytes) / 1024;
}
BENCHMARK(BM_InvoiceA4_10Lines)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
