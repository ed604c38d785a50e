// Draws the start-up, login, recovery and first-use cards and every module
// screen (for both roles where they differ) with sample data into PNG files, to look at the screens without
// clicking through Draws the start-up, login, recovery, first-use, dashboard, Multiservice and shop screens
// with sample data into PNG files, to look at the screens without clicking through them: screenshots
// <folder>. Runs on the offscreen platform as well.

#include "app/ModuleScreens.h"
#include "core/Accounts.h"
#include "core/DialogService.h"
#include "core/InitialPasswords.h"
#include "frame/AppShell.h"
#include "frame/ConnectionBanner.h"
#include "frame/LoginScreen.h"
#include "frame/MainWindow.h"
#include "frame/NativeHost.h"
#include "frame/Resources.h"
#include "host/Clock.h"
#include "modules/accounting/DashboardScreen.h"
#include "modules/closing/logic/CashClosing.h"
#include "modules/media/MediaScreen.h"
#include "modules/media/logic/MediaImport.h"
#include "modules/shop/ShopScreen.h"
#include "modules/shop/logic/ProductCatalog.h"
#include "modules/shop/logic/ShopSale.h"
#include "modules/shop/logic/ShopStock.h"
#include "settings/SettingsScreen.h"
#include "settings/SharedDatabaseCard.h"
#include "store/Records.h"
#include "store/Seed.h"
#include "store/Store.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QVBoxLayout>

#include <cstdio>
#include <tuple>

using namespace korivano;

