#pragma once

#include <QAbstractItemView>

#include <memory>

class QPushButton;

namespace korivano {

class ServiceTiles;

// The tiles of the flash sale as one view over the tiles model: a search
// repaints the view instead of making a button a tile. Each tile is drawn as
// the style sheet draws a button "serviceTile", its name on two lines over its
// tariff; the tiles flow left to right and the view is as tall as their rows
// (the page scrolls, not the view).
class ServiceTileGrid : public QAbstractItemView {
    Q_OBJECT
public:
    static constexpr QSize kTileSize{158, 92};
    static constexpr int kSpacing = 12;

    explicit ServiceTileGrid(ServiceTiles& tiles, QWidget* parent = nullptr);
    ~ServiceTileGrid() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex&, ScrollHint) override {}
    QModelIndex indexAt(const QPoint& point) const override;

Q_SIGNALS:
    // A tile was clicked, or Space or Enter pressed on the current one.
    void tileClicked(int row);

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override { return 0; }
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect&, QItemSelectionModel::SelectionFlags) override {}
    QRegion visualRegionForSelection(const QItemSelection&) const override { return {}; }

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int perRow(int width) const;
    QRect tileRect(int row, int width) const;
    int rowAt(const QPoint& point) const;
    void setHovered(int row);
    void paintTile(QPainter& painter, int row, const QRect& rect);

    ServiceTiles& m_tiles;
    // Never shown: the style sheet's rule for the tiles is drawn through it.
    std::unique_ptr<QPushButton> m_look;
    int m_hovered = -1;
    int m_pressed = -1;
};

} // namespace korivano
