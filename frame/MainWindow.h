#pragma once

#include <QMainWindow>

class QLabel;
class QStackedWidget;

namespace korivano {

// The single window of the application: "KORIVANO", 1280 × 820, at least 900 × 640.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    // Shows a plain centred status text ("Initialisation sécurisée…" at start).
    void showStatus(const QString& text);
    QStackedWidget* pages() const { return m_pages; }

private:
    QStackedWidget* m_pages;
    QLabel* m_status;
};

} // namespace korivano
