// Every screen of the real main window, for both roles, at the default size and
// at the smallest one, with long names and titles: nothing wider than the
// window, no text cut or elided, no widgets on top of each other, every dialog
// on a card of its own. Each failure names the screen and the widget.
#include "app/ModuleScreens.h"
#include "support/AccountsFixture.h"

#include "frame/AppShell.h"
#include "frame/MainWindow.h"
#include "frame/Resources.h"
#include "modules/accounting/DashboardScreen.h"
#include "modules/media/MediaCardDelegate.h"
#include "modules/shop/TileGrid.h"
#include "modules/shop/logic/InventoryTable.h"
#include "modules/shop/logic/ProductTiles.h"
#include "store/Records.h"
#include "store/Seed.h"
#include "support/FakeHost.h"
#include "support/ScriptedDialogs.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QTextDocument>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest>

#include <climits>

using namespace korivano;
using namespace korivano::test;

namespace {

// Reaches two protected measures through their own class, without subclassing the widgets.
struct HeaderAccess : QHeaderView {
    using QHeaderView::sectionSizeFromContents;
};
// Only a pointer to the member is ever taken from this type; that pointer's type still names
// QAbstractItemView, so tableText can apply it to any QTableView.
struct ViewAccess : QAbstractItemView {
    using QAbstractItemView::initViewItemOption;
};
// Used like ViewAccess: `(tabs->*&TabAccess::tabSizeHint)(i)` calls the protected size hint on an
// ordinary QTabBar, giving the width each tab asks for.
struct TabAccess : QTabBar {
    using QTabBar::tabSizeHint;
};

// Names, titles and figures as long as a shop's own get, and a little longer.
void addLongSamples(Store& store, const QDateTime& now) {
    // Three customers, from a long company name and address down to one with no company at all, so
    // fields meet both their longest and their emptiest text.
    const struct {
        const char* name;
        const char* company;
        const char* address;
    } customers[] = {
        {"Rakotomalala Andrianarivelo", "Papeterie Centrale de la Haute Ville d’Antananarivo",
         "Lot IVX 123 Bis, rue du Docteur Raseta, Andravoahangy Ambony, 101 Antananarivo"},
        {"Randrianasolo Hery Nirina", "Vidéo Club Analakely", "Lot II M 45 Analakely"},
        {"Rabe", "", "Antsirabe"},
    };
    // Each sample becomes a Customer, is turned into JSON and is added to the "customers"
    // collection of the store; only the phone is the same for all.
    for (const auto& c : customers) {
        Customer customer;
        customer.name = QString::fromUtf8(c.name);
        customer.companyName = QString::fromUtf8(c.company);
        customer.address = QString::fromUtf8(c.address);
        customer.phone = QStringLiteral("034 12 345 67");
        store.add("customers", customer.toJson());
    }
    // Five products: long and short names, large and small stocks, and detail and pack units. The
    // last one has a stock of 2 and a short name; the stock tab check later searches for it alone.
    const struct {
        const char* name;
        const char* category;
        double purchase, price, wholesale;
        qint64 stock, perPack;
        const char* detail;
        const char* pack;
    } products[] = {
        {"Cartouche d’encre noire HP 302 XL grande capacité", "Consommable Info", 38000, 45000, 210000, 1250,
         5, "Pièce", "Paquet"},
        {"Rame papier A4 80 g Double A", "Consommable Info", 15000, 18000, 85000, 48, 5, "Ramette", "Carton"},
        {"Stylo bleu", "Fourniture", 150, 300, 5500, 340, 24, "Pièce", "Paquet"},
        {"Classeur à levier dos 80 mm", "Fourniture de bureau", 4500, 6500, 60000, 22, 10, "Pièce", "Carton"},
        {"Gomme", "Fourniture", 100, 200, 2200, 2, 12, "Pièce", "Boîte"}, // a short name, low in stock
    };
    // Every field is copied across one to one. Creation and update times are three days before the
    // fixture's clock, so no product is brand new.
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
        // Both times get the same string, so the record looks never edited since it was made.
        p.createdAt = p.updatedAt = toIsoUtc(now.addDays(-3));
        store.add("products", p.toJson());
    }
    // Four catalogue titles. One is very long, one is a single word, and one has an empty
    // language, so the card badges and columns get both extremes.
    const struct {
        const char* title;
        const char* category;
        const char* language;
        double rental;
    } medias[] = {
        {"Avatar : la voie de l’eau, version longue du réalisateur", "Film", "Français", 1000},
        {"Le Seigneur des anneaux : le retour du roi", "Film", "Anglais", 1000},
        {"Coco", "Dessin Animé", "Malagasy", 500},
        {"Mix Salegy 2024", "Clip", "", 300},
    };
    // The sale price is always three times the rental price: 1000 for rent gives 3000 for sale,
    // and 300 gives 900.
    for (const auto& m : medias) {
        Media media;
        media.title = QString::fromUtf8(m.title);
        media.category = QString::fromUtf8(m.category);
        media.language = QString::fromUtf8(m.language);
        media.rentalPrice = m.rental;
        media.salePrice = m.rental * 3;
        store.add("medias", media.toJson());
    }
    // The company and the person are joined into one renter name, longer than either, for the
    // rentals and transactions that show a customer.
    const QString renter =
        QStringLiteral("Papeterie Centrale de la Haute Ville d’Antananarivo - Rakotomalala Andrianarivelo");
    // Three rentals. i = 0 and i = 1 take media 1, i = 2 takes media 2. Their return dates are 2
    // and 1 days ahead for the first two and 3 days back for the third. Only i = 1 is returned, so
    // media 1 stays out once and the third rental is overdue.
    for (int i = 0; i < 3; ++i) {
        Rental r;
        r.mediaId = i == 2 ? 2 : 1;
        r.customerId = 1;
        r.customerName = renter;
        r.customerPhone = QStringLiteral("034 12 345 67");
        r.deliveryAddress = QStringLiteral("Lot IVX 123 Bis, rue du Docteur Raseta, Andravoahangy Ambony");
        r.rentDate = toIsoUtc(now.addDays(-i));
        r.expectedReturnDate = toIsoUtc(now.addDays(i == 2 ? -3 : 2 - i)); // the third one late
        r.status = i == 1 ? QStringLiteral("returned") : QStringLiteral("active");
        store.add("rentals", r.toJson());
    }
    // Five transactions across the shop's activities, with long categories and descriptions. Only
    // the first carries an invoice number, so that column is seen both filled and empty.
    const struct {
        const char* type;
        const char* category;
        const char* description;
        double amount;
        const char* invoice;
    } sales[] = {
        {"videoclub", "VENTE FILMS, DESSINS ANIMÉS & CLIPS",
         "Vente : Avatar : la voie de l’eau, version longue du réalisateur, Coco", 1234500,
         "FILM-20240501-013"},
        {"videoclub", "LOCATION FILMS, DESSINS ANIMÉS & CLIPS",
         "Location : Le Seigneur des anneaux : le retour du roi par Papeterie Centrale (3 jours)", 3000,
         nullptr},
        {"service", "Multiservice",
         "Services Multiservice : 20x Photocopie A4, 2x Reliure, 1x Plastification A4", 127000, nullptr},
        {"boutique", "FOURNITURES DE BUREAU",
         "Fournitures de bureau : 2 Paquet x Cartouche d’encre noire HP 302 XL grande capacité", 420000,
         nullptr},
        {"cyber", "CYBER", "Connexion cyber PC 02 - 45:00 (45 minutes)", 2250, nullptr},
    };
    // The transactions are spaced 35 minutes apart, starting 5 minutes back: 5, 40, 75, 110 and
    // 145 minutes before the clock's now.
    int minutes = 5;
    for (const auto& s : sales) {
        Transaction t;
        t.type = QString::fromLatin1(s.type);
        t.category = QString::fromUtf8(s.category);
        t.description = QString::fromUtf8(s.description);
        t.amount = s.amount;
        t.date = toIsoUtc(now.addSecs(-60 * minutes));
        minutes += 35;
        t.customerId = 1;
        t.customerName = renter;
        // A null invoice leaves the field at its default, so only one transaction has a number.
        if (s.invoice)
            t.invoiceNumber = QString::fromLatin1(s.invoice);
        store.add("transactions", t.toJson());
    }
    // One expense with a long description and a seven-digit amount, dated the day before, for the
    // accounting and closing screens.
    Expense expense;
    expense.category = QStringLiteral("Électricité");
    expense.description = QStringLiteral("Facture Jirama du local et de l’annexe, mois en cours");
    expense.amount = 1248500;
    expense.date = toIsoUtc(now.addDays(-1));
    store.add("expenses", expense.toJson());
    // One media pack with a long name and a list of genres, for the pack views of the video club.
    MediaPack pack;
    pack.name = QStringLiteral("Soirée cinéma en famille du week-end");
    pack.filmCount = 3;
    pack.otherGenres = QStringLiteral("Comédie, romance, aventure");
    pack.price = 2500;
    pack.createdAt = toIsoUtc(now);
    store.add("mediaPacks", pack.toJson());
    // Four machines, numbered "PC 01" to "PC 04". The odd ones run, started i × 437 seconds ago:
    // PC 01 437 s back, PC 03 1311 s back. The even ones have no start time.
    for (int i = 1; i <= 4; ++i) {
        CyberMachine pc;
        // Padding to two digits with '0' turns 1 into "01", so every number has the same width.
        pc.pcNumber = QStringLiteral("PC %1").arg(i, 2, 10, QLatin1Char('0'));
        pc.isRunning = i % 2 == 1;
        pc.startedAt = pc.isRunning ? toIsoUtc(now.addSecs(-i * 437)) : QString();
        pc.createdAt = pc.updatedAt = toIsoUtc(now);
        store.add("cyberMachines", pc.toJson());
    }
}

