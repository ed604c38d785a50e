#include "frame/WheelGuard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QWheelEvent>

namespace korivano {

namespace {

bool guarded(const QWidget* w) {
    // A scroll bar is a slider too, and the wheel is what it is for.
    return qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           (qobject_cast<const QAbstractSlider*>(w) && !qobject_cast<const QScrollBar*>(w));
}

bool focused(const QWidget* w) {
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == w || w->isAncestorOf(focus));
}

} // namespace

void WheelGuard::install(QObject* owner) {
    qApp->installEventFilter(new WheelGuard(owner));
}

bool WheelGuard::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWidgetType() || (event->type() != QEvent::Wheel && event->type() != QEvent::Polish))
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::Polish) {
        // A wheel must not give the focus either, or the next notch would change the value.
        if (guarded(widget) && widget->focusPolicy() == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
    if (!guarded(widget) || focused(widget))
        return false;
    // The page scrolls as if the wheel had been turned over its background.
    for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
            const auto* wheel = static_cast<QWheelEvent*>(event);
            QWheelEvent passed(area->viewport()->mapFromGlobal(wheel->globalPosition()),
                               wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                               wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                               wheel->source());
            QApplication::sendEvent(area->viewport(), &passed);
            return true;
        }
    event->ignore();
    return true;
}

} // namespace korivano
