// Draws the start-up, login, recovery, first-use, dashboard, Multiservice and
// accounting screens (for both roles) with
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
#include "store/Records.h"
#include "store/Seed.h"
#include "store/Store.h"

#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextStream>

#include <tuple>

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
    // Two named customers, a rental with its lines, and a few expenses for the accounting screen.
    const Json rakoto =
        store.add("customers", Json{{"name", "Rakoto"}, {"companyName", "SARL Vola"}, {"address", "Tana"}});
    store.add("customers", Json{{"name", "Rabe"}, {"companyName", ""}, {"address", "Antsirabe"}});
    Transaction rental;
    rental.type = QStringLiteral("videoclub");
    rental.category = QStringLiteral("LOCATION FILMS, DESSINS ANIMÉS & CLIPS");
    rental.description = QStringLiteral("Location : Titanic, Coco par SARL Vola - Rakoto (3 jours)");
    rental.lines = {{QStringLiteral("Titanic (Français)"), 3, 1000},
                    {QStringLiteral("Coco (Malagasy)"), 3, 500}};
    rental.amount = 4500;
    rental.date = toIsoUtc(now.addSecs(-60 * 200));
    rental.customerId = rakoto.get<qint64>();
    rental.customerName = QStringLiteral("SARL Vola - Rakoto");
    store.add("transactions", rental.toJson());
    const struct {
        const char* category;
        const char* description;
        double amount;
        int daysAgo;
    } expenses[] = {
        {"Loyer", "Loyer du local, mois en cours", 250000, 3},
        {"Électricité", "Facture Jirama", 48500, 2},
        {"Achat stock", "Rames de papier A4 (10 cartons)", 120000, 1},
    };
    for (const auto& e : expenses) {
        Expense expense;
        expense.category = QString::fromUtf8(e.category);
        expense.description = QString::fromUtf8(e.description);
        expense.amount = e.amount;
        expense.date = toIsoUtc(QDateTime(now.toUTC().date().addDays(-e.daysAgo), QTime(0, 0), Qt::UTC));
        store.add("expenses", expense.toJson());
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
    // The customer panel with a few customers, one with a long address, at the
    // two sizes that matter: the window's own and the smallest.
    for (const auto& [name, company, address] :
         {std::tuple{"Rakoto", "", "Lot II M 45 Analakely"},
          std::tuple{"Rabe", "Papeterie Centrale de la Haute Ville",
                     "Lot IVX 123 Bis, rue du Docteur Raseta, Andravoahangy Ambony, 101 Antananarivo"},
          std::tuple{"Vola", "", "Ambohijatovo"}}) {
        Customer c;
        c.name = QString::fromUtf8(name);
        c.companyName = QString::fromUtf8(company);
        c.address = QString::fromUtf8(address);
        store.add("customers", c.toJson());
    }
    for (const QSize size : {QSize(1280, 820), QSize(900, 640)}) {
        window.resize(size);
        const QString tag = QString::number(size.width());
        shoot(QStringLiteral("8-services-%1.png").arg(tag));
        if (AppShell* shell = window.shell())
            if (auto* scroll = shell->findChild<QScrollArea*>(QStringLiteral("content")))
                if (auto* panel = shell->findChild<QWidget*>(QStringLiteral("customerPanel"))) {
                    scroll->ensureWidgetVisible(panel, 0, 0);
                    shoot(QStringLiteral("9-customers-%1.png").arg(tag));
                    scroll->verticalScrollBar()->setValue(0);
                }
    }
    window.resize(900, 640);
    if (AppShell* shell = window.shell())
        shell->navigation().select(QStringLiteral("dashboard"));
    shoot(QStringLiteral("6-dashboard-small.png"));

    // The accounting screen, for each role, in the default and in a small window,
    // and whole (as it scrolls) at the default width.
    auto shootAccounting = [&](const QString& role) {
        if (AppShell* shell = window.shell())
            shell->navigation().select(QStringLiteral("comptabilite"));
        window.resize(1280, 820);
        shoot(QStringLiteral("8-accounting-%1.png").arg(role));
        if (AppShell* shell = window.shell(); shell && shell->currentScreen())
            shell->currentScreen()->grab().save(
                out.filePath(QStringLiteral("8-accounting-%1-whole.png").arg(role)));
        window.resize(900, 640);
        shoot(QStringLiteral("8-accounting-%1-small.png").arg(role));
        if (AppShell* shell = window.shell(); shell && shell->currentScreen())
            shell->currentScreen()->grab().save(
                out.filePath(QStringLiteral("8-accounting-%1-small-whole.png").arg(role)));
    };
    shootAccounting(QStringLiteral("owner"));
    accounts.logout();
    accounts.login(QStringLiteral("caissier"), QStringLiteral("x"));
    accounts.completeProfile(QStringLiteral("Voahirana Rasoa"), QStringLiteral("voahirana"),
                             QStringLiteral("motdepasse2"), QStringLiteral("motdepasse2"),
                             recoveryQuestions().at(1), QStringLiteral("Antsirabe"));
    shootAccounting(QStringLiteral("cashier"));
    return 0;
}
