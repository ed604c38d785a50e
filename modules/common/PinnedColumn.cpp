#include "modules/common/PinnedColumn.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace korivano {

namespace {
constexpr int kGapAbove = 12; // between the top of the visible area and the pinned panel
}

PinnedColumn::PinnedColumn(QWidget* panel, QWidget* parent)
    : QWidget(parent)
    , m_panel(panel) {
    setObjectName(QStringLiteral("pinnedColumn"));
    m_panel->setParent(this);
}

int PinnedColumn::panelHeight(int width) const {
    const int natural = m_panel->hasHeightForWidth() ? m_panel->heightForWidth(width) : -1;
    return std::max({natural, m_panel->sizeHint().height(), m_panel->minimumSizeHint().height()});
}

QSize PinnedColumn::sizeHint() const {
    return m_panel->sizeHint();
}

QSize PinnedColumn::minimumSizeHint() const {
    // As narrow as the panel allows (its own minimum width first, as a layout
    // would take it), never shorter than the panel: it is moved, not squeezed.
    const int width =
        m_panel->minimumWidth() > 0 ? m_panel->minimumWidth() : m_panel->minimumSizeHint().width();
    return {width, m_panel->sizeHint().height()};
}

bool PinnedColumn::hasHeightForWidth() const {
    return m_panel->hasHeightForWidth();
}

int PinnedColumn::heightForWidth(int width) const {
    return panelHeight(width);
}

bool PinnedColumn::event(QEvent* event) {
    // The panel's layout changed (a line added or removed): its height did too.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place();
    }
    return QWidget::event(event);
}

void PinnedColumn::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void PinnedColumn::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    place();
}

void PinnedColumn::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    QScrollArea* scroll = nullptr;
    for (QWidget* w = parentWidget(); w && !scroll; w = w->parentWidget())
        scroll = qobject_cast<QScrollArea*>(w);
    if (scroll != m_scroll) {
        if (m_scroll)
            disconnect(m_scroll->verticalScrollBar(), nullptr, this, nullptr);
        m_scroll = scroll;
        if (m_scroll)
            connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &PinnedColumn::place);
    }
    place();
}

void PinnedColumn::place() {
    const int height = std::min(panelHeight(width()), this->height());
    int top = 0;
    if (m_scroll && m_scroll->viewport()->isAncestorOf(this)) {
        // How far the column's top has gone above the visible area. A panel
        // taller than that area stays with its bottom in view instead, where
        // the total and the validation button are.
        const int visible = m_scroll->viewport()->height();
        const int overflow = std::max(0, height + 2 * kGapAbove - visible);
        const int wanted = -mapTo(m_scroll->viewport(), QPoint(0, 0)).y() + kGapAbove - overflow;
        top = std::clamp(wanted, 0, std::max(0, this->height() - height));
    }
    m_panel->setGeometry(0, top, width(), height);
}

} // namespace korivano