namespace {

// Messages are printed instead of waiting for a click.
class PrintedDialogs final : public DialogService {
public:
    // Prints the message to standard output and returns at once, so no step of the run waits on a
    // window; the second argument is ignored.
    void showMessage(const QString& message, const QString&) override {
        QTextStream(stdout) << "message: " << message << Qt::endl;
    }
    // Every confirmation is printed and answered yes, so any action the screens guard with a
    // question goes ahead during the run.
    bool askConfirmation(const QString& message, const QString&) override {
        QTextStream(stdout) << "confirmation: " << message << Qt::endl;
        return true;
    }
};

// A poster as a shop would scan one: a coloured JPEG with the title on it.
QString samplePoster(const QString& title, const QColor& colour) {
    // The image is 600 by 900 pixels in one flat colour, with the title drawn in white, bold
    // 64-pixel type.
    QImage image(600, 900, QImage::Format_RGB32);
    image.fill(colour);
    QPainter p(&image);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(64);
    f.setBold(true);
    p.setFont(f);
    // Shrinking the rect by 40 pixels on each side leaves a 520 by 820 box, so long titles wrap
    // inside a margin instead of touching the edges.
    p.drawText(image.rect().adjusted(40, 40, -40, -40), Qt::AlignCenter | Qt::TextWordWrap, title);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The JPEG at quality 85 is written into the in-memory byte array through the buffer, so no
    // file is created.
    image.save(&buffer, "JPEG", 85);
    // The result is a data URL (the prefix followed by the base64 of the JPEG bytes), which is
    // what media.posterBase64 is given below.
    return QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(bytes.toBase64());
}

// Fills the store with sample rows in the transactions, products, medias, customers, rentals,
// expenses, mediaPacks, cyberSettings and cyberMachines collections. Every date is taken relative
// to now, so the screens show recent activity whenever the tool runs.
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
    // Each sale's age is given in minutes and turned into seconds, so 60 * 26 places the last row
    // 26 hours back, which is always on an earlier calendar day than now.
    for (const auto& s : sales) {
        Transaction t;
        t.type = QString::fromLatin1(s.type);
        t.description = QString::fromUtf8(s.description);
        t.amount = s.amount;
        t.date = toIsoUtc(now.addSecs(-60 * s.minutesAgo));
        // Cyber sales carry the PC's name as the customer; every other type uses the counter
        // customer.
        t.customerName =
            t.type == QLatin1String("cyber") ? QStringLiteral("PC 02") : QStringLiteral("Client comptoir");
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
    // The rows cover a spread of cases, including a wholesale price of 0, a stock of 0 and a stock
    // of 5, so the shop screens show these values next to ordinary ones.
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
    // Each medium's sale price is three times its rental price, so a rental of 500 gives a sale
    // price of 1500.
    for (const auto& m : medias) {
        Media media;
        media.title = QString::fromUtf8(m.title);
        media.category = QString::fromUtf8(m.category);
        media.language = QString::fromUtf8(m.language);
        media.rentalPrice = m.rental;
        media.salePrice = m.rental * 3;
        // QColor() is invalid, so the two rows built with it get no poster and show the screens'
        // no-poster case.
        if (m.colour.isValid())
            media.posterBase64 = samplePoster(media.title, m.colour);
        store.add("medias", media.toJson());
    }
    // Rakoto is stored with the company, address and phone that the four rentals below copy into
    // their own fields.
    Customer rakoto;
    rakoto.name = QStringLiteral("Rakoto");
    rakoto.companyName = QStringLiteral("Vidéo Club Analakely");
    rakoto.address = QStringLiteral("Lot II M 45 Analakely");
    rakoto.phone = QStringLiteral("034 12 345 67");
    store.add("customers", rakoto.toJson());
    // There are four rentals, all with customer id 1 and media id 1, except the third, which uses
    // media id 3. The ids are fixed numbers, not values taken from what store.add returned.
    for (int i = 0; i < 4; ++i) {
        Rental r;
        r.mediaId = i == 2 ? 3 : 1;
        r.customerId = 1;
        r.customerName = QStringLiteral("Vidéo Club Analakely - Rakoto");
        r.customerPhone = rakoto.phone;
        r.deliveryAddress = rakoto.address;
        // The fourth is three days late.
        r.rentDate = toIsoUtc(now.addDays(i == 3 ? -6 : -i));
        r.expectedReturnDate = toIsoUtc(now.addDays(i == 3 ? -3 : 2 - i));
        // Only the second rental (i == 1) is marked returned; the other three stay active, the
        // fourth of them overdue.
        r.status = i == 1 ? QStringLiteral("returned") : QStringLiteral("active");
        store.add("rentals", r.toJson());
    }
    // Six weeks of older sales, for the charts of the dashboard and of the figures by period.
    for (int day = 2; day < 45; ++day)
        for (int k = 0; k < 4; ++k) {
            // Days 2 through 44 with four sales each give 172 transactions. (day + k) % 4 rotates
            // the types, so each day holds one sale of each type.
            static const char* const types[] = {"service", "boutique", "videoclub", "cyber"};
            Transaction t;
            t.type = QString::fromLatin1(types[(day + k) % 4]);
            t.description = QStringLiteral("Vente du jour");
            // The amount lies between 1500 and 11500 in steps of 1000. For day 2 and k 0, 14 % 11
            // = 3 gives 4500.
            t.amount = 1500 + ((day * 7 + k * 13) % 11) * 1000;
            // The k-th sale of a day is set k hours before that day's time, so a day's four sales
            // never share a timestamp.
            t.date = toIsoUtc(now.addDays(-day).addSecs(-3600 * k));
            t.customerName = QStringLiteral("Client comptoir");
            store.add("transactions", t.toJson());
        }
    // Two named customers, a rental with its lines, and a few expenses for the accounting screen.
    const Json vola =
        store.add("customers", Json{{"name", "Rakoto"}, {"companyName", "SARL Vola"}, {"address", "Tana"}});
    // store.add returns the stored record; the first of these two customers is kept in vola so the
    // rental below can point at it.
    store.add("customers", Json{{"name", "Rabe"}, {"companyName", ""}, {"address", "Antsirabe"}});
    Transaction rental;
    rental.type = QStringLiteral("videoclub");
    rental.category = QStringLiteral("LOCATION FILMS, DESSINS ANIMÉS & CLIPS");
    rental.description = QStringLiteral("Location : Titanic, Coco par SARL Vola - Rakoto (3 jours)");
    // The two lines are 3 × 1000 + 3 × 500 = 4500, which matches the amount set on the next line.
    rental.lines = {{QStringLiteral("Titanic (Français)"), 3, 1000},
                    {QStringLiteral("Coco (Malagasy)"), 3, 500}};
    rental.amount = 4500;
    rental.date = toIsoUtc(now.addSecs(-60 * 200));
    // The customer id comes from the Json that store.add returned for the first of the two new
    // customers, not from a fixed number.
    rental.customerId = vola.get<qint64>();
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
        // Each expense is dated at midnight UTC, daysAgo days before today's UTC date. The
        // expenses therefore sit on whole days whatever time the tool runs.
        expense.date = toIsoUtc(QDateTime(now.toUTC().date().addDays(-e.daysAgo), QTime(0, 0), Qt::UTC));
        store.add("expenses", expense.toJson());
    }
    // The pack has only a name, its other genres and a creation date.
    MediaPack pack;
    pack.name = QStringLiteral("Soirée cinéma");
    pack.otherGenres = QStringLiteral("Comédie, romance");
    pack.createdAt = toIsoUtc(now);
    store.add("mediaPacks", pack.toJson());
    // This machine is marked running but is given no startedAt, and its number is not zero-padded,
    // unlike the twelve below.
    CyberMachine pc;
    pc.pcNumber = QStringLiteral("PC 1");
    pc.isRunning = true;
    store.add("cyberMachines", pc.toJson());
    // A dozen PCs: some running for a while, some stopped with time, some idle.
    store.put("cyberSettings", Json{{"id", 1}, {"pricePerMinute", 50}, {"minimumAmount", 500}});
    // The numbers are padded to two digits (PC 01 to PC 12). PCs 1, 2, 4, 5, 7 and 8 are running.
    // PCs 3, 6, 9 and 12 are stopped with 120, 240, 360 and 480 seconds used. PCs 10 and 11 are
    // idle.
    for (int i = 1; i <= 12; ++i) {
        CyberMachine pc;
        pc.pcNumber = QStringLiteral("PC %1").arg(i, 2, 10, QLatin1Char('0'));
        pc.isRunning = i % 3 != 0 && i < 10;
        // A running PC started i * 437 seconds ago, so PC 08 shows 3496 seconds, about 58 minutes;
        // stopped PCs get an empty start time.
        pc.startedAt = pc.isRunning ? toIsoUtc(now.addSecs(-i * 437)) : QString();
        pc.elapsedSeconds = i % 3 == 0 ? i * 40 : 0;
        pc.createdAt = pc.updatedAt = toIsoUtc(now);
        store.add("cyberMachines", pc.toJson());
    }
}

