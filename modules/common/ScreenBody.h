#pragma once

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace korivano {

// The one widget every module screen puts its widgets in. The screen's logic
// objects are its children and go only when QObject deletes them, after the
// screen's own destructor; the body goes first, when this member is destroyed,
// so that no widget outlives what it shows. Declare it as the screen's last member.
class ScreenBody {
public:
    ScreenBody(QWidget* screen, int spacing);
    ~ScreenBody();
    ScreenBody(const ScreenBody&) = delete;
    ScreenBody& operator=(const ScreenBody&) = delete;

    QWidget* widget() const { return m_widget; }
    QVBoxLayout* layout() const { return m_layout; }

private:
    QPointer<QWidget> m_widget;
    QVBoxLayout* m_layout;
};

} // namespace korivano
