#include "frame/MainWindow.h"

#include <QLabel>
#include <QStackedWidget>

namespace korivano {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), m_pages(new QStackedWidget(this))
{
    setWindowTitle(QStringLiteral("KORIVANO"));
    setMinimumSize(900, 640);
    resize(1280, 820);
    m_pages->setObjectName(QStringLiteral("appRoot"));
    m_status = new QLabel(m_pages);
    m_status->setObjectName(QStringLiteral("placeholder"));
    m_status->setAlignment(Qt::AlignCenter);
    m_pages->addWidget(m_status);
    setCentralWidget(m_pages);
}

void MainWindow::showStatus(const QString& text)
{
    m_status->setText(text);
    m_pages->setCurrentWidget(m_status);
}

} // namespace korivano