// Builds the name a failure gives a widget: class name, object name in quotes and, for a label or
// button, its first 60 characters of text, as in QLabel "total" «…».
QString describe(const QWidget* w) {
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(w))
        text = label->text();
    else if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        text = button->text();
    QString out =
        QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
    if (!text.isEmpty())
        out += QStringLiteral(" «%1»").arg(text.left(60));
    return out;
}

// A widget counts for overlap and recursion only if it is shown, sits inside its parent rather
// than being a window of its own, and has a non-empty size.
bool isLayoutChild(const QWidget* w) {
    return w->isVisible() && !w->isWindow() && w->width() > 0 && w->height() > 0;
}

// Whatever a widget draws inside itself (an item view's parts, a line edit's
// buttons, a combo box's frame) is the widget's own business.
bool hasOwnParts(const QWidget* w) {
    // Scroll areas (which include item views), line edits, combo boxes, tab bars, spin boxes and
    // all buttons end the walk. Their children are neither compared for overlap nor visited.
    return qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QTabBar*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QAbstractButton*>(w);
}

// Collects every failure as one line. The caller sets `screen` before each page or dialog call, so
// each line starts with the screen and state that produced it.
class Inspector {
public:
    // Kept in order of discovery and free of duplicates, so each problem is printed once at the
    // end of the test.
    QStringList problems;
    // A label such as "boutique, stock (owner, 900×640)", set by the test before each inspection.
    QString screen;

    // The same page is inspected again after every interaction. Without the duplicate check, a
    // fault that never changes would be listed once per check.
    void fail(const QString& what) {
        const QString line = screen + QStringLiteral(": ") + what;
        if (!problems.contains(line))
            problems << line;
    }

    // Everything shown on the page: widths, texts, overlaps.
    void page(QScrollArea* content) {
        // The page widget inside the scroll area is walked in viewport coordinates. Its right edge
        // is the viewport width, so anything that relies on the horizontal scroll bar also fails
        // the walk.
        QWidget* area = content->widget();
        const int viewport = content->viewport()->width();
        if (content->horizontalScrollBar()->isVisible())
            fail(QStringLiteral("the page scrolls sideways (%1 px wide in %2 px)")
                     .arg(area->width())
                     .arg(viewport));
        walk(area, content->viewport(), viewport);
    }

