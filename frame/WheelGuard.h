#pragma once

#include <QObject>

namespace korivano {

// Keeps a mouse wheel turned over a drop-down list, a number field or a slider
// from changing it unless it has the focus: the wheel scrolls the page under
// it instead, so that scrolling past a customer picker never picks another
// customer. Installed once on the application.
class WheelGuard : public QObject {
public:
    using QObject::QObject;

    // Installs one guard on the application for as long as owner lives.
    static void install(QObject* owner);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace korivano
