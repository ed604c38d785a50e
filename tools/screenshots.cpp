// Draws the start-up, login, recovery, first-use and dashboard screens with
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

#include "modules/media/MediaScreen.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QPainter>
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

// A poster as a shop would scan one: a coloured JPEG with the title on it.
QString samplePoster(const QString& title, const QColor& colour) {
    QImage image(600, 900, QImage::Format_RGB32);
    image.fill(colour);
    QPainter p(&image);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(64);
    f.setBold(true);
    p.setFont(f);
    p.drawText(image.rect().adjusted(40, 40, -40, -40), Qt::AlignCenter | Qt::TextWordWrap, title);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(bytes.toBase64());
}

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
    const struct {
        const char* title;
        const char* category;
        const char* language;
        double rental;
        QColor colour;
    } medias[] = {
        {"Titanic", "Film", "Anglais", 500, QColor(0x1d, 0x3b, 0x6e)},
        {"Coco", "Dessin Animé", "Français", 500, QColor(0xd9, 0x6a, 0x1e)},
        {"Le Roi Lion", "Dessin Animé", "Malagasy", 800, QColor(0xc9, 0x9a, 0x2e)},
        {"Mix Salegy 2024", "Clip", "", 300, QColor()},
        {"Avatar : la voie de l’eau", "Film", "Français", 1000, QColor(0x12, 0x6e, 0x82)},
        {"Zootopie", "Dessin Animé", "Français", 500, QColor()},
        {"Inception", "Film", "Anglais", 700, QColor(0x33, 0x33, 0x33)},
    };
    for (const auto& m : medias) {
        Media media;
        media.title = QString::fromUtf8(m.title);
        media.category = QString::fromUtf8(m.category);
        media.language = QString::fromUtf8(m.language);
        media.rentalPrice = m.rental;
        media.salePrice = m.rental * 3;
        if (m.colour.isValid())
            media.posterBase64 = samplePoster(media.title, m.colour);
        store.add("medias", media.toJson());
    }
    Customer rakoto;
    rakoto.name = QStringLiteral("Rakoto");
    rakoto.companyName = QStringLiteral("Vidéo Club Analakely");
    rakoto.address = QStringLiteral("Lot II M 45 Analakely");
    rakoto.phone = QStringLiteral("034 12 345 67");
    store.add("customers", rakoto.toJson());
    for (int i = 0; i < 3; ++i) {
        Rental r;
        r.mediaId = i == 2 ? 3 : 1;
        r.customerId = 1;
        r.customerName = QStringLiteral("Vidéo Club Analakely - Rakoto");
        r.customerPhone = rakoto.phone;
        r.deliveryAddress = rakoto.address;
        r.rentDate = toIsoUtc(now.addDays(-i));
        r.expectedReturnDate = toIsoUtc(now.addDays(2 - i));
        r.status = i == 1 ? QStringLiteral("returned") : QStringLiteral("active");
        store.add("rentals", r.toJson());
    }
    MediaPack pack;
    pack.name = QStringLiteral("Soirée cinéma");
    pack.otherGenres = QStringLiteral("Comédie, romance");
    pack.createdAt = toIsoUtc(now);
    store.add("mediaPacks", pack.toJson());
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
    // The videoclub, for each role, at the window's size and at a small one.
    const auto videoclub = [&](const QString& role) {
        for (const QSize size : {QSize(1280, 820), QSize(900, 640)}) {
            window.resize(size);
            if (AppShell* shell = window.shell()) {
                shell->navigation().select(QStringLiteral("dashboard"));
                shell->navigation().select(MediaScreen::moduleId);
            }
            const QString tag = QStringLiteral("%1-%2").arg(role).arg(size.width());
            shoot(QStringLiteral("8-videoclub-location-%1.png").arg(tag));
            auto* screen = window.findChild<MediaScreen*>(); // the one left after the deferred deletions
            if (!screen)
                return;
            screen->showSubTab(1);
            shoot(QStringLiteral("8-videoclub-vente-%1.png").arg(tag));
            screen->showTab(1);
            shoot(QStringLiteral("8-videoclub-locations-%1.png").arg(tag));
        }
    };
    videoclub(QStringLiteral("owner"));
    window.resize(900, 640);
    if (AppShell* shell = window.shell())
        shell->navigation().select(QStringLiteral("dashboard"));
    shoot(QStringLiteral("6-dashboard-small.png"));
    accounts.logout();
    accounts.login(QStringLiteral("caissier"), QStringLiteral("x"));
    accounts.completeProfile(QStringLiteral("Lova Randria"), QStringLiteral("lova"),
                             QStringLiteral("motdepasse2"), QStringLiteral("motdepasse2"),
                             recoveryQuestions().at(0), QStringLiteral("Ampefy"));
    videoclub(QStringLiteral("cashier"));
    return 0;
}
