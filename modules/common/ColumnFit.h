#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QTableView;
class QWidget;

namespace korivano {

// Shares a table's width among its columns, and follows the table as it is
// resized or its rows change. Each column gets the width of its contents when
// they all fit, and what is left goes to the text columns in proportion to their length.
// When they do not, the columns listed as whole (amounts, dates, invoice
// numbers, ticks, buttons) keep their width, the text columns share the rest,
// the shortest texts first, and their text wraps onto a second line.
class ColumnFit : public QObject {
public:
    ColumnFit(QTableView* view, QList<int> wholeColumns);

    void fit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleFit();

    QTableView* m_view;
    // Kept apart: the filter sees the viewport's last events while the view is
    // being destroyed, when no member of the view may be called any more.
    QPointer<QWidget> m_viewport;
    QList<int> m_whole;
    bool m_pending = false;
    bool m_fitting = false;
};

} // namespace korivano
