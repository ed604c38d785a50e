/*
 * Stores on each basket widget, as a dynamic property, whether it has lines. anyIn() reads that
 * flag on the screen and on every descendant, so a mark at any depth counts.
 */
#include "frame/OpenBasket.h"

#include <QVariant>
#include <QWidget>

namespace korivano::openBasket {

namespace {
constexpr char kProperty[] = "openBasket";
}

void mark(QWidget* basket, bool hasLines) {
    if (basket)
        basket->setProperty(kProperty, hasLines);
}

bool anyIn(const QWidget* screen) {
    if (!screen)
        return false;
    if (screen->property(kProperty).toBool())
        return true;
    for (const QWidget* w : screen->findChildren<QWidget*>())
        if (w->property(kProperty).toBool())
            return true;
    return false;
}

} // namespace korivano::openBasket
