/*
 * Builds the screen's body: a margin-free outer layout on the screen that holds one widget, whose
 * own layout uses the given spacing.
 */
#include "modules/common/ScreenBody.h"

#include <QVBoxLayout>

namespace korivano {

ScreenBody::ScreenBody(QWidget* screen, int spacing) {
    auto* outer = new QVBoxLayout(screen);
    outer->setContentsMargins(0, 0, 0, 0);
    m_widget = new QWidget(screen);
    outer->addWidget(m_widget);
    m_layout = new QVBoxLayout(m_widget);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(spacing);
}

ScreenBody::~ScreenBody() {
    // The QPointer reads null if the widget was already deleted, and deleting null does nothing.
    delete m_widget.data();
}

} // namespace korivano
