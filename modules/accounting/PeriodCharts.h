#pragma once

#include <QChartView>
#include <QColor>
#include <QString>

#include <vector>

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

// One bar per module: its receipts over the period.
class ModuleBarsChart : public QChartView {
    Q_OBJECT
public:
    explicit ModuleBarsChart(QWidget* parent = nullptr);
    void show(const PeriodFigures& figures);
};

// The dashboard's small chart: the receipts of each of the last days.
class DailyReceiptsChart : public QChartView {
    Q_OBJECT
public:
    explicit DailyReceiptsChart(QWidget* parent = nullptr);
    void show(const std::vector<double>& receipts, const QDate& lastDay);
};

} // namespace korivano
