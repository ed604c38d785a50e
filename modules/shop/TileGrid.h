#pragma once

#include <QListView>

namespace korivano {

class ProductTiles;

// The product tiles as one view over the tiles model, so that thousands of
// products cost no widget each. Each tile shows its name, category and stock
// badge and two buttons, "Détail" and "Gros", drawn and clicked through the
// delegate; a tile out of stock is dimmed. At most a few rows show at once,
// the rest scroll inside the grid.
class TileGrid : public QListView {
    Q_OBJECT
public:
    static constexpr QSize kTileSize{196, 166};
    static constexpr int kSpacing = 12;

    explicit TileGrid(ProductTiles& tiles, QWidget* parent = nullptr);

    // Where the two buttons of a tile stand, in viewport coordinates.
    static QRect detailButton(const QRect& tile);
    static QRect wholesaleButton(const QRect& tile);
    // The tiles share the row: as wide as the widest button text needs, and
    // wider when the row has room to spare.
    QSize tileSize() const { return {m_tileWidth, kTileSize.height()}; }

Q_SIGNALS:
    // A tile button was pressed: mode "detail" or "wholesale".
    void buttonClicked(qint64 productId, const QString& mode);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHeight();
    // Widens the tiles to fill the row, at least as wide as their button texts.
    void fitTiles();

    ProductTiles& m_tiles;
    int m_tileWidth = kTileSize.width();
};

} // namespace korivano
