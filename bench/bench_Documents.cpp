// Building an invoice of ten lines in each of the four page formats. The
// accounting report has its own benchmark (bench_AccountingReport), which links
// the accounting module.

#include "documents/Invoice.h"
#include "host/Clock.h"
#include "store/Records.h"

#include <benchmark/benchmark.h>

#include <QTimeZone>

using namespace korivano;

namespace {

// A fixed instant, so every run builds the same invoice.
const QDateTime kNow(QDate(2025, 12, 14), QTime(9, 5), QTimeZone::utc());

// The settings and a ten-line request are built once, outside the loop; only buildInvoicePdf is
// timed, once per iteration, and the format is the only thing that differs between runs.
void invoice10Lines(benchmark::State& state, const QString& format) {
    Settings settings;
    settings.companyName = QStringLiteral("Multiservice Ambohijatovo");
    settings.address = QStringLiteral("Lot IVG 12 bis, Antananarivo 101");
    settings.invoiceFormat = format;
    InvoiceRequest request;
    request.invoiceNumber = QStringLiteral("MS-20251214-090500");
    Customer customer;
    customer.name = QStringLiteral("Rakoto");
    request.customer = customer;
    for (int i = 0; i < 10; ++i)
        request.lines.push_back({QStringLiteral("Impression couleur A4 recto verso %1").arg(i), 3, 1500});
    // The size of the last PDF built, reported in kilobytes as the pdf_kB counter.
    size_t bytes = 0;
    for (auto _ : state) {
        const QByteArray pdf = buildInvoicePdf(settings, request, kNow);
        bytes = static_cast<size_t>(pdf.size());
        benchmark::DoNotOptimize(pdf.constData());
    }
    state.counters["pdf_kB"] = static_cast<double>(bytes) / 1024;
}
// The captured string becomes settings.invoiceFormat; the second argument only names the run in
// the report.
BENCHMARK_CAPTURE(invoice10Lines, A4, QStringLiteral("A4"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(invoice10Lines, A5, QStringLiteral("A5"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(invoice10Lines, Thermal80, QStringLiteral("THERMAL_80"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(invoice10Lines, Thermal58, QStringLiteral("THERMAL_58"))->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
