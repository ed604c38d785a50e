// Draws the start-up, login, recovery, first-use, dashboard, Multiservice and cyber screens with
// sample data into PNG files, to look at the screens without clicking through
// them: screenshots <folder>. Runs on the offscreen platform as well.

#include "app/ModuleScreens.h"
#include "core/Accounts.h"
#include "frame/AppShell.h"
#include "core/DialogService.h"
#include "core/InitialPasswords.h"
#include "frame/LoginScreen.h"
#include "frame/MainWindow.h"
#include "frame/Resources.h"
#include "host/Clock.h"
#include "frame/NativeHost.h"
#include "store/Records.h"
#include "store/Seed.h"
#include "store/Store.h"

#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextStream>

using namespace korivano;

namespace {

// Messages are printed instead of waiting for a click.
class PrintedDialogs final : public DialogService {
public:
    void showMessage(const QString& message, const QString&) override {
        QTextStream(stdout) << "message: " << message << Qt::endl;
    }
    bool askConfirmation(const QString& message, const QString&) override {
        QTextStream(stdout) << "confirmation: " << message << Qt::endl;
        return true;
    }
};

void addSamples(Store& store, const QDateTime& now) {
    const struct {
        const char* type;
        const char* description;
        double amount;
        int minutesAgo;
    } sales[] = {
        {"service", "Services Multiservice : 20x Photocopie A4, 2x Reliure", 7000, 5},
        {"boutique", "Fournitures de bureau : 2 Paquet x Stylo bleu", 14400, 18},
        {"cyber", "Connexion cyber PC 02 - 45:00 (45 minutes)", 2250, 40},
        {"videoclub", "Location : Titanic, Coco par Rakoto (2 jours)", 3000, 75},
        {"service", "Services Multiservice : 3x Impression couleur", 1500, 130},
        {"boutique", "Fournitures de bureau : 5 Pièce x Cahier 100 pages", 6000, 60 * 26},
    };
    for (const auto& s : sales) {
        Transaction t;
        t.type = QString::fromLatin1(s.type);
        t.description = QString::fromUtf8(s.description);
        t.amount = s.amount;
        t.date = toIsoUtc(now.addSecs(-60 * s.minutesAgo));
        t.customerName = t.type == QLatin1String("cyber") ? QStringLiteral("PC 02") : QStringLiteral("Client comptoir");
        store.add("transactions", t.toJson());
    }
    for (int stock : {3, 40, 0}) {
        Product p;
        p.name = QStringLiteral("Produit %1").arg(stock);
        p.stock = stock;
        store.add("products", p.toJson());
    }
    for (const char* title : {"Titanic", "Coco", "Le Roi Lion"}) {
        Media m;
        m.title = QString::fromUtf8(title);
        store.add("medias", m.toJson());
    }
    // A dozen PCs: some running for a while, some stopped with time, some idle.
    store.put("cyberSettings", Json{{"id", 1}, {"pricePerMinute", 50}, {"minimumAmount", 500}});
    for (int i = 1; i <= 12; ++i) {
        CyberMachine pc;
        pc.pcNumber = QStringLiteral("PC %1").arg(i, 2, 10, QLatin1Char('0'));
        pc.isRunning = i % 3 != 0 && i < 10;
        pc.startedAt = pc.isRunning ? toIsoUtc(now.addSecs(-i * 437)) : QString();
        pc.elapsedSeconds = i % 3 == 0 ? i * 40 : 0;
        pc.createdAt = pc.updatedAt = toIsoUtc(now);
        store.add("cyberMachines", pc.toJson());
    }
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    app.setStyleSheet(resources::styleSheet());

    QTemporaryDir dir;
    SystemClock clock;
    Store store(dir.filePath(QStringLiteral("KorivanoDB.sqlite")));
    seedDefaults(store, clock.now(), clock.now());
    addSamples(store, clock.now());
    const auto initial =
        InitialPasswords::fromPasswords(QStringLiteral("owner-initial"), QStringLiteral("x"));
    Accounts accounts(store, clock, [&](QString*) { return std::optional(initial); });
    PrintedDialogs dialogs;
    NativeHost host;

    MainWindow window;
    registerModuleScreens(window);
    window.show();
    auto shoot = [&](const QString& name) {
        // Let the new screen's layouts and deferred deletions settle first.
        for (int i = 0; i < 5; ++i) {
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
        }
        window.grab().save(out.filePath(name));
    };
    window.showStatus(QStringLiteral("Initialisation sécurisée…"));
    shoot(QStringLiteral("0-initialisation.png"));
    window.start({store, dialogs, host, clock, accounts});
    shoot(QStringLiteral("1-login.png"));
    if (auto* login = qobject_cast<LoginScreen*>(window.currentPage())) {
        login->card().showRecovery();
        shoot(QStringLiteral("2-recovery.png"));
        login->card().backToLogin();
    }
    accounts.login(QStringLiteral("admin"), QStringLiteral("owner-initial"));
    shoot(QStringLiteral("3-profile.png"));
    accounts.completeProfile(QStringLiteral("Hery Rakotomalala"), QStringLiteral("hery"),
                             QStringLiteral("motdepasse"), QStringLiteral("motdepasse"),
                             recoveryQuestions().at(0), QStringLiteral("Ampefy"));
    shoot(QStringLiteral("4-dashboard.png"));
    if (AppShell* shell = window.shell())
        shell->navigation().select(QStringLiteral("comptabilite"));
    shoot(QStringLiteral("5-placeholder.png"));
    if (AppShell* shell = window.shell())
        shell->navigation().select(QStringLiteral("services"));
    window.resize(1600, 1000);
    shoot(QStringLiteral("7-services.png"));
    window.resize(900, 640);
    if (AppShell* shell = window.shell())
        shell->navigation().select(QStringLiteral("dashboard"));
    shoot(QStringLiteral("6-dashboard-small.png"));

    // The cyber screen for both roles, at the window's size and at a small one.
    const auto cyberShots = [&](const QString& role) {
        window.resize(1280, 820);
        if (AppShell* shell = window.shell())
            shell->navigation().select(QStringLiteral("cyber"));
        shoot(QStringLiteral("8-cyber-%1.png").arg(role));
        if (auto* content = window.findChild<QScrollArea*>(QStringLiteral("content"))) {
            content->verticalScrollBar()->setValue(content->verticalScrollBar()->maximum());
            shoot(QStringLiteral("8-cyber-%1-bottom.png").arg(role));
        }
        window.resize(900, 640);
        if (auto* content = window.findChild<QScrollArea*>(QStringLiteral("content")))
            content->verticalScrollBar()->setValue(0);
        shoot(QStringLiteral("9-cyber-%1-small.png").arg(role));
        if (auto* content = window.findChild<QScrollArea*>(QStringLiteral("content"))) {
            content->verticalScrollBar()->setValue(content->verticalScrollBar()->maximum() / 2);
            shoot(QStringLiteral("9-cyber-%1-small-middle.png").arg(role));
        }
    };
    cyberShots(QStringLiteral("owner"));
    accounts.logout();
    accounts.login(QStringLiteral("caissier"), QStringLiteral("x"));
    accounts.completeProfile(QStringLiteral("Voahangy Rasoa"), QStringLiteral("voahangy"),
                             QStringLiteral("motdepasse2"), QStringLiteral("motdepasse2"),
                             recoveryQuestions().at(1), QStringLiteral("Antsirabe"));
    cyberShots(QStringLiteral("cashier"));
    return 0;
}
