#pragma once

#include "core/AppContext.h"

#include <QApplication>
#include <QSize>
#include <QString>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace korivano::test {

// Types text one character at a time: keyClicks aborts on accented letters, a
// key event carrying the text does not.
inline void typeText(QWidget* field, const QString& text) {
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// The first child of that name that would be seen with parent shown; null when none is.
template <typename T> T* child(QWidget& parent, const QString& name) {
    for (T* w : parent.findChildren<T*>(name))
        if (w->isVisibleTo(&parent))
            return w;
    return nullptr;
}

// How a screen sits in its window: at its own size, as the main window's stack
// holds it, or laid out over the whole window.
enum class Placement { OwnSize, Filled };

// A screen in a shown, active window of the given size.
template <typename Screen, int Width, int Height, Placement placement = Placement::OwnSize>
struct ShownScreen {
    QWidget window;
    Screen* screen;

    explicit ShownScreen(const AppContext& context, QSize size = {Width, Height})
        : screen(new Screen(context, &window)) {
        if constexpr (placement == Placement::Filled)
            (new QVBoxLayout(&window))->addWidget(screen);
        window.resize(size);
        window.show();
        QApplication::setActiveWindow(&window);
    }
};

} // namespace korivano::test
