#pragma once

#include "core/AppContext.h"
#include "core/Navigation.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

#include <functional>

class QButtonGroup;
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

private:
    void buildNavigation();
    // Keeps the navigation to two rows at the current width.
    void fitNavigation();
    void showSelected();

    AppContext m_context;
    QMap<QString, ScreenFactory> m_factories;
    Navigation m_navigation;
    QWidget* m_navHost;
    QButtonGroup* m_navGroup;
    QLabel* m_title;
    QLabel* m_badge;
    QVBoxLayout* m_screenSlot;
    QScrollArea* m_content;
    QPointer<QWidget> m_screen;
};

} // namespace korivano
