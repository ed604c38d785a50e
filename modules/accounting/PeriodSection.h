#pragma once

#include "core/AppContext.h"

#include <QWidget>

class QBoxLayout;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QLabel;
class QPushButton;

namespace korivano {

class ModuleBarsChart;
class PeriodSelection;
class ReceiptsChart;

// "Par période" of the accounting screen (owner): the period chooser, the
// figures beside those of the previous period, the charts and the exports.
class PeriodSection : public QWidget {
    Q_OBJECT
public:
    explicit PeriodSection(const AppContext& context, QWidget* parent = nullptr);

    PeriodSelection& selection() { return *m_selection; }
    // Side by side on a wide screen, stacked on a narrow one.
    void setNarrow(bool narrow);

private:
    void refresh();
    void chooseFromWidgets();

    PeriodSelection* m_selection;
    QComboBox* m_kind;
    QWidget* m_customDates;
    QDateEdit* m_from;
    QDateEdit* m_to;
    QLabel* m_periodText;
    QGridLayout* m_figures;
    QWidget* m_figuresHost;
    QBoxLayout* m_row;
    ModuleBarsChart* m_modules;
    ReceiptsChart* m_receipts;
};

} // namespace korivano
