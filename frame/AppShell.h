#pragma once

#include "core/AppContext.h"
#include "core/Navigation.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QButtonGroup;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace korivano {

// Builds a module's screen; the frame owns and discards it.
using ScreenFactory = std::function<QWidget*(const AppContext& context, QWidget* parent)>;

// The frame of a logged-in user: the fixed header with the navigation and
// " Déconnexion", and the scrolling content with the module title, the user
// badge and the selected module's screen. A module screen is created when
// selected and discarded when another module is selected.
class AppShell : public QWidget {
    Q_OBJECT
public:
    AppShell(const AppContext& context, const QMap<QString, ScreenFactory>& factories,
             QWidget* parent = nullptr);

    Navigation& navigation() { return m_navigation; }
    QWidget* currentScreen() const { return m_screen; }
    // Follows a change of the current user's name or role.
    void refreshUser();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildNavigation();
    // " Déconnexion": asks first when the screen holds a basket with lines.
    void logout();
    // Keeps the navigation to two rows at the current width.
    void fitNavigation();
    void showSelected();
    // The header of a short window: smaller, the tagline beside the name.
    void setCompact(bool on);

    AppContext m_context;
    QMap<QString, ScreenFactory> m_factories;
    Navigation m_navigation;
    QFrame* m_header;
    QVBoxLayout* m_headerLayout;
    QLabel* m_logo;
    QBoxLayout* m_brandText;
    QWidget* m_navHost;
    QButtonGroup* m_navGroup;
    QLabel* m_title;
    QLabel* m_badge;
    QVBoxLayout* m_screenSlot;
    QScrollArea* m_content;
    QPointer<QWidget> m_screen;
};

} // namespace korivano
