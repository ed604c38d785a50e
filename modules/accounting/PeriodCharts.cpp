/*
 * Draws the accounting charts with Qt Charts: stacked receipts per bucket with an expense line,
 * one bar per module over the period, and the dashboard's daily receipts. Each show call first
 * empties its chart with clearChart and then adds fresh series and axes, so calling it again for a
 * new period replaces the chart's content instead of adding to it. All three charts share
 * plainChart's look, styleAxis, and amountAxis, which labels the vertical axis in the money
 * format. Each bar or point shows its value in a tooltip through tell.
 */
#include "modules/accounting/PeriodCharts.h"

#include "core/Format.h"
#include "core/TransactionTypes.h"
#include "modules/accounting/logic/PeriodFigures.h"
#include "modules/common/Palette.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QCursor>
#include <QGraphicsLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLocale>
#include <QStackedBarSeries>
#include <QToolTip>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace korivano {

namespace {

// Maps a module type key to its colour; moduleColour scans these entries in order.
struct ModuleColour {
    const char* type;
    QRgb colour;
};
constexpr ModuleColour kModuleColours[] = {
    {"service", 0xc62828}, {"boutique", 0x1565c0}, {"videoclub", 0x6a1b9a}, {"cyber", 0x00838f}};

// A chart of the application's look: white card, no animation (a period
// change must draw at once), the legend under the plot.
QChart* plainChart(QChartView* view, bool legend) {
    auto* chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->legend()->setVisible(legend);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->legend()->setLabelColor(palette::ink);
    view->setChart(chart);
    view->setRenderHint(QPainter::Antialiasing);
    view->setFrameShape(QFrame::NoFrame);
    view->setStyleSheet(QStringLiteral("background: transparent;"));
    return chart;
}

void styleAxis(QAbstractAxis* axis) {
    axis->setLabelsColor(palette::muted);
    axis->setGridLineColor(QColor(0xee, 0xe4, 0xe4));
    axis->setLinePenColor(QColor(0xe0, 0xd2, 0xd3));
    QFont font = axis->labelsFont();
    font.setPointSizeF(8);
    axis->setLabelsFont(font);
}

// The amounts read as every other amount does ("40.000 Ar"): a value axis only
// knows printf formats, so the ticks are labelled categories at their values.
QCategoryAxis* amountAxis(double highest, int ticks = 5) {
    QValueAxis nice;
    // The floor of 1000 keeps an all-zero period from producing a zero-height axis.
    nice.setRange(0, std::max(highest, 1000.0));
    nice.setTickCount(ticks);
    nice.applyNiceNumbers();
    // Whole ariary between the ticks: an empty or nearly empty chart otherwise
    // labels its ticks 0, 0.5 and 1 as "0", "1", "1".
    const int steps = std::max(nice.tickCount() - 1, 1);
    // When the nice range ends at 40000 with 5 ticks, steps = 4 and step = 10000, so ticks fall at
    // 0, 10000, ..., 40000. With a nice range of 0..1 and 3 ticks, step becomes ceil(1/2) = 1 and
    // the axis stretches to 0..2.
    const double step = std::ceil(nice.max() / steps);
    auto* axis = new QCategoryAxis;
    // Labels sit on the tick values, not centred between category bounds.
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setRange(0, step * steps);
    axis->setStartValue(0);
    for (int i = 0; i <= steps; ++i)
        axis->append(formatMoney(step * i), step * i);
    styleAxis(axis);
    return axis;
}

// A bar's or a point's value under the pointer, in the money format.
void tell(const QString& what, double amount) {
    QToolTip::showText(QCursor::pos(), what + QStringLiteral(" : ") + formatMoney(amount));
}

void clearChart(QChart* chart) {
    // Series and axes go together; removeAxis hands the axis back to the caller, hence the delete
    // that follows.
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
}

QString bucketLabel(const PeriodFigures& f, size_t at) {
    const QDate d = f.buckets[at];
    // Month buckets read as an abbreviated French month with a two-digit year; day buckets show
    // dd/MM, or only the day number when there are more than 14 buckets.
    if (f.byMonth)
        return QLocale(QLocale::French).toString(d, QStringLiteral("MMM yy"));
    // A month of days only has room for the day's number.
    return f.buckets.size() > 14 ? QString::number(d.day()) : d.toString(QStringLiteral("dd/MM"));
}

// A longer form of the same date, used in tooltips where space is not tight.
QString bucketTitle(const PeriodFigures& f, size_t at) {
    const QDate d = f.buckets[at];
    return f.byMonth ? QLocale(QLocale::French).toString(d, QStringLiteral("MMMM yyyy"))
                     : d.toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

QColor moduleColour(const QString& type) {
    for (const ModuleColour& c : kModuleColours)
        if (type == QLatin1String(c.type))
            return QColor(c.colour);
    // Types not listed in kModuleColours share this single fallback colour.
    return QColor(0x61, 0x61, 0x61);
}

ReceiptsChart::ReceiptsChart(QWidget* parent)
    : QChartView(parent) {
    setObjectName(QStringLiteral("periodReceiptsChart"));
    plainChart(this, true);
}

void ReceiptsChart::show(const PeriodFigures& f) {
    QChart* c = chart();
    clearChart(c);

    // The tooltips keep their own texts: the figures change under them.
    QStringList titles;
    for (size_t b = 0; b < f.buckets.size(); ++b)
        titles << bucketTitle(f, b);
    auto* bars = new QStackedBarSeries;
    bars->setBarWidth(0.7);
    // heights collects each bucket's stack total and is later raised to the expense value where
    // that is higher, so the amount axis covers the tallest bar or point.
    std::vector<double> heights(f.buckets.size(), 0);
    // f.receipts is indexed [type][bucket]; each type becomes one layer of every stacked bar.
    for (size_t t = 0; t < f.types.size(); ++t) {
        auto* set = new QBarSet(transactionTypeTitle(f.types[t]));
        set->setColor(moduleColour(f.types[t]));
        set->setBorderColor(moduleColour(f.types[t]));
        for (size_t b = 0; b < f.buckets.size(); ++b) {
            set->append(f.receipts[t][b]);
            heights[b] += f.receipts[t][b];
        }
        const QString title = set->label();
        // The lambda copies title and titles and reads the value from set at hover time; the index
        // check guards against hovers outside the known buckets.
        connect(set, &QBarSet::hovered, this, [title, titles, set](bool on, int index) {
            if (on && index >= 0 && index < titles.size())
                tell(title + QStringLiteral(", ") + titles[index], set->at(index));
            else
                QToolTip::hideText();
        });
        bars->append(set);
    }
    c->addSeries(bars);

    auto* line = new QLineSeries;
    line->setName(QStringLiteral("Dépenses"));
    line->setPen(QPen(palette::accent, 2.2));
    // Points are drawn only up to 31 buckets; longer periods show a bare line.
    line->setPointsVisible(f.buckets.size() <= 31);
    for (size_t b = 0; b < f.buckets.size(); ++b) {
        // Line x values are bucket indexes, so each point sits on the same category position as
        // its bar.
        line->append(double(b), f.expenses[b]);
        heights[b] = std::max(heights[b], f.expenses[b]);
    }
    connect(line, &QLineSeries::hovered, this,
            [titles, expenses = f.expenses](const QPointF& point, bool on) {
                // The hovered point's x is rounded back to its bucket index.
                const qint64 at = qRound64(point.x());
                if (on && at >= 0 && at < titles.size())
                    tell(QStringLiteral("Dépenses, ") + titles[at], expenses[size_t(at)]);
                else
                    QToolTip::hideText();
            });
    c->addSeries(line);

    auto* days = new QBarCategoryAxis;
    QStringList labels;
    for (size_t b = 0; b < f.buckets.size(); ++b)
        labels << bucketLabel(f, b);
    days->append(labels);
    styleAxis(days);
    days->setGridLineVisible(false);
    c->addAxis(days, Qt::AlignBottom);
    // fitLabels needs the bucket count, here and on later resizes, so it is stored before the
    // first fit.
    m_buckets = int(f.buckets.size());
    fitLabels();
    QCategoryAxis* amounts =
        amountAxis(heights.empty() ? 0 : *std::max_element(heights.begin(), heights.end()));
    c->addAxis(amounts, Qt::AlignLeft);
    // Both series share the same two axes, which keeps the line's points aligned with the bars.
    for (QAbstractSeries* s : {static_cast<QAbstractSeries*>(bars), static_cast<QAbstractSeries*>(line)}) {
        s->attachAxis(days);
        s->attachAxis(amounts);
    }
}

void ReceiptsChart::resizeEvent(QResizeEvent* event) {
    QChartView::resizeEvent(event);
    // The label direction is recomputed for each new width.
    fitLabels();
}

void ReceiptsChart::fitLabels() {
    const QList<QAbstractAxis*> axes = chart()->axes(Qt::Horizontal);
    if (axes.isEmpty())
        return;
    // About 30 pixels a label ("31", "déc. 26") beside the amounts' axis.
    const bool upright = m_buckets * 30 > width() - 70;
    // The front horizontal axis is the day axis that show adds.
    axes.front()->setLabelsAngle(upright ? -90 : 0);
}

ChartLegend::ChartLegend(QWidget* parent)
    : QWidget(parent)
    , m_grid(new QGridLayout(this)) {
    setObjectName(QStringLiteral("chartLegend"));
    m_grid->setContentsMargins(8, 0, 8, 0);
    m_grid->setHorizontalSpacing(6);
    m_grid->setVerticalSpacing(4);
}

void ChartLegend::show(const std::vector<std::pair<QColor, QString>>& entries) {
    // Each earlier swatch and text is deleted before the new entries are laid out, so show can be
    // called again for every period.
    while (QLayoutItem* item = m_grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Two entries a row: a module's whole name wraps under its swatch rather than end on "…".
    constexpr int kPerRow = 2;
    for (size_t i = 0; i < entries.size(); ++i) {
        const int row = int(i) / kPerRow;
        // Each entry takes two grid columns; for example, entry i=3 goes to row 1, columns 2 and
        // 3.
        const int column = int(i) % kPerRow * 2;
        auto* swatch = new QLabel(this);
        swatch->setObjectName(QStringLiteral("legendSwatch"));
        swatch->setFixedSize(11, 11);
        swatch->setStyleSheet(
            QStringLiteral("background: %1; border-radius: 2px;").arg(entries[i].first.name()));
        auto* text = new QLabel(entries[i].second, this);
        text->setObjectName(QStringLiteral("legendText"));
        text->setWordWrap(true);
        text->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(palette::ink.name()));
        m_grid->addWidget(swatch, row, column, Qt::AlignTop | Qt::AlignLeft);
        m_grid->addWidget(text, row, column + 1);
    }
    // Only the text columns stretch, so the swatches keep their fixed size.
    for (int c = 0; c < kPerRow; ++c)
        m_grid->setColumnStretch(c * 2 + 1, 1);
}

ModuleBarsChart::ModuleBarsChart(QWidget* parent)
    : QChartView(parent)
    , m_legend(new ChartLegend(parent)) {
    setObjectName(QStringLiteral("periodModulesChart"));
    // Qt's legend keeps its entries on one line and elides the long module names.
    plainChart(this, false);
}

void ModuleBarsChart::show(const PeriodFigures& f) {
    QChart* c = chart();
    clearChart(c);
    auto* bars = new QBarSeries;
    bars->setBarWidth(0.9);
    std::vector<std::pair<QColor, QString>> legend;
    for (size_t t = 0; t < f.types.size(); ++t) {
        legend.emplace_back(moduleColour(f.types[t]), transactionTypeTitle(f.types[t]));
        auto* set = new QBarSet(transactionTypeTitle(f.types[t]));
        set->setColor(moduleColour(f.types[t]));
        set->setBorderColor(moduleColour(f.types[t]));
        // Each set holds a single value, so each module is one bar within the single category.
        set->append(f.typeTotals[t]);
        const QString title = set->label();
        const double amount = f.typeTotals[t];
        // The amount is captured by value, so the single bar's index is not needed.
        connect(set, &QBarSet::hovered, this, [title, amount](bool on, int) {
            if (on)
                tell(title, amount);
            else
                QToolTip::hideText();
        });
        bars->append(set);
    }
    c->addSeries(bars);
    auto* axis = new QBarCategoryAxis;
    axis->append(QStringLiteral("Recettes par module"));
    styleAxis(axis);
    axis->setGridLineVisible(false);
    c->addAxis(axis, Qt::AlignBottom);
    bars->attachAxis(axis);
    QCategoryAxis* amounts =
        amountAxis(f.typeTotals.empty() ? 0 : *std::max_element(f.typeTotals.begin(), f.typeTotals.end()));
    c->addAxis(amounts, Qt::AlignLeft);
    bars->attachAxis(amounts);
    m_legend->show(legend);
}

DailyReceiptsChart::DailyReceiptsChart(QWidget* parent)
    : QChartView(parent) {
    setObjectName(QStringLiteral("dailyReceiptsChart"));
    plainChart(this, false);
}

void DailyReceiptsChart::show(const std::vector<double>& receipts, const QDate& lastDay) {
    QChart* c = chart();
    clearChart(c);
    auto* bars = new QBarSeries;
    bars->setBarWidth(0.7);
    auto* set = new QBarSet(QStringLiteral("Recettes"));
    set->setColor(palette::accent);
    set->setBorderColor(palette::accent);
    QStringList labels;
    // receipts ends at lastDay: with 7 values, first is lastDay minus 6 days, and the last bar is
    // lastDay itself.
    const QDate first = lastDay.addDays(1 - qint64(receipts.size()));
    for (size_t i = 0; i < receipts.size(); ++i) {
        set->append(receipts[i]);
        labels << first.addDays(qint64(i)).toString(QStringLiteral("dd/MM"));
    }
    connect(set, &QBarSet::hovered, this, [set, first](bool on, int index) {
        if (on)
            tell(first.addDays(index).toString(QStringLiteral("dd/MM/yyyy")), set->at(index));
        else
            QToolTip::hideText();
    });
    bars->append(set);
    c->addSeries(bars);
    auto* days = new QBarCategoryAxis;
    days->append(labels);
    styleAxis(days);
    days->setGridLineVisible(false);
    c->addAxis(days, Qt::AlignBottom);
    bars->attachAxis(days);
    // Three ticks are used here instead of amountAxis's default of five.
    QCategoryAxis* amounts =
        amountAxis(receipts.empty() ? 0 : *std::max_element(receipts.begin(), receipts.end()), 3);
    c->addAxis(amounts, Qt::AlignLeft);
    bars->attachAxis(amounts);
}

} // namespace korivano