// The system's time, moved on when the shots show a later day.
class ShiftedClock final : public Clock {
public:
    // The time is the current UTC time plus days, so every reader of this clock moves forward
    // together when days changes.
    QDateTime now() const override { return QDateTime::currentDateTimeUtc().addDays(days); }
    // The offset in whole days; it is 0 except around the cashier's closing shots at the end of
    // main.
    int days = 0;
};

} // namespace

// The output folder is the first argument when one is given, and the current directory otherwise.
int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    // mkpath(".") creates the folder and any missing parents; if it fails, the tool prints the
    // path and exits with 1 before building any widget.
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "Cannot create %s\n", qPrintable(out.path()));
        return 1;
    }
    // The style sheet and the locale are set before any widget exists, so every screen is drawn
    // with them.
    app.setStyleSheet(resources::styleSheet());
    resources::useFrenchLocale();

    // The temporary folder holds the database and the import list; both disappear when dir is
    // destroyed at the end of main.
    QTemporaryDir dir;
    ShiftedClock clock;
    Store store(dir.filePath(QStringLiteral("KorivanoDB.sqlite")));
    // The defaults are seeded first and the samples are added on top of them, both at the same
    // clock reading.
    seedDefaults(store, clock.now(), clock.now());
    addSamples(store, clock.now());
    // The provider ignores its QString* argument and always returns this same pair. The admin
    // login below uses owner-initial, and the caissier login uses x.
    const auto initial =
        InitialPasswords::fromPasswords(QStringLiteral("owner-initial"), QStringLiteral("x"));
    Accounts accounts(store, clock, [&](QString*) { return std::optional(initial); });
    PrintedDialogs dialogs;
    NativeHost host;

    // Registering the module screens must come before start, so the navigation used below can
    // reach them.
    MainWindow window;
    registerModuleScreens(window);
    window.show();
    // Every shot goes through this helper. It saves the grab of the whole window under the given
    // name, as PNG because of the extension.
    auto shoot = [&](const QString& name) {
        // Let the new screen's layouts and deferred deletions settle first.
        for (int i = 0; i < 5; ++i) {
            // Flushing the deletions and then processing events, five times over, lets a replaced
            // screen be destroyed and the new one be laid out before the grab.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
        }
        window.grab().save(out.filePath(name));
    };
    // This status is shown before start, so the first shot captures the start-up card.
    window.showStatus(QStringLiteral("Initialisation sécurisée…"));
    shoot(QStringLiteral("0-initialisation.png"));
    // start receives the context that the screens share: the store, the dialogs, the host, the
    // clock and the accounts. After it returns, the login page is current.
    window.start({store, dialogs, host, clock, accounts});
    shoot(QStringLiteral("1-login.png"));
    // qobject_cast gives null if the current page is not the login screen, and then the recovery
    // and pause shots are skipped.
    if (auto* login = qobject_cast<LoginScreen*>(window.currentPage())) {
        login->card().showRecovery();
        shoot(QStringLiteral("2-recovery.png"));
        // The recovery view is left before the failed tries, so they are typed into the login
        // form.
        login->card().backToLogin();
        // Three failed logins in a row (a password typed as the name, twice):
        // the card shows the pause before the next try.
        for (const char* name : {"motdepasse123", "motdepasse123", "admin"}) {
            login->card().username = QString::fromUtf8(name);
            login->card().password = QStringLiteral("mauvais");
            login->card().submitLogin();
        }
        for (const QSize size : {QSize(1280, 820), QSize(900, 640)}) {
            window.resize(size);
            shoot(QStringLiteral("2-login-paused-%1.png").arg(size.width()));
        }
        window.resize(1280, 820);
        // Waiting two seconds lets the pause started by the failed tries run out before the owner
        // logs in.
        QThread::sleep(2); // the pause, before the logins below
    }
    // Logging in with the initial password leads to the profile form captured next.
    // completeProfile then sets the name, the username, the password (twice), a recovery question
    // and its answer, and the dashboard follows.
    accounts.login(QStringLiteral("admin"), QStringLiteral("owner-initial"));
    shoot(QStringLiteral("3-profile.png"));
    accounts.completeProfile(QStringLiteral("Hery Rakotomalala"), QStringLiteral("hery"),
                             QStringLiteral("motdepasse"), QStringLiteral("motdepasse"),
                             recoveryQuestions().at(0), QStringLiteral("Ampefy"));
    shoot(QStringLiteral("4-dashboard.png"));
    // The shell can be null and the dashboard may not be found; either case skips the low-stock
    // shots.
    if (AppShell* shell = window.shell())
        if (auto* dashboard = shell->findChild<DashboardScreen*>()) {
            // Low stock is opened, captured at 1280 by 820 and at 900 by 640, then closed again,
            // so later dashboard shots show the normal view.
            dashboard->showLowStock(true);
            shoot(QStringLiteral("4-dashboard-lowstock.png"));
            window.resize(900, 640);
            shoot(QStringLiteral("4-dashboard-lowstock-small.png"));
            window.resize(1280, 820);
            dashboard->showLowStock(false);
        }
    if (AppShell* shell = window.shell())
        shell->navigation().select(QStringLiteral("services"));
    // The services screen is first captured in a larger 1600 by 1000 window before the two usual
    // sizes.
    window.resize(1600, 1000);
    shoot(QStringLiteral("7-services.png"));
    // The customer panel with a few customers, one with a long address, at the
    // two sizes that matter: the window's own and the smallest.
    for (const auto& [name, company, address] :
         {std::tuple{"Rakoto", "", "Lot II M 45 Analakely"},
          std::tuple{"Rabe", "Papeterie Centrale de la Haute Ville",
                     "Lot IVX 123 Bis, rue du Docteur Raseta, Andravoahangy Ambony, 101 Antananarivo"},
          std::tuple{"Vola", "", "Ambohijatovo"}}) {
        // Three more customers are stored. One has an empty company, and one has a long company
        // and a long address, so the shots show how the panel wraps them.
        Customer c;
        c.name = QString::fromUtf8(name);
        c.companyName = QString::fromUtf8(company);
        c.address = QString::fromUtf8(address);
        store.add("customers", c.toJson());
    }
    // At each size the tool captures the screen, scrolls the customer panel into view with no
    // margin, captures again, then scrolls back to the top for the next size.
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
    // The videoclub, for each role, at the window's size and at a small one.
    const auto videoclub = [&](const QString& role) {
        // Selecting the dashboard and then the media module makes a new media screen for the
        // current size and role, instead of reusing the previous one.
        for (const QSize size : {QSize(1280, 820), QSize(900, 640)}) {
            window.resize(size);
            if (AppShell* shell = window.shell()) {
                shell->navigation().select(QStringLiteral("dashboard"));
                shell->navigation().select(MediaScreen::moduleId);
            }
            const QString tag = QStringLiteral("%1-%2").arg(role).arg(size.width());
            shoot(QStringLiteral("8-videoclub-location-%1.png").arg(tag));
            // The search runs after shoot has flushed the deletions, so the screen found is the
            // new one and not the one being replaced.
            auto* screen = window.findChild<MediaScreen*>(); // the one left after the deferred deletions
            // Without a media screen the whole lambda returns, so the remaining size is skipped as
            // well.
            if (!screen)
                return;
            // Sub-tab 1 is captured, then tab 1, then tab 0 with sub-tab 0, so the last shot
            // checks the page after returning from the rentals.
            screen->showSubTab(1);
            shoot(QStringLiteral("8-videoclub-vente-%1.png").arg(tag));
            screen->showTab(1);
            shoot(QStringLiteral("8-videoclub-locations-%1.png").arg(tag));
            // Back to the catalogue after the rentals: the page keeps to the window.
            screen->showTab(0);
            screen->showSubTab(0);
            shoot(QStringLiteral("8-videoclub-back-%1.png").arg(tag));
            // The add button is clicked only when it is found and visible, so a role without it
            // gets no add-media shot. The dialog it opened is hidden afterwards.
            if (auto* add = screen->findChild<QPushButton*>(QStringLiteral("addMediaButton"));
                add && add->isVisible()) {
                add->click();
                shoot(QStringLiteral("8-videoclub-add-media-%1.png").arg(tag));
                if (auto* dialog = window.findChild<QWidget*>(QStringLiteral("addMediaDialog")))
                    dialog->hide();
            }
        }
    };
    videoclub(QStringLiteral("owner"));
    // An owner's list imported twice: the first adds its media, the second
    // counts them as duplicates; both messages are printed.
    {
        // The list has a header and four rows, separated by semicolons with CRLF line ends; one
        // row has empty prices. It is written in the temporary folder.
        const QString list = dir.filePath(QStringLiteral("liste.csv"));
        QFile file(list);
        if (file.open(QIODevice::WriteOnly))
            file.write("\xEF\xBB\xBFTitre;Catégorie;Langue;Prix location;Prix vente\r\n"
                       "Le Roi Lion;Dessin animé;Français;500;2.000\r\n"
                       "Bohemian Rhapsody;Clip;Anglais;300;1.000\r\n"
                       "Titanic;Film;Français;;\r\n"
                       "Vaiana;Dessins animés;Malagasy;500;1.500\r\n");
        file.close();
        const AppContext context{store, dialogs, host, clock, accounts};
        // Each import uses its own MediaImport on the same context. The messages they show go
        // through PrintedDialogs and are printed to standard output.
        MediaImport(context).importChosenFile(list);
        MediaImport(context).importChosenFile(list);
        window.resize(1280, 820);
        if (AppShell* shell = window.shell()) {
            // Passing through the dashboard makes a fresh media screen that shows the imported
            // rows.
            shell->navigation().select(QStringLiteral("dashboard"));
            shell->navigation().select(MediaScreen::moduleId);
        }
        shoot(QStringLiteral("8-videoclub-after-import.png"));
    }
    // The small dashboard is captured at 900 by 640 after all the owner's videoclub shots.
    window.resize(900, 640);
    if (AppShell* shell = window.shell())
        shell->navigation().select(QStringLiteral("dashboard"));
    shoot(QStringLiteral("6-dashboard-small.png"));

    // The owner's settings screen at both sizes, then its lower part with the advanced zone open.
    window.resize(1280, 820);
    // The owner's settings screen is captured first at 1280 by 820, then in its lower parts.
    if (AppShell* shell = window.shell())
        shell->navigation().select(SettingsScreen::moduleId);
    shoot(QStringLiteral("8-settings.png"));
    // The "Impression" block: the printers of this machine, per kind of document.
    auto shootPrinting = [&](const QString& name) {
        auto* content = window.findChild<QScrollArea*>(QStringLiteral("content"));
        auto* copies = window.findChild<QWidget*>(QStringLiteral("printCopies"));
        if (content && copies)
            content->ensureWidgetVisible(copies, 0, 40);
        shoot(name);
    };
    shootPrinting(QStringLiteral("8-settings-printing.png"));
    // Opening the advanced zone before scrolling to the bottom makes that zone part of the bottom
    // shot.
    if (auto* advanced = window.findChild<QPushButton*>(QStringLiteral("advancedToggle")))
        advanced->click();
    if (auto* content = window.findChild<QScrollArea*>(QStringLiteral("content")))
        content->verticalScrollBar()->setValue(content->verticalScrollBar()->maximum());
    shoot(QStringLiteral("9-settings-bottom.png"));
    window.resize(900, 640);
    // Reselecting through the dashboard makes the settings screen again at 900 by 640.
    if (AppShell* shell = window.shell()) {
        shell->navigation().select(QStringLiteral("dashboard"));
        shell->navigation().select(SettingsScreen::moduleId);
    }
    shoot(QStringLiteral("10-settings-small.png"));
    shootPrinting(QStringLiteral("10-settings-printing-small.png"));
    // The shared database block at both sizes, once with the banner of a lost connection.
    auto shootShared = [&](const QString& name) {
        auto* content = window.findChild<QScrollArea*>(QStringLiteral("content"));
        if (auto* card = window.findChild<SharedDatabaseCard*>(); content && card) {
            QApplication::processEvents();
            content->verticalScrollBar()->setValue(card->mapTo(content->widget(), QPoint(0, 0)).y() - 16);
        }
        shoot(name);
    };
    window.resize(1280, 820);
    shootShared(QStringLiteral("9-settings-shared.png"));
    // The banner is set to lost only for the next shot and is hidden afterwards, so later shots do
    // not show it.
    window.connectionBanner()->setConnected(false);
    shootShared(QStringLiteral("9-settings-shared-lost.png"));
    window.connectionBanner()->hide();
    window.resize(900, 640);
    shootShared(QStringLiteral("10-settings-shared-small.png"));
    // The accounting screen, for each role, in the default and in a small window,
    // and whole (as it scrolls) at the default width.
    auto shootAccounting = [&](const QString& role) {
        // The accounting screen is reached through the navigation under the id comptabilite.
        if (AppShell* shell = window.shell())
            shell->navigation().select(QStringLiteral("comptabilite"));
        window.resize(1280, 820);
        shoot(QStringLiteral("8-accounting-%1.png").arg(role));
        // Grabbing the current screen widget instead of the window saves the widget at its own
        // full size, which shows the part the viewport would otherwise cut off.
        if (AppShell* shell = window.shell(); shell && shell->currentScreen())
            shell->currentScreen()->grab().save(
                out.filePath(QStringLiteral("8-accounting-%1-whole.png").arg(role)));
        // Each size has a bottom shot at the scroll maximum, and the scroll goes back to 0
        // afterwards so the next shot starts at the top.
        if (auto* content = window.findChild<QScrollArea*>(QStringLiteral("content"))) {
            content->verticalScrollBar()->setValue(content->verticalScrollBar()->maximum());
            shoot(QStringLiteral("8-accounting-%1-bottom.png").arg(role));
            content->verticalScrollBar()->setValue(0);
        }
        window.resize(900, 640);
        shoot(QStringLiteral("8-accounting-%1-small.png").arg(role));
        if (auto* content = window.findChild<QScrollArea*>(QStringLiteral("content"))) {
            content->verticalScrollBar()->setValue(content->verticalScrollBar()->maximum());
            shoot(QStringLiteral("8-accounting-%1-small-bottom.png").arg(role));
            content->verticalScrollBar()->setValue(0);
        }
        if (AppShell* shell = window.shell(); shell && shell->currentScreen())
            shell->currentScreen()->grab().save(
                out.filePath(QStringLiteral("8-accounting-%1-small-whole.png").arg(role)));
        // The owner's custom period with its two date fields, at both sizes.
        if (auto* kind = window.findChild<QComboBox*>(QStringLiteral("periodKind"))) {
            // The current period choice is kept and restored at the end. The last entry is chosen
            // for the custom-period shots.
            const int chosen = kind->currentIndex();
            kind->setCurrentIndex(kind->count() - 1);
            for (const QSize size : {QSize(1280, 820), QSize(900, 640)}) {
                window.resize(size);
                // The charts delete their former axes later: gone before the grab.
                for (int i = 0; i < 3; ++i) {
                    // Three rounds of deferred deletion and event processing per size let the
                    // charts' old axes be destroyed before the grab.
                    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                    QApplication::processEvents();
                }
                if (AppShell* shell = window.shell(); shell && shell->currentScreen())
                    shell->currentScreen()->grab().save(out.filePath(
                        QStringLiteral("8-accounting-%1-custom-%2-whole.png").arg(role).arg(size.width())));
            }
            kind->setCurrentIndex(chosen);
        }
    };
    // The cyber screen for both roles, at the window's size and at a small one.
    const auto cyberShots = [&](const QString& role) {
        // The cyber screen is captured at 1280 by 820 at the top and at the bottom, then at 900 by
        // 640 at the top and halfway down.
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
            // Halfway means half the scroll maximum, so a maximum of 800 puts the view at 400.
            content->verticalScrollBar()->setValue(content->verticalScrollBar()->maximum() / 2);
            shoot(QStringLiteral("9-cyber-%1-small-middle.png").arg(role));
        }
    };
    // The shop for both roles, at the window's own size and at a small one.
    auto shopScreen = [&]() -> ShopScreen* {
        // Returns null when there is no shell or no shop screen inside it; the callers check for
        // null.
        AppShell* shell = window.shell();
        return shell ? shell->findChild<ShopScreen*>() : nullptr;
    };
    auto shootShop = [&](const QString& prefix, bool stockTab) {
        // For each size the tool passes through the dashboard into the shop, flushes the deletions
        // so the old shop screen cannot be the one found, and then prepares either the stock tab
        // or a basket.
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
                    // With more than two products, the basket gets the first product once in
                    // wholesale and once in detail, and the second product in detail: three
                    // entries for two products.
                    if (list.size() > 2) {
                        shop->sale().addToShopBasket(list[0].id(), QStringLiteral("wholesale"));
                        shop->sale().addToShopBasket(list[0].id(), QStringLiteral("detail"));
                        shop->sale().addToShopBasket(list[1].id(), QStringLiteral("detail"));
                    }
                }
            }
            // The name carries both dimensions, for example 8-shop-owner-sale-1280x820.png.
            shoot(QStringLiteral("%1-%2x%3.png").arg(prefix).arg(size.width()).arg(size.height()));
            auto* area = window.findChild<QScrollArea*>(QStringLiteral("content"));
            ShopScreen* shop = shopScreen();
            // The customer panel is looked up in the current shop screen and captured only on the
            // sale tab.
            if (QWidget* panel = shop ? shop->findChild<QWidget*>(QStringLiteral("customerPanel")) : nullptr;
                area && panel && !stockTab) {
                area->ensureWidgetVisible(panel, 0, 0);
                shoot(QStringLiteral("%1-customers-%2x%3.png")
                          .arg(prefix)
                          .arg(size.width())
                          .arg(size.height()));
                area->verticalScrollBar()->setValue(0);
            }
        }
    };
    // The closing and the journal, at both sizes, with a closing made and a sale deleted.
    const auto closingShots = [&](const QString& role) {
        // Each size shows the closing screen and then the journal, each reached through the
        // dashboard.
        for (const QSize size : {QSize(1280, 820), QSize(900, 640)}) {
            window.resize(size);
            const QString tag = QStringLiteral("%1-%2").arg(role).arg(size.width());
            for (const QString& id : {QStringLiteral("cloture"), QStringLiteral("journal")}) {
                if (AppShell* shell = window.shell()) {
                    shell->navigation().select(QStringLiteral("dashboard"));
                    shell->navigation().select(id);
                    // If the navigation did not switch to the id, the module is not available to
                    // this role, and both of its shots are skipped.
                    if (shell->navigation().selected() != id)
                        continue; // not this role's
                }
                // arg(id, tag) fills %1 and %2 in one call, giving for example
                // 12-cloture-owner-1280.png.
                shoot(QStringLiteral("12-%1-%2.png").arg(id, tag));
                if (AppShell* shell = window.shell(); shell && shell->currentScreen())
                    shell->currentScreen()->grab().save(
                        out.filePath(QStringLiteral("12-%1-%2-whole.png").arg(id, tag)));
            }
        }
    };
    // This block runs only while a user is logged in (the owner at this point). It leaves a
    // settings change, a deleted sale, a closing, a later sale and a withdrawal for the journal
    // and the closing screens.
    if (const auto& user = accounts.currentUser()) {
        // A change of the settings, for the journal.
        store.update("settings", Json(1), Json{{"invoiceFormat", "THERMAL_80"}, {"phone", "034 11 222 33"}});
        // The last transaction in the order store.all returns is removed; when there are none,
        // nothing is deleted.
        const std::vector<Record> sales = store.all("transactions");
        if (!sales.empty())
            store.remove("transactions", sales.back()["id"]);
        // The figures are computed one hour before now. With an opening float of 20000 and a count
        // of the expected cash plus 500, the closing records a surplus of 500 with its note.
        ClosingFigures figures = computeClosingFigures(store, clock.now().addSecs(-3600));
        figures.openingFloat = 20000;
        recordClosing(store, figures, figures.expectedCash() + 500,
                      QStringLiteral("Billet de 500 Ar en trop"), JournalUser{user->id, user->fullName});
        // After the closing: a sale and a withdrawal, which belong to the next closing.
        Transaction late;
        // This sale is dated ten minutes ago and the withdrawal of 50000 five minutes ago, both
        // after the closing time one hour back, so they count toward the next closing.
        late.type = QStringLiteral("service");
        late.category = QStringLiteral("Multiservice");
        late.description = QStringLiteral("Services Multiservice : 3x Photocopie");
        late.amount = 1500;
        late.date = toIsoUtc(clock.now().addSecs(-600));
        late.customerName = QStringLiteral("Client comptoir");
        store.add("transactions", late.toJson());
        recordWithdrawal(store, 50000, QStringLiteral("Dépôt à la banque"),
                         JournalUser{user->id, user->fullName}, clock.now().addSecs(-300));
    }
    // The owner's shots run in this order: closing and journal, then accounting, cyber, the shop's
    // sale tab and its stock tab.
    closingShots(QStringLiteral("owner"));
    shootAccounting(QStringLiteral("owner"));
    cyberShots(QStringLiteral("owner"));
    shootShop(QStringLiteral("8-shop-owner-sale"), false);
    shootShop(QStringLiteral("9-shop-owner-stock"), true);
    // The shop screen left by the stock pass is reused to show the inventory table and then the
    // edit form.
    if (ShopScreen* shop = shopScreen()) {
        window.resize(1280, 820);
        if (auto* area = window.findChild<QScrollArea*>(QStringLiteral("content"))) {
            if (QWidget* inventory = shop->findChild<QWidget*>(QStringLiteral("inventoryTable")))
                area->ensureWidgetVisible(inventory, 0, 0);
            shoot(QStringLiteral("9-shop-owner-inventory.png"));
            area->verticalScrollBar()->setValue(0);
        }
        // Editing starts on the first product in the catalogue, and the form is captured at 1280
        // by 820.
        shop->stock().startEdit(shop->catalog().products().front().id());
        window.resize(1280, 820);
        shoot(QStringLiteral("9-shop-owner-stock-editing.png"));
    }

    // The same screens as the cashier sees them.
    accounts.logout();
    accounts.login(QStringLiteral("caissier"), QStringLiteral("x"));
    accounts.completeProfile(QStringLiteral("Voahirana Rasoa"), QStringLiteral("voahirana"),
                             QStringLiteral("motdepasse2"), QStringLiteral("motdepasse2"),
                             recoveryQuestions().at(1), QStringLiteral("Antsirabe"));
    // The cashier's shots repeat the owner's passes with the cashier role in the file names.
    shootAccounting(QStringLiteral("cashier"));
    // Moving the clock one day ahead makes the cashier's closing include the late sale and the
    // withdrawal. The offset goes back to 0 right after.
    clock.days = 1; // the next day's closing takes the evening's sale and withdrawal
    closingShots(QStringLiteral("cashier"));
    clock.days = 0;
    cyberShots(QStringLiteral("cashier"));
    videoclub(QStringLiteral("cashier"));
    shootShop(QStringLiteral("10-shop-cashier"), false);
    // What a cashier would see, were the screen reached at all.
    {
        // The settings screen is built directly inside a standalone frame, without the navigation,
        // while the cashier is logged in.
        QWidget frame;
        frame.setObjectName(QStringLiteral("appRoot"));
        auto* layout = new QVBoxLayout(&frame);
        layout->addWidget(new SettingsScreen({store, dialogs, host, clock, accounts}, &frame));
        frame.resize(900, 640);
        frame.show();
        // One round of events lays the frame out before the grab. At the end of the block the
        // frame is destroyed and takes the settings screen, its child, with it.
        QApplication::processEvents();
        frame.grab().save(out.filePath(QStringLiteral("11-settings-cashier.png")));
    }
    // The exit code is 0 once the output folder exists.
    return 0;
}