    // A dialog drawn over the window: its card is opaque, its contents whole.
    void dialog(QWidget* veil) {
        // The veil's last visible direct child is taken as the card; a veil with no visible child
        // fails at once.
        QWidget* card = nullptr;
        for (QWidget* child : veil->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (child->isVisible())
                card = child;
        if (!card) {
            fail(describe(veil) + QStringLiteral(" shows nothing"));
            return;
        }
        // Starting from a transparent image means any pixel the card does not paint keeps an alpha
        // of 0.
        QImage image(card->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Empty flags leave out both the window background and the children, so only the card's
        // own painting can make the sampled pixel opaque.
        card->render(&image, QPoint(), QRegion(), QWidget::RenderFlags()); // what the card paints itself
        // A point in the card's margin, beside every field.
        const QColor margin = image.pixelColor(6, card->height() / 2);
        if (margin.alpha() < 255)
            fail(describe(card) + QStringLiteral(" has no opaque background"));
        // The card's contents are measured against the veil's width, the room a dialog has on the
        // window.
        walk(card, veil, veil->width());
    }

    // The badges of every card of a catalogue drawn by MediaCardDelegate.
    void cards(QListView* view) {
        // Only list views drawn by MediaCardDelegate have badges; any other delegate leaves the
        // view to the generic checks.
        const auto* delegate = qobject_cast<MediaCardDelegate*>(view->itemDelegate());
        if (!delegate)
            return;
        // The badge text is measured in the font the delegate itself derives for badges, so widths
        // match what it draws.
        const QFontMetrics metrics(MediaCardDelegate::badgeFont(QFont()));
        // Each row's card rect comes from the view, and its badges come from the delegate for that
        // rect. A badge fails if it leaves the card, if its text is wider than its rect, or if it
        // meets a later badge. The j > i loop tests each pair once.
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            const QModelIndex index = view->model()->index(row, 0);
            const QRect item = view->visualRect(index);
            const auto badges = delegate->badges(item, index);
            for (int i = 0; i < badges.size(); ++i) {
                const QString name =
                    QStringLiteral("badge «%1» on card «%2»").arg(badges[i].text, index.data().toString());
                if (!item.contains(badges[i].rect))
                    fail(name + QStringLiteral(" passes the card's edge"));
                if (metrics.horizontalAdvance(badges[i].text) > badges[i].rect.width())
                    fail(name + QStringLiteral(" is cut"));
                for (int j = i + 1; j < badges.size(); ++j)
                    if (badges[i].rect.intersects(badges[j].rect))
                        fail(name + QStringLiteral(" overlaps «%1»").arg(badges[j].text));
            }
        }
    }

    // The two buttons of every product tile, drawn by the grid's delegate.
    void tiles(TileGrid* grid) {
        // The tile buttons are measured in a bold 12 px font, and 12 px of the button width is
        // kept for padding: a 100 px button must fit its text within 88 px.
        QFont font = grid->font();
        font.setPixelSize(12);
        font.setBold(true);
        const QFontMetrics metrics(font);
        for (int row = 0; row < grid->model()->rowCount(); ++row) {
            const QModelIndex index = grid->model()->index(row, 0);
            const QRect tile = grid->visualRect(index);
            // The two buttons of a tile get their rects from the grid's own geometry functions and
            // their texts from the model's two button roles.
            for (const auto& [role, rect] :
                 {std::pair{int(ProductTiles::DetailButtonRole), TileGrid::detailButton(tile)},
                  std::pair{int(ProductTiles::WholesaleButtonRole), TileGrid::wholesaleButton(tile)}}) {
                const QString text = index.data(role).toString();
                if (metrics.horizontalAdvance(text) > rect.width() - 12)
                    fail(QStringLiteral("tile «%1» cuts its button «%2» (%3 px needed in %4)")
                             .arg(index.data().toString(), text)
                             .arg(metrics.horizontalAdvance(text))
                             .arg(rect.width() - 12));
            }
        }
    }

private:
    // The widget's right edge is mapped into the frame's coordinates. With a frame 900 wide, a
    // widget at x = 850 and 100 px wide ends at 950 and fails; 901 passes on the 1 px tolerance.
    void walk(QWidget* w, QWidget* frame, int right) {
        // The point (width, 0) is one past the widget's last column, so edge is where it ends in
        // the frame.
        const int edge = w->mapTo(frame, QPoint(w->width(), 0)).x();
        if (edge > right + 1)
            fail(describe(w) + QStringLiteral(" ends at %1 px, past the edge at %2 px").arg(edge).arg(right));
        text(w);
        if (auto* view = qobject_cast<QListView*>(w))
            cards(view);
        if (auto* grid = qobject_cast<TileGrid*>(w))
            tiles(grid);
        // Text and delegate checks still run for widgets that end the walk; only their inner
        // children are spared.
        if (hasOwnParts(w))
            return;
        // Only children that isLayoutChild accepts are compared and walked. Hidden pages and
        // popups never count.
        QList<QWidget*> shown;
        for (QWidget* child : w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (isLayoutChild(child))
                shown << child;
        // The pages of a stacked widget share one rectangle, so its children are not compared with
        // each other.
        if (!qobject_cast<QStackedWidget*>(w))
            for (int i = 0; i < shown.size(); ++i)
                for (int j = i + 1; j < shown.size(); ++j)
                    if (shown[i]->geometry().intersects(shown[j]->geometry()))
                        fail(describe(shown[i]) + QStringLiteral(" overlaps ") + describe(shown[j]));
        // Every descendant is measured against the same frame and right edge, not against its own
        // parent's width.
        for (QWidget* child : shown)
            walk(child, frame, right);
    }

    // One check per kind of widget, chosen in this order. A QPushButton gets text and focus
    // checks; other buttons count only if they are check boxes or radio buttons, which must be as
    // wide as their size hint.
    void text(QWidget* w) {
        if (auto* label = qobject_cast<QLabel*>(w))
            labelText(label);
        else if (auto* button = qobject_cast<QPushButton*>(w)) {
            buttonText(button);
            focusShows(button);
        } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
            if (w->sizeHint().width() > w->width())
                fail(describe(w) + QStringLiteral(" is cut"));
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            // Each tab must lie wholly inside the bar and be at least as wide as its own size
            // hint. A scrolled or squeezed tab bar fails on either.
            for (int i = 0; i < tabs->count(); ++i)
                if (!tabs->rect().contains(tabs->tabRect(i)) ||
                    tabs->tabRect(i).width() < (tabs->*&TabAccess::tabSizeHint)(i).width())
                    fail(describe(w) + QStringLiteral(" cuts its tab «%1» (%2 px of %3, bar %4×%5)")
                                           .arg(tabs->tabText(i))
                                           .arg(tabs->tabRect(i).width())
                                           .arg((tabs->*&TabAccess::tabSizeHint)(i).width())
                                           .arg(tabs->width())
                                           .arg(tabs->height()));
        } else if (auto* table = qobject_cast<QTableView*>(w)) {
            tableText(table);
            tableLook(table);
        } else if (auto* date = qobject_cast<QDateEdit*>(w)) {
            dateText(date);
        } else if (auto* chart = qobject_cast<QChartView*>(w)) {
            chartText(chart);
        }
    }

    // A date field shows its whole date, the arrow of its calendar, and a calendar in French.
    void dateText(QDateEdit* edit) {
        // Without its inner line edit a date field is not checked.
        auto* line = edit->findChild<QLineEdit*>();
        if (!line)
            return;
        // Example: a 120 px contents rect with text margins of 0 and 20 leaves 96 px for the date.
        const QMargins margins = line->textMargins();
        // QLineEdit keeps 2 px of its own on either side of the text.
        const int room = line->contentsRect().width() - margins.left() - margins.right() - 4;
        const int needed = line->fontMetrics().horizontalAdvance(line->text());
        if (needed > room)
            fail(describe(edit) + QStringLiteral(" cuts its date «%1» (%2 px needed in %3)")
                                      .arg(line->text())
                                      .arg(needed)
                                      .arg(room));
        // The arrow check only applies to fields with a calendar popup.
        if (edit->calendarPopup()) {
            // The arrow is drawn right of the text, in grey ink on the light field.
            QImage image(edit->size(), QImage::Format_ARGB32_Premultiplied);
            // The field is rendered on white, so an arrow that paints nothing leaves only light
            // pixels in the strip.
            image.fill(Qt::white);
            edit->render(&image);
            // The strip starts one pixel right of the line edit and stops 5 px short of the
            // field's right side. It skips 3 px at top and bottom, so the frame lines are not
            // counted as ink.
            const QRect arrow(line->geometry().right() + 1, 3, edit->width() - line->geometry().right() - 5,
                              edit->height() - 6);
            // Pixels darker than lightness 180 are counted. The strip must be at least 10 px wide
            // and hold at least 6 such pixels.
            int ink = 0;
            for (int y = arrow.top(); y <= arrow.bottom(); ++y)
                for (int x = arrow.left(); x <= arrow.right(); ++x)
                    ink += QColor(image.pixel(x, y)).lightness() < 180 ? 1 : 0;
            if (arrow.width() < 10 || ink < 6)
                fail(describe(edit) +
                     QStringLiteral(" shows no arrow (%1 dark pixels in %2 px)").arg(ink).arg(arrow.width()));
            // The month button is found by its object name. The shown month is compared, ignoring
            // case, with the French standalone month name; a calendar without that button passes.
            if (QCalendarWidget* calendar = edit->calendarWidget()) {
                const auto* month =
                    calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
                const QString french = QLocale(QLocale::French).standaloneMonthName(calendar->monthShown());
                if (month && month->text().compare(french, Qt::CaseInsensitive) != 0)
                    fail(describe(edit) +
                         QStringLiteral(" opens a calendar in «%1», not «%2»").arg(month->text(), french));
            }
        }
    }

    // A chart's texts (legend, axes) are whole, never elided.
    void chartText(QChartView* view) {
        // A view without a scene has nothing to read.
        if (!view->scene())
            return;
        // Items are not QObjects, hence dynamic_cast. Only visible text items are read; any other
        // item gives an empty text and passes.
        for (QGraphicsItem* item : view->scene()->items()) {
            if (!item->isVisible())
                continue;
            QString text;
            if (auto* rich = dynamic_cast<QGraphicsTextItem*>(item))
                text = rich->toPlainText();
            else if (auto* simple = dynamic_cast<QGraphicsSimpleTextItem*>(item))
                text = simple->text();
            // Both the single ellipsis character and three ASCII dots count as elided text.
            if (text.contains(QChar(0x2026)) || text.endsWith(QLatin1String("...")))
                fail(describe(view) + QStringLiteral(" elides «%1»").arg(text));
        }
    }

    // A button that takes the keyboard focus shows it plainly (a frame in a colour
    // of its own, not a faint line), and keeps the room of its text as it does.
    void focusShows(QPushButton* button) {
        // Buttons that cannot take focus, or cannot be seen, are skipped before any focus is
        // moved.
        if (button->focusPolicy() == Qt::NoFocus || !button->isEnabled() || !button->isVisible())
            return;
        // The focused widget is remembered so the focus can be handed back once the button has
        // been seen.
        QWidget* before = QApplication::focusWidget();
        // The button must start without focus, or the "plain" picture would already show it.
        if (button->hasFocus())
            button->clearFocus();
        // The contents rect is asked for in the button's current state, since initFrom reads the
        // focus state too; calling it before and after focusing shows whether the room moves.
        const auto contents = [button] {
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        };
        // Seen on the ground it stands on: a frame that only turns opaque is a change too.
        // The page is scrolled to it for that, and put back after.
        QScrollArea* page = nullptr;
        // The nearest scroll area above the button is the page to scroll; if there is none,
        // nothing is scrolled.
        for (QWidget* w = button->parentWidget(); w && !page; w = w->parentWidget())
            page = qobject_cast<QScrollArea*>(w);
        const int scrolled = page ? page->verticalScrollBar()->value() : 0;
        // The guard puts the scroll position back on every return below, the early ones included.
        const auto restore = qScopeGuard([&] {
            if (page)
                page->verticalScrollBar()->setValue(scrolled);
        });
        if (page)
            page->ensureWidgetVisible(button, 0, 0);
        // A button still partly hidden after scrolling would give pictures of whatever covers it,
        // so it is left out.
        if (button->visibleRegion().boundingRect() != button->rect())
            return; // not wholly in sight, even so
        QWidget* window = button->window();
        // The button's rect in window coordinates. Grabbing the window rather than the button
        // keeps the background under a frame that only turns opaque.
        const QRect area(button->mapTo(window, QPoint()), button->size());
        const QRect plainRoom = contents();
        const QImage plain = window->grab(area).toImage();
        // The focus is given as a Tab key press would give it.
        button->setFocus(Qt::TabFocusReason);
        // Focus is refused while the window is not active, so no difference can be measured.
        if (!button->hasFocus())
            return; // the window is not the active one: nothing to see
        const QRect focusedRoom = contents();
        const QImage focused = window->grab(area).toImage();
        // The earlier focus is given back, or the focus is dropped if there was none, so later
        // screens start from the same state.
        if (before)
            before->setFocus(Qt::OtherFocusReason);
        else
            button->clearFocus();
        // A pixel counts as changed when its red, green and blue differences add up to more than
        // 90. White (255,255,255) turning into (200,200,230) adds 55+55+25 = 135, so it counts.
        int changed = 0;
        for (int y = 0; y < plain.height() && y < focused.height(); ++y)
            for (int x = 0; x < plain.width() && x < focused.width(); ++x) {
                const QColor a = plain.pixelColor(x, y), b = focused.pixelColor(x, y);
                changed += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                                       std::abs(a.blue() - b.blue()) >
                                   90
                               ? 1
                               : 0;
            }
        // The frame must change at least twice as many pixels as the button's shorter side: a
        // 120×32 button needs 64.
        if (changed < std::min(button->width(), button->height()) * 2)
            fail(describe(button) +
                 QStringLiteral(" barely shows the keyboard focus (%1 px change)").arg(changed));
        if (focusedRoom != plainRoom)
            fail(describe(button) + QStringLiteral(" changes its room with the focus"));
    }

    // Every table in the house's look, as the sales history: no grid on the
    // cells, plain white headings, a chosen row in the light red.
    void tableLook(QTableView* table) {
        // The house look is checked for each table shown: no grid, white headings and the light
        // red selection.
        if (table->showGrid())
            fail(describe(table) + QStringLiteral(" draws a grid on every cell"));
        QHeaderView* header = table->horizontalHeader();
        if (header->isVisible() && header->count() > 0) {
            // The heading colour is read 2 px inside the first section's visible position, on row
            // 2 of a grab of the header, away from its borders.
            const QImage heading = header->grab().toImage();
            const QColor ground = heading.pixelColor(header->sectionViewportPosition(0) + 2, 2);
            if (ground != QColor(Qt::white))
                fail(describe(table) + QStringLiteral(" has headings on %1, not white").arg(ground.name()));
        }
        // The highlight colour is only checked on tables that can select rows.
        if (table->selectionMode() != QAbstractItemView::NoSelection &&
            table->palette().color(QPalette::Highlight) != QColor(0xfd, 0xe4, 0xe4))
            fail(describe(table) + QStringLiteral(" shows a chosen row in %1")
                                       .arg(table->palette().color(QPalette::Highlight).name()));
    }

    // Empty and rich text labels are skipped; an AutoText label counts as rich when its text looks
    // like markup.
    void labelText(QLabel* label) {
        const QString text = label->text();
        if (text.isEmpty() || label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
            return;
        // The room is the contents rect minus the label's margin on each side.
        QRect room = label->contentsRect();
        const int margin = label->margin();
        room.adjust(margin, margin, -margin, -margin);
        const QFontMetrics metrics = label->fontMetrics();
        const int flags = Qt::TextShowMnemonic | (label->wordWrap() ? Qt::TextWordWrap : 0);
        // The text is laid out at the room's width with almost unlimited height, so a wrapped
        // label reports its full height. A 200 px label needing two 16 px lines gives 200×32 and
        // fails in a 200×20 room.
        const QRect needed = metrics.boundingRect(QRect(0, 0, room.width(), 100000), flags, text);
        // Both sides get 1 px of tolerance for rounding.
        if (needed.width() > room.width() + 1 || needed.height() > room.height() + 1)
            fail(describe(label) + QStringLiteral(" is cut (%1×%2 needed in %3×%4)")
                                       .arg(needed.width())
                                       .arg(needed.height())
                                       .arg(room.width())
                                       .arg(room.height()));
    }

    void buttonText(QPushButton* button) {
        // Empty buttons and buttons whose "nav" property is true are not measured for text.
        if (button->text().isEmpty() || button->property("nav").toBool())
            return;
        // The style option carries the text, icon and icon size, so the style's contents rect is
        // the one the button really paints into.
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        const QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        // An icon adds its width plus 4 px: 80 px of text and a 16 px icon need 100 px.
        int needed = button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width();
        if (!button->icon().isNull())
            needed += button->iconSize().width() + 4;
        if (needed > room.width() + 1)
            fail(describe(button) +
                 QStringLiteral(" is cut (%1 px needed in %2)").arg(needed).arg(room.width()));
    }

    // Headings and columns are checked first, then every cell of the rows on show. A table without
    // a model is skipped.
    void tableText(QTableView* table) {
        QHeaderView* header = table->horizontalHeader();
        QAbstractItemModel* model = table->model();
        if (!model)
            return;
        // Called through the HeaderAccess pointer, the header gives the width its heading text
        // needs.
        const auto sectionSize = &HeaderAccess::sectionSizeFromContents;
        const QString name = describe(table);
        for (int c = 0; c < model->columnCount(); ++c) {
            // Hidden columns, and every column when the header is hidden, are left out of the
            // heading checks.
            if (header->isSectionHidden(c) || !header->isVisible())
                continue;
            const QString title = model->headerData(c, Qt::Horizontal).toString();
            if (!title.isEmpty() && (header->*sectionSize)(c).width() > header->sectionSize(c) + 1)
                fail(name + QStringLiteral(" cuts its heading «%1» (%2 px needed in %3)")
                                .arg(title)
                                .arg((header->*sectionSize)(c).width())
                                .arg(header->sectionSize(c)));
            // A column that ends past the viewport fails. The message lists every column width
            // joined by '+', e.g. "120+200+90 in 380 px", to show where the room went.
            if (header->sectionViewportPosition(c) + header->sectionSize(c) >
                table->viewport()->width() + 1) {
                QStringList widths;
                for (int k = 0; k < model->columnCount(); ++k)
                    widths << QString::number(header->sectionSize(k));
                fail(name + QStringLiteral(" shows its column «%1» past its edge (columns %2 in %3 px)")
                                .arg(title, widths.join(QLatin1Char('+')))
                                .arg(table->viewport()->width()));
            }
        }
        // Amounts, dates and invoice numbers are read whole. A name or a detail
        // may end on "…" after two lines, but not while another column of the
        // row has room to spare, and never before its first word is whole.
        static const QRegularExpression whole(
            QStringLiteral("^([0-9][0-9 .,:/-]*( Ar)?|[A-Z]+-[0-9]{8}-[0-9]+)$"));
        // The same pointer trick as HeaderAccess gives each cell the view's own default style
        // options.
        const auto initOption = &ViewAccess::initViewItemOption;
        // rowAt(0) is -1 in an empty table, so the first row falls back to 0.
        const int firstRow = std::max(0, table->rowAt(0));
        // A bottom of -1 means the rows end before the viewport does, so all rows down to the last
        // are on show.
        const int bottom = table->rowAt(table->viewport()->height() - 1);
        const int lastRow = bottom < 0 ? model->rowCount() - 1 : bottom;
        // What each column has to spare over the rows on show, and each cell's options.
        QList<int> spare(model->columnCount(), INT_MAX);
        // Spare starts at INT_MAX and keeps it for every hidden column, marking a column that was
        // never measured. Otherwise it is the smallest room left over its rows after the wider of
        // the cell's natural width and the heading's hint.
        for (int r = firstRow; r <= lastRow; ++r)
            for (int c = 0; c < model->columnCount(); ++c) {
                if (header->isSectionHidden(c))
                    continue;
                const QModelIndex index = model->index(r, c);
                QStyleOptionViewItem plain;
                (table->*initOption)(&plain);
                // With an empty rect the delegate gives the width the text needs on one line,
                // rather than a width wrapped to the cell.
                plain.rect = QRect();
                const int natural = table->itemDelegateForIndex(index)->sizeHint(plain, index).width();
                // A heading is contents too: a column as wide as its heading has nothing to spare.
                spare[c] =
                    std::min(spare[c], table->columnWidth(c) - std::max(natural, header->sectionSizeHint(c)));
            }
        // Second pass: each non-empty cell of the rows on show is measured in its real rect.
        for (int r = firstRow; r <= lastRow; ++r)
            for (int c = 0; c < model->columnCount(); ++c) {
                const QModelIndex index = model->index(r, c);
                const QString text = index.data().toString().simplified();
                if (text.isEmpty() || header->isSectionHidden(c))
                    continue;
                QStyleOptionViewItem option;
                (table->*initOption)(&option);
                // The delegate gets the cell's own rect, so a wrapped text is measured at the
                // column's width.
                option.rect = table->visualRect(index);
                const QRect cell = option.rect;
                const QSize needed = table->itemDelegateForIndex(index)->sizeHint(option, index);
                // A wrapped text is measured across the whole cell, and the cell's padding comes on top.
                QStyleOptionViewItem plain = option;
                plain.rect = QRect();
                // The padding is the delegate's one-line width minus the bare text width: 130 px
                // for 110 px of text leaves 20 px. Only wrapped tables may need that much more
                // than the cell.
                const int padding =
                    std::max(0, table->itemDelegateForIndex(index)->sizeHint(plain, index).width() -
                                    table->fontMetrics().horizontalAdvance(text));
                const int slack = table->wordWrap() ? padding : 0;
                // A cell that fits, within 1 px and the wrapping slack, is not reported.
                if (needed.width() <= cell.width() + 1 + slack && needed.height() <= cell.height() + 1)
                    continue;
                const QString what =
                    name + QStringLiteral(" cuts «%1» (column «%2», %3×%4 needed in %5×%6)")
                               .arg(text.left(50), model->headerData(c, Qt::Horizontal).toString())
                               .arg(needed.width())
                               .arg(needed.height())
                               .arg(cell.width())
                               .arg(cell.height());
                // The roomiest other column is the one with the most to spare; columns never
                // measured are passed over.
                int roomiest = -1;
                for (int k = 0; k < model->columnCount(); ++k)
                    if (k != c && spare[k] != INT_MAX && (roomiest < 0 || spare[k] > spare[roomiest]))
                        roomiest = k;
                // The first word is what the text has up to its first space.
                const int firstWord =
                    table->fontMetrics().horizontalAdvance(text.section(QLatin1Char(' '), 0, 0));
                // Figures that must be read whole always fail when cut; "45 000 Ar" matches, a
                // name starting with a letter does not. Any other cut fails if another column has
                // more than 40 px to spare. Otherwise it fails only when the cell is under the
                // first word plus 16 px: a 60 px cell with a 50 px first word needs 66, so it
                // fails.
                if (whole.match(text).hasMatch())
                    fail(what + QStringLiteral(", a figure read whole"));
                else if (roomiest >= 0 && spare[roomiest] > 40)
                    fail(what + QStringLiteral(" while «%1» has %2 px to spare")
                                    .arg(model->headerData(roomiest, Qt::Horizontal).toString())
                                    .arg(spare[roomiest]));
                else if (cell.width() < firstWord + 16)
                    fail(what + QStringLiteral(", not even its first word"));
            }
    }
};

// Four rounds of deferred deletes and posted events, so layouts and events chained one from
// another have settled before anything is measured.
void settle() {
    for (int i = 0; i < 4; ++i) {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
}

} // namespace

// Checks every screen's layout for both roles at two sizes, and how the wheel acts on customer
// pickers.
class TestLayout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The application's style sheet and French locale apply to every test, as they would in the
    // application.
    void initTestCase() {
        qApp->setStyleSheet(resources::styleSheet());
        resources::useFrenchLocale();
    }
    // The style sheet is cleared once all tests have run.
    void cleanupTestCase() { qApp->setStyleSheet(QString()); }

    // Two sizes by two roles give four rows. The smaller size is where most cuts and overflows
    // would show.
    void everyScreenWhole_data() {
        QTest::addColumn<bool>("owner");
        QTest::addColumn<QSize>("size");
        for (const QSize size : {QSize(1280, 820), QSize(900, 640)}) {
            QTest::addRow("owner %dx%d", size.width(), size.height()) << true << size;
            QTest::addRow("cashier %dx%d", size.width(), size.height()) << false << size;
        }
    }
    // Each row builds its own fixture and window, signs in with the row's role, then visits each
    // module the navigation shows. The page is checked after each state change, and all failures
    // are reported at the end.
    void everyScreenWhole() {
        QFETCH(bool, owner);
        QFETCH(QSize, size);
        AccountsFixture f;
        // The default seed comes first, then the long samples on top of it.
        seedDefaults(*f.store, f.clock.now(), f.clock.now());
        addLongSamples(*f.store, f.clock.now());
        ScriptedDialogs dialogs;
        FakeHost host;
        MainWindow window;
        registerModuleScreens(window);
        // The context ties the window to the fixture's store, clock and accounts, and to the
        // scripted dialogs and fake host.
        const AppContext context{*f.store, dialogs, host, f.clock, f.accounts};
        window.resize(size);
        window.show();
        // The window must be exposed before any grab or render is meaningful.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Active, so that the buttons can be seen with the keyboard focus.
        QApplication::setActiveWindow(&window);
        // An empty string from login or completeProfile means success. The long profile name is
        // there to stress every place that shows the user.
        QVERIFY(window.start(context));
        if (owner)
            QCOMPARE(f.accounts.login("admin", AccountsFixture::ownerInitial), QString());
        else
            QCOMPARE(f.accounts.login("caissier", AccountsFixture::cashierInitial), QString());
        QCOMPARE(f.accounts.completeProfile(QStringLiteral("Andrianarivelo Rakotomalala Hery Nirina"),
                                            QStringLiteral("hery"), "motdepasse", "motdepasse",
                                            recoveryQuestions().at(0), QStringLiteral("Ampefy")),
                 QString());
        AppShell* shell = window.shell();
        QVERIFY(shell);
        // Every page check measures the shell's "content" scroll area, found by its object name.
        auto* content = shell->findChild<QScrollArea*>(QStringLiteral("content"));
        QVERIFY(content);

        Inspector inspect;
        const QString sizeName = QStringLiteral("%1×%2").arg(size.width()).arg(size.height());
        // Each check settles events, labels the screen with role and size, and inspects the page
        // as it stands.
        const auto check = [&](const QString& screen) {
            settle();
            inspect.screen =
                QStringLiteral("%1 (%2, %3)")
                    .arg(screen, owner ? QStringLiteral("owner") : QStringLiteral("cashier"), sizeName);
            inspect.page(content);
        };
        // Only a visible button is clicked; the result tells the caller whether the follow-up
        // state exists.
        const auto click = [&](const QString& objectName) {
            auto* button = shell->findChild<QPushButton*>(objectName);
            if (button && button->isVisible())
                button->click();
            return button && button->isVisible();
        };
        // A missing tab bar is ignored, so one module's layout does not stop the others from being
        // checked.
        const auto tab = [&](const QString& bar, int index) {
            if (auto* tabs = shell->findChild<QTabBar*>(bar))
                tabs->setCurrentIndex(index);
        };

        // Only the modules the signed-in role can see are visited. Each is checked first as it
        // opens, then in the extra states its branch sets up.
        for (const ModuleEntry& module : shell->navigation().visibleModules()) {
            shell->navigation().select(module.id);
            check(module.id);
            if (module.id == QLatin1String("dashboard")) {
                if (auto* dashboard = qobject_cast<DashboardScreen*>(shell->currentScreen())) {
                    // The dashboard is checked again with the low stock list open, then after a
                    // click on the overdue card.
                    dashboard->showLowStock(true);
                    check(QStringLiteral("dashboard, stock faible"));
                    // The overdue card leads to the late rentals.
                    if (auto* late = dashboard->findChild<QLabel*>(QStringLiteral("overdueRentals")))
                        QTest::mouseClick(late->parentWidget(), Qt::LeftButton);
                    check(QStringLiteral("dashboard, locations en retard"));
                }
            } else if (module.id == QLatin1String("boutique")) {
                // A code no product carries: the note under the search.
                if (auto* search = shell->findChild<QLineEdit*>(QStringLiteral("tileSearch"))) {
                    search->setFocus();
                    // The code is typed and confirmed with Return; the field is cleared afterwards
                    // so later states start with no search.
                    QTest::keyClicks(search, QStringLiteral("1234567890128"));
                    QTest::keyClick(search, Qt::Key_Return);
                    check(QStringLiteral("boutique, code inconnu"));
                    search->clear();
                }
                if (click(QStringLiteral("tab_stock"))) {
                    check(QStringLiteral("boutique, stock"));
                    // One short name left: the date under it is the widest text of its column, and
                    // whole where the columns have their room (in a small window the grey line gives way
                    // first).
                    auto* search = shell->findChild<QLineEdit*>(QStringLiteral("inventorySearch"));
                    auto* view = shell->findChild<QTableView*>(QStringLiteral("inventoryView"));
                    // The elision check only runs at the wide size; the small window only gets the
                    // generic checks.
                    if (search && view && size.width() >= 1280) {
                        search->setText(QStringLiteral("Gomme"));
                        check(QStringLiteral("boutique, stock, un seul produit"));
                        QFont small = view->font();
                        small.setPixelSize(11);
                        // Each row's sub text is elided in 11 px type at the Name column's width
                        // less 12 px. Any change from the original text means it does not fit.
                        for (int row = 0; row < view->model()->rowCount(); ++row) {
                            const QModelIndex name = view->model()->index(row, InventoryTable::Name);
                            const QString date = name.data(InventoryTable::SubTextRole).toString();
                            if (QFontMetrics(small).elidedText(
                                    date, Qt::ElideRight, view->columnWidth(InventoryTable::Name) - 12) !=
                                date)
                                inspect.fail(QStringLiteral("boutique, stock: «%1» is elided").arg(date));
                        }
                        search->clear();
                    }
                    // The sale tab is reopened, so the module is left where it was first checked.
                    click(QStringLiteral("tab_vente"));
                    check(QStringLiteral("boutique, back to the sale"));
                }
            } else if (module.id == QLatin1String("videoclub")) {
                // A title already out goes into the basket: both its badges show.
                if (auto* view = shell->findChild<QListView*>(QStringLiteral("rentalCatalogue")))
                    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                                      view->visualRect(view->model()->index(0, 0)).center());
                // Each tab change below is checked in turn, and both tab bars end back at index 0.
                check(QStringLiteral("videoclub, location"));
                tab(QStringLiteral("mediaSubTabs"), 1);
                check(QStringLiteral("videoclub, vente"));
                tab(QStringLiteral("mediaTabs"), 1);
                check(QStringLiteral("videoclub, locations en cours"));
                tab(QStringLiteral("mediaTabs"), 0);
                check(QStringLiteral("videoclub, back to the catalogue"));
                tab(QStringLiteral("mediaSubTabs"), 0);
                check(QStringLiteral("videoclub, back to location"));
                // The add dialog lives in the window, not in the page, so it is found from the
                // window and inspected as a dialog.
                if (click(QStringLiteral("addMediaButton"))) {
                    settle();
                    auto* dialog = window.findChild<QWidget*>(QStringLiteral("addMediaDialog"));
                    QVERIFY(dialog && dialog->isVisible());
                    // The label is set by hand here, since check would inspect the page instead of
                    // the dialog.
                    inspect.screen = QStringLiteral("videoclub, + Ajouter au catalogue (%1, %2)")
                                         .arg(owner ? "owner" : "cashier", sizeName);
                    inspect.dialog(dialog);
                    // Hiding the dialog keeps it from covering the modules checked after it.
                    dialog->hide();
                }
            } else if (module.id == QLatin1String("comptabilite")) {
                if (auto* kind = shell->findChild<QComboBox*>(QStringLiteral("periodKind"))) {
                    // The last period kind opens the extra date fields.
                    kind->setCurrentIndex(kind->count() - 1);
                    check(QStringLiteral("comptabilite, période personnalisée"));
                }
            } else if (module.id == QLatin1String("settings")) {
                if (click(QStringLiteral("advancedToggle")))
                    check(QStringLiteral("settings, zone avancée"));
            } else if (module.id == QLatin1String("cloture")) {
                if (auto* counted = shell->findChild<QLineEdit*>(QStringLiteral("countedCash"))) {
                    // A counted amount makes the screen show the gap with the expected cash.
                    counted->setText(QStringLiteral("123456"));
                    check(QStringLiteral("cloture, écart affiché"));
                }
                // A past closing is only chosen when the table has at least one row.
                if (auto* past = shell->findChild<QTableWidget*>(QStringLiteral("pastClosings"));
                    past && past->rowCount() > 0) {
                    past->selectRow(0);
                    check(QStringLiteral("cloture, clôture choisie"));
                }
            } else if (module.id == QLatin1String("journal")) {
                // An entry is only selected when the journal has at least one row.
                if (auto* table = shell->findChild<QTableView*>(QStringLiteral("journalTable"));
                    table && table->model()->rowCount() > 0) {
                    table->selectRow(0);
                    check(QStringLiteral("journal, entrée choisie"));
                }
            }
        }
        // Every problem on a line of its own: a test message is cut after a few.
        for (const QString& problem : std::as_const(inspect.problems))
            qInfo().noquote() << problem;
        // The verdict comes after every module, so a single run lists all the problems at once.
        QVERIFY2(inspect.problems.isEmpty(),
                 qPrintable(QStringLiteral("%1 problem(s), listed above").arg(inspect.problems.size())));
    }

