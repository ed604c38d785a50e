#pragma once

#include <QLayout>
#include <QList>

namespace korivano {

// Lays items left to right and wraps to a new line when the width runs out, so
// the long module labels fit any window width without cutting. Each line is as
// tall as its tallest item; a shorter item of fixed height sits in its middle.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, int spacing = 6);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return doLayout(QRect(0, 0, width, 0), true); }
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
    // How many lines the items take at this width.
    int lineCount(int width) const;

private:
    // Lays the items out (or only measures them) in rect; gives the height used
    // and, when lines is set, the number of lines.
    int doLayout(const QRect& rect, bool testOnly, int* lines = nullptr) const;

    QList<QLayoutItem*> m_items;
    int m_spacing;
};

} // namespace korivano
