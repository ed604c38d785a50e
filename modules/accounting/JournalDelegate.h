#pragma once

#include <QColor>
#include <QStyledItemDelegate>

namespace korivano {

// Draws one journal entry: the description, under it the date line, the
// amount on the right and, for expenses, a delete button at the far right.
class JournalDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    JournalDelegate(QColor amountColor, bool withDelete, QObject* parent = nullptr);

    static constexpr int kRowHeight = 58;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Where the delete button of a row drawn in rect sits.
    static QRect deleteButtonRect(const QRect& rect);

Q_SIGNALS:
    void deleteRequested(qint64 id);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    QColor m_amountColor;
    bool m_withDelete;
};

} // namespace korivano
