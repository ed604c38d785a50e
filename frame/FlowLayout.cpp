/*
 * Lays its items out left to right and starts a new row when the next item would pass the right
 * edge. Each row is as tall as its tallest item, and every item in it is stretched to that height.
 * doLayout works in two passes, first grouping items into rows and then placing them, and serves
 * both setGeometry and lineCount. lineCount runs it on a zero-height rect without moving anything.
 * Hidden widgets take no space, and the layout deletes the items still held when it is destroyed.
 */
#include "frame/FlowLayout.h"

#include <QWidget>

#include <algorithm>
#include <vector>

namespace korivano {

FlowLayout::FlowLayout(QWidget* parent, int spacing)
    : QLayout(parent)
    , m_spacing(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
}

QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

// The largest single item is enough, because any item can stand alone on a row; the margins are
// added around it.
QSize FlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    doLayout(rect, false);
}

int FlowLayout::lineCount(int width) const {
    int lines = 0;
    doLayout(QRect(0, 0, width, 0), true, &lines);
    return lines;
}

int FlowLayout::doLayout(const QRect& rect, bool testOnly, int* lines) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    // First the lines: which items, and how tall; then the geometry.
    struct Line {
        qsizetype first;
        qsizetype end;
        int height;
    };
    std::vector<Line> found;
    int x = area.x();
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        QLayoutItem* item = m_items[i];
        if (item->widget() && item->widget()->isHidden())
            continue;
        const QSize hint = item->sizeHint();
        // right()+1 is the first pixel past the area. At width 200 with spacing 6, items of 120
        // and 90 give x = 126 after the first, and 126 + 90 = 216 > 200 starts a second row. A row
        // holding only zero-height items keeps taking items.
        if (found.empty() || (x + hint.width() > area.right() + 1 && found.back().height > 0)) {
            found.push_back({i, i, 0});
            x = area.x();
        }
        found.back().end = i + 1;
        found.back().height = std::max(found.back().height, hint.height());
        x += hint.width() + m_spacing;
    }
    int y = area.y();
    for (const Line& line : found) {
        x = area.x();
        for (qsizetype i = line.first; i < line.end; ++i) {
            QLayoutItem* item = m_items[i];
            if (item->widget() && item->widget()->isHidden())
                continue;
            const QSize hint = item->sizeHint();
            if (!testOnly)
                item->setGeometry(QRect(QPoint(x, y), QSize(hint.width(), line.height)));
            x += hint.width() + m_spacing;
        }
        y += line.height + m_spacing;
    }
    if (lines)
        *lines = static_cast<int>(found.size());
    // y ends with one trailing spacing, which is removed. Two rows of 30 with spacing 6 give y =
    // 72 and a used height of 66, then the top and bottom margins are added around it.
    const int used = found.empty() ? 0 : y - m_spacing - area.y();
    return area.y() - rect.y() + used + contentsMargins().bottom();
}

} // namespace korivano
