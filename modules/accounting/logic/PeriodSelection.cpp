/*
 * Keeps the accounting screen's chosen period kind and custom dates, and rebuilds its
 * PeriodFigures from the store on each choice and on each write to the transactions or the
 * expenses, emitting changed after every rebuild. recompute reads the clock once and derives the
 * period, the previous period and the comparison cut from that single instant. The export calls
 * work from the last computed figures. The CSV export refuses after a failed read, and the PDF and
 * print actions both build the same day range from the period.
 */
#include "modules/accounting/logic/PeriodSelection.h"

#include "core/DialogService.h"
#include "host/Clock.h"
#include "host/DiagnosticLog.h"
#include "host/HostServices.h"
#include "modules/accounting/logic/AccountingReport.h"
#include "modules/common/logic/ScreenRead.h"
#include "store/Keys.h"
#include "store/ObservedQuery.h"
#include "store/Store.h"

namespace korivano {

PeriodSelection::PeriodSelection(const AppContext& context, QObject* parent)
    : QObject(parent)
    , m_context(context) {
    const QDate today = context.clock.now().toLocalTime().date();
    // The custom dates start as the seven days ending today; the chosen kind itself starts as
    // ThisMonth.
    m_from = today.addDays(-6);
    m_to = today;
    // Parented to this, so it is destroyed with the selection. Writes to either table trigger
    // recompute.
    new ObservedQuery(
        context.store, {QLatin1String(table::kTransactions), QLatin1String(table::kExpenses)},
        [this] { recompute(); }, this);
}

void PeriodSelection::choose(PeriodKind kind) {
    m_kind = kind;
    recompute();
}

void PeriodSelection::setCustom(const QDate& from, const QDate& to) {
    // Stored as given; periodOf fills an invalid date and swaps reversed ones when computing.
    m_from = from;
    m_to = to;
    m_kind = PeriodKind::Custom;
    recompute();
}

void PeriodSelection::recompute() {
    // Today is read at each choice and each write: a screen left open past
    // midnight moves on with the next sale.
    const QDateTime now = m_context.clock.now();
    const QDate today = now.toLocalTime().date();
    const Period period = periodOf(m_kind, today, m_from, m_to);
    const Period previous = previousPeriod(period, m_kind);
    // A period under way against the same elapsed part of the one before, not its whole.
    const QDateTime until = comparedUntil(period, m_kind, now);
    PeriodFigures figures;
    // On a failed read, the possibly partial figures are replaced by empty ones that still carry
    // the dates, so the screen can name the period it could not read.
    m_readFailed = !readForScreen(QStringLiteral("Lecture des chiffres de la période impossible"), [&] {
        figures = computePeriodFigures(m_context.store, period, previous, until);
    });
    if (m_readFailed) {
        figures = PeriodFigures();
        figures.period = period;
        figures.previous = previous;
        figures.previousUntil = until;
    }
    m_figures = std::move(figures);
    Q_EMIT changed();
}

bool PeriodSelection::exportCsv() {
    // A failed read leaves zeros, which must not be exported as real figures.
    if (m_readFailed) {
        m_context.dialogs.showMessage(kStoreReadFailed);
        return false;
    }
    const CommandResult written =
        m_context.host.download(periodCsvFileName(m_figures.period), periodCsv(m_figures));
    if (!written.ok()) {
        diagnosticLog::write(QStringLiteral("Export CSV de la période impossible : ") +
                             written.error.value_or(QString()));
        m_context.dialogs.showMessage(periodMessages::csvFailed);
        return false;
    }
    // Adds the saved path on a second line when the host returns it as a string, and nothing
    // otherwise.
    m_context.dialogs.showMessage(
        periodMessages::csvSaved + QLatin1Char('\n') +
        QString::fromStdString(written.value.is_string() ? written.value.get<std::string>() : std::string()));
    return true;
}

void PeriodSelection::exportPdf() {
    const Period& p = m_figures.period;
    // A half-open range from midnight on the first day to midnight after the last, titled with the
    // period text.
    const ReportRange range{p.first.startOfDay(Qt::LocalTime), p.last.addDays(1).startOfDay(Qt::LocalTime),
                            QStringLiteral("Rapport Comptable ") + periodText(p)};
    generateAccountingReport(m_context.store, m_context.host, m_context.dialogs, m_context.clock, &range);
}

void PeriodSelection::printPdf() {
    const Period& p = m_figures.period;
    const ReportRange range{p.first.startOfDay(Qt::LocalTime), p.last.addDays(1).startOfDay(Qt::LocalTime),
                            QStringLiteral("Rapport Comptable ") + periodText(p)};
    // The same range and title as exportPdf, with the extra true argument.
    generateAccountingReport(m_context.store, m_context.host, m_context.dialogs, m_context.clock, &range,
                             true);
}

} // namespace korivano