    // A wheel notch over a drop-down list that does not have the focus scrolls
    // the page and leaves the chosen customer as it was.
    void wheelScrollsPastCustomerPickers_data() {
        // Each row names a module and the object name of the customer picker on its screen.
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("picker");
        QTest::addRow("services") << "services"
                                  << "customerPicker";
        QTest::addRow("accounting") << "comptabilite"
                                    << "invoiceCustomer";
    }
    void wheelScrollsPastCustomerPickers() {
        QFETCH(QString, module);
        QFETCH(QString, picker);
        AccountsFixture f;
        seedDefaults(*f.store, f.clock.now(), f.clock.now());
        addLongSamples(*f.store, f.clock.now());
        ScriptedDialogs dialogs;
        FakeHost host;
        MainWindow window;
        registerModuleScreens(window);
        window.resize(900, 640);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The owner account is personalised, then signed in with the new name and password; an
        // empty string means success.
        QVERIFY(window.start({*f.store, dialogs, host, f.clock, f.accounts}));
        QCOMPARE(f.personalise("admin", AccountsFixture::ownerInitial, "Hery Rakoto", "hery", "motdepasse"),
                 QString());
        QCOMPARE(f.accounts.login("hery", "motdepasse"), QString());
        window.shell()->navigation().select(module);
        settle();
        auto* content = window.shell()->findChild<QScrollArea*>(QStringLiteral("content"));
        QComboBox* combo = nullptr;
        // The name may belong to the combo box itself or to a widget holding one; the first combo
        // found is kept.
        for (QWidget* w : window.shell()->findChildren<QWidget*>(picker))
            if (!combo)
                combo =
                    qobject_cast<QComboBox*>(w) ? qobject_cast<QComboBox*>(w) : w->findChild<QComboBox*>();
        QVERIFY(combo);
        // At least three entries, so the index can stay at 1 and then move to 2.
        QVERIFY(combo->count() > 2);
        combo->setCurrentIndex(1);
        // The page is brought to the combo first. Its position must still be below the maximum, or
        // a scroll could not be seen.
        content->ensureWidgetVisible(combo);
        const int before = content->verticalScrollBar()->value();
        QVERIFY(before < content->verticalScrollBar()->maximum());
        // The focus goes to the page, so the combo receives the wheel without focus.
        content->setFocus();
        QVERIFY(!combo->hasFocus());

        const QPoint at = combo->rect().center();
        // A single notch downwards: no pixel delta, an angle delta of -120, no buttons or
        // modifiers, and no scroll phase.
        QWheelEvent notch(at, combo->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(combo, &notch);
        // The chosen entry stays as it was, and the page must have moved down.
        QCOMPARE(combo->currentIndex(), 1);
        QVERIFY2(content->verticalScrollBar()->value() > before, "the page did not scroll");

        // With the focus, the wheel is the list's again.
        combo->setFocus();
        // The focus may only arrive after events are processed, hence the retrying check.
        QTRY_VERIFY(combo->hasFocus());
        QApplication::sendEvent(combo, &notch);
        // The same notch downwards now moves the choice from 1 to 2.
        QCOMPARE(combo->currentIndex(), 2);
    }
};

// The standard Qt test entry point, which creates the application and runs every slot above.
QTEST_MAIN(TestLayout)
#include "tst_Layout.moc"
