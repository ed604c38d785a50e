#include "frame/MainWindow.h"
#include "host/Clock.h"
#include "host/DiagnosticLog.h"
#include "store/Seed.h"
#include "store/Store.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>

#include <memory>

using namespace korivano;

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KORIVANO"));
    QApplication::setOrganizationName(QStringLiteral("KORIVANO"));
    QApplication::setApplicationVersion(QStringLiteral(KORIVANO_VERSION));

    QFile style(QStringLiteral(":/style/korivano.qss"));
    if (style.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(style.readAll()));

    SystemClock clock;
    const QDateTime startedAt = clock.now();

    MainWindow window;
    window.showStatus(QStringLiteral("Initialisation sécurisée…"));
    window.show();

    std::unique_ptr<Store> store;
    try {
        store = std::make_unique<Store>(Store::defaultPath());
        seedDefaults(*store, startedAt, clock.now());
    } catch (const StoreError& e) {
        diagnosticLog::write(QStringLiteral("Ouverture de la base impossible : ") + QString::fromUtf8(e.what()));
        QMessageBox::critical(&window, QStringLiteral("KORIVANO"),
                              e.userMessage().isEmpty() ? storeMessages::cannotOpen : e.userMessage());
        return 1;
    }
    window.showStatus(QStringLiteral("KORIVANO est prêt."));
    return app.exec();
}
