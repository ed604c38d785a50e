#pragma once

#include <QPointer>
#include <QWidget>

class QScrollArea;

namespace korivano {

// A column that holds one panel at its natural height and keeps it at the top
// of the visible part of the page while the page scrolls, as long as the column
// (as tall as its row) leaves room below it. The current invoice stays in view
// beside a long grid of tiles this way.
class PinnedColumn : public QWidget {
    Q_OBJECT
public:
    PinnedColumn(QWidget* panel, QWidget* parent = nullptr);

    QWidget* panel() const { return m_panel; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    int panelHeight(int width) const;
    void place();

    QWidget* m_panel;
    QPointer<QScrollArea> m_scroll;
};

} // namespace korivano
