#pragma once

#include <QChartView>
#include <QColor>
#include <QString>

#include <utility>
#include <vector>

class QGridLayout;

namespace korivano {

struct PeriodFigures;

// The colour of a module wherever a module is drawn: badges and charts.
QColor moduleColour(const QString& type);

// Receipts per day (or month) stacked by module, with the expenses as a line;
// each bar and point tells its value under the pointer.
class ReceiptsChart : public QChartView {
    Q_OBJECT
public:
    explicit ReceiptsChart(QWidget* parent = nullptr);
    void show(const PeriodFigures& figures);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Day labels stand upright when they no longer fit side by side.
    void fitLabels();
    int m_buckets = 0;
};

// A chart's legend as widgets: a swatch and the whole name of each entry.
class ChartLegend : public QWidget {
    Q_OBJECT
public:
    explicit ChartLegend(QWidget* parent = nullptr);
    void show(const std::vector<std::pair<QColor, QString>>& entries);

private:
    QGridLayout* m_grid;
};

// One bar per module: its receipts over the period. Its legend is a widget of
// its own, for the owner to place under it.
class ModuleBarsChart : public QChartView {
    Q_OBJECT
public:
    explicit ModuleBarsChart(QWidget* parent = nullptr);
    void show(const PeriodFigures& figures);
    ChartLegend* legend() const { return m_legend; }

private:
    ChartLegend* m_legend;
};

// The dashboard's small chart: the receipts of each of the last days.
class DailyReceiptsChart : public QChartView {
    Q_OBJECT
public:
    explicit DailyReceiptsChart(QWidget* parent = nullptr);
    void show(const std::vector<double>& receipts, const QDate& lastDay);
};

} // namespace korivano
