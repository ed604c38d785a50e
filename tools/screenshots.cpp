// Draws the start-up, login, recovery, first-use, dashboard, Multiservice and shop screens with
// sample data into PNG files, to look at the screens without clicking through
// them: screenshots <folder>. Runs on the offscreen platform as well.

#include "app/ModuleScreens.h"
#include "core/Accounts.h"
#include "core/DialogService.h"
#include "core/InitialPasswords.h"
#include "frame/AppShell.h"
#include "frame/LoginScreen.h"
#include "frame/MainWindow.h"
#include "frame/NativeHost.h"
#include "frame/Resources.h"
#include "host/Clock.h"
#include "modules/shop/ProductCatalog.h"
#include "modules/shop/ShopSale.h"
#include "modules/shop/ShopScreen.h"
#include "modules/shop/ShopStock.h"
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
        {"cyber", "Connexion cyber PC 2 - 00:45:00 (45 minutes)", 2250, 40},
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
        t.customerName = QStringLiteral("Client comptoir");
        store.add("transactions", t.toJson());
    }
    const struct {
        const char* name;
        const char* category;
        double purchase, price, wholesale;
        qint64 stock, perPack;
        const char* detail;
        const char* pack;
    } products[] = {
        {"Cahier 100 pages", "Fourniture", 900, 1500, 16000, 46, 12, "Pièce", "Paquet"},
        {"Stylo bleu", "Fourniture", 150, 300, 3000, 5, 12, "Pièce", "Boîte"},
        {"Rame papier A4 80 g", "Bureautique", 21000, 26000, 125000, 14, 5, "Rame", "Carton"},
        {"Cartouche d’encre noire HP 302", "Consommable Info", 38000, 45000, 0, 0, 1, "Pièce", "Paquet"},
        {"Agrafeuse", "Fourniture", 6000, 9000, 50000, 11, 6, "Pièce", "Carton"},
        {"Clé USB 32 Go", "Consommable Info", 19000, 25000, 0, 8, 10, "Pièce", "Lot"},
        {"Enveloppe kraft A4", "Fourniture", 120, 200, 4500, 250, 25, "Pièce", "Paquet"},
    };
    for (const auto& s : products) {
        Product p;
        p.name = QString::fromUtf8(s.name);
        p.category = QString::fromUtf8(s.category);
        p.purchasePrice = s.purchase;
        p.price = s.price;
        p.wholesalePrice = s.wholesale;
        p.stock = s.stock;
        p.unitsPerWholesale = s.perPack;
        p.detailUnit = QString::fromUtf8(s.detail);
        p.wholesaleUnit = QString::fromUtf8(s.pack);
        p.createdAt = toIsoUtc(now.addDays(-20));
        p.updatedAt = toIsoUtc(now.addDays(-2));
        store.add("products", p.toJson());
    }
    for (const char* title : {"Titanic", "Coco", "Le Roi Lion"}) {
        Media m;
        m.title = QString::fromUtf8(title);
        store.add("medias", m.toJson());
    }
    CyberMachine pc;
    pc.pcNumber = QStringLiteral("PC 1");
    pc.isRunning = true;
    store.add("cyberMachines", pc.toJson());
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
        shell->navigation().select(QStringLiteral("cyber"));
    shoot(QStringLiteral("5-placeholder.png"));
    if (AppShell* shell = window.shell())
        shell->navigation().select(QStringLiteral("services"));
    window.resize(1600, 1000);
    shoot(QStringLiteral("7-services.png"));
    window.resize(900, 640);
    if (AppShell* shell = window.shell())
        shell->navigation().select(QStringLiteral("dashboard"));
    shoot(QStringLiteral("6-dashboard-small.png"));

    // The shop for both roles, at the window's own size and at a small one.
    auto shopScreen = [&]() -> ShopScreen* {
        AppShell* shell = window.shell();
        return shell ? shell->findChild<ShopScreen*>() : nullptr;
    };
    auto shootShop = [&](const QString& prefix, bool stockTab) {
        for (const QSize size : {QSize(1280, 820), QSize(900, 640)}) {
            window.resize(size);
            if (AppShell* shell = window.shell()) {
                shell->navigation().select(QStringLiteral("dashboard"));
                shell->navigation().select(QStringLiteral("boutique"));
            }
            // The screen left behind goes first, so that the new one is found.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (ShopScreen* shop = shopScreen()) {
                if (stockTab) {
                    shop->showTab(QStringLiteral("stock"));
                } else {
                    const auto& list = shop->catalog().products();
                    if (list.size() > 2) {
                        shop->sale().addToShopBasket(list[0].id(), QStringLiteral("wholesale"));
                        shop->sale().addToShopBasket(list[0].id(), QStringLiteral("detail"));
                        shop->sale().addToShopBasket(list[1].id(), QStringLiteral("detail"));
                    }
                }
            }
            shoot(QStringLiteral("%1-%2x%3.png").arg(prefix).arg(size.width()).arg(size.height()));
        }
    };
    shootShop(QStringLiteral("8-shop-owner-sale"), false);
    shootShop(QStringLiteral("9-shop-owner-stock"), true);
    if (ShopScreen* shop = shopScreen()) {
        window.resize(1280, 820);
        if (auto* area = window.findChild<QScrollArea*>(QStringLiteral("content"))) {
            if (QWidget* inventory = shop->findChild<QWidget*>(QStringLiteral("inventoryTable")))
                area->ensureWidgetVisible(inventory, 0, 0);
            shoot(QStringLiteral("9-shop-owner-inventory.png"));
            area->verticalScrollBar()->setValue(0);
        }
        shop->stock().startEdit(shop->catalog().products().front().id());
        window.resize(1280, 820);
        shoot(QStringLiteral("9-shop-owner-stock-editing.png"));
    }
    accounts.logout();
    accounts.login(QStringLiteral("caissier"), QStringLiteral("x"));
    accounts.completeProfile(QStringLiteral("Voahirana Rasoa"), QStringLiteral("voahirana"),
                             QStringLiteral("motdepasse"), QStringLiteral("motdepasse"),
                             recoveryQuestions().at(0), QStringLiteral("Ampefy"));
    shootShop(QStringLiteral("10-shop-cashier"), false);
    return 0;
}
